// Numbers of the string-table texts the diary windows show.
#pragma once

namespace DStr
{
// Being unscoped, these values convert to int without a cast, which is how ShowMessage and Ask of
// the diary host take a string id. The gaps are the table's own, so nothing may be renumbered.
enum : int {
    NoMemorySave = 132,
    TitleTooLong = 135,
    DeleteYearNote = 152,
    YearNoteAttachments = 153,
    YearNoteSticky = 154,
    DeleteMonthNote = 155,
    MonthNoteAttachments = 156,
    MonthNoteSticky = 157,
    DeleteDay = 158,
    DayAttachments = 159,
    DaySticky = 160,
    TextTooLong = 198,
    CannotOpenMore = 201,
    EnterMonth = 203,
    WrongMonth = 205,
    EnterDay = 206,
    WrongDay = 207,
    AlreadyOpen = 208,
    AlreadyExists = 211,
    Automatic = 284,
    OtherColours = 288,
    EnterYear = 58113,
    YearFrom1900 = 58114,
};
}
