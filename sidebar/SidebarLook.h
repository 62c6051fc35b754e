// Sizes, colours and command numbers shared by the sidebar, the day list and the calendar.
#pragma once

#include "res/CommandIds.h"

#include <QColor>
#include <QStringList>
#include <array>
#include <cstdint>

namespace sidebar
{

// Lengths are given for 96 dpi and scaled to the screen with the program's rule (truncated to
// hundredths of the factor first, so that every window rounds the same way).
int Scale(int length96, int dotsPerInch);

// The lengths of one screen resolution, computed once.
struct Metrics {
    explicit Metrics(int dotsPerInch = 96);
    int dpi;
    int rowHeight;   // 29
    int stripWidth;  // 15: the day list's month strip
    int dayColumn;   // 23
    int topBand;     // 30
    int calendarRow; // 18
    int narrowWidth; // 65
    int wideWidth;   // 264
    int maxWidth;    // 837
    int S(int length96) const { return Scale(length96, dpi); }
};

// 0x00BBGGRR as the data file stores it.
inline QColor FromColorRef(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline uint32_t ToColorRef(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}

// STYLE/COLOR: the sidebar's base colour and the alpha of its white bands.
struct ColourScheme {
    QColor base;
    int bandAlpha;
};
ColourScheme SchemeFor(int styleColor);

// "スタイルなし" and "スタイル1".."スタイル10".
struct DateStyle {
    QColor background;
    QColor text;
};
constexpr int kStyleCount = 11;
DateStyle StyleAt(int index); // 0 = none

// "日".."土", Sunday first.
QString WeekdayName(int sundayFirstIndex);

// The cells of the month label in the day list's strip, top down: the month's number (both digits
// of 10..12 in one cell), then "月".
QStringList MonthLabelCells(int month);

// Command numbers of the sidebar's menus and buttons; those the frame and the entry windows send
// too are the shared ones.
namespace cmd
{
enum : int {
    OpenToday = Cmd::OpenToday,
    OpenYesterday = Cmd::OpenYesterday,
    NextYear = 59416,
    PreviousYear = 32776,
    FrameNextYear = Cmd::SidebarNextYear,
    FramePreviousYear = Cmd::SidebarPreviousYear,
    MonthUp = 103,
    MonthDown = 104,
    EntriesOnly = Cmd::EntriesOnly,
    PicturesOnly = Cmd::PicturesOnly,
    NarrowWide = Cmd::SidebarWidth,
    ToggleCalendar = Cmd::ToggleCalendar,
    CalendarButton = 1071,
    CalPreviousMonth = 1081,
    CalNextMonth = 1082,
    PreviousMonth = 33063,
    NextMonth = 33064,
    CalPreviousYear = 59418,
    CalNextYear = 59419,
    PreviousYearItem = 33060,
    NextYearItem = 33061,
    ThisMonthMove = 33062,
    ThisYearMove = 33059,
    ThisYear = 32980,
    ThisMonth = 32979,
    Month1 = 32907, // .. 32918
    MonthMenuOpen = 32933,
    YearMenuOpen = 32935,
    YearMonthDialog = 32967,
    OpenDay = 32780,
    OpenDayEntry = 33100,
    DeleteDay = Cmd::DeleteEntry,
    StickDay = Cmd::StickyOn,
    UnstickDay = Cmd::StickyOff,
    CopyDayLink = Cmd::CopyDiaryLink,
    MoveToToday = 33058,
    Colours = 33054,
    StyleNone = 33020, // .. 33030
    OpenMonthNote = 32808,
    DeleteMonthNote = 32809,
    StickMonth = 32830,
    UnstickMonth = 32863,
    CopyMonthLink = 32942,
    OpenYearNote = 32810,
    DeleteYearNote = 32811,
    StickYear = 32831,
    UnstickYear = 32864,
    CopyYearLink = 32944,
    PictureInApp = 33098,
    CopyAttachment = 33088,
    CopyPictureLink = 32945,
    RotateRight = 33015,
    RotateLeft = 33016,
    Rotate180 = 33018,
    OnThisDay = Cmd::OnThisDay,
};
// The 35 year items of "年選択", in menu order (32969 is not used).
const std::array<int, 35>& YearItems();
// The position (0-based) of `command` among the year items, or -1.
int YearItemIndex(int command);
} // namespace cmd

} // namespace sidebar
