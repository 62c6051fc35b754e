// What the sidebar needs from the program around it. The main frame implements it; the tests
// implement it with scripted answers. The sidebar never reaches the frame, the diary windows or the
// sticky notes any other way.
#pragma once

#include "store/StoreTypes.h"
#include "store/StoreUi.h"

#include <QDate>
#include <QString>

class CDiaryStore;
class CCheckHoliday;

// The settings the sidebar reads, as plain values (the frame owns the settings record).
struct SidebarSettings {
    int dotsPerInch = 96;
    int width = 264;               // DAYBAR/WIDTH, already scaled to the screen
    bool dockedLeft = true;        // DAYBAR/LEFT
    bool calendarOn = true;        // DAYBAR/CALENDER_DISP
    bool entriesOnly = false;      // DAYBAR/EXIST_ONLY
    bool picturesOnly = false;     // DAYBAR/PICTURE_ONLY
    bool showThumbnails = true;    // DAYBAR/DISP_THUMBNAIL
    int colourScheme = 1;          // STYLE/COLOR: 0 yellow, 1 blue, 2 grey, 3 white
    bool textInSidebar = true;     // ETC/TEXT_IN_SIDEBAR
    bool saturdayColour = true;    // ETC/ENABLE_SATURDAY_COLOR
    bool noInternalViewer = false; // ETC/NOUSE_INTERNAL_PICVIEWER
    EntryColours defaultColours;   // TITLECOL/TITLECOLOR32, BACKCOL_SPEC, BACKCOLOR, BLINK
    bool operator==(const SidebarSettings&) const = default;
};

class ISidebarHost
{
public:
    virtual ~ISidebarHost() = default;

    virtual CDiaryStore& Store() = 0;
    virtual const CCheckHoliday& Holidays() = 0;
    virtual SidebarSettings Settings() const = 0;
    // The sidebar changed one of the values it owns (width, side, filters, calendar): the frame
    // keeps them for DAYBAR/... and, for the side, docks the sidebar at the other edge.
    virtual void SidebarSettingsChanged(const SidebarSettings& settings) = 0;

    // The diary's today (the previous calendar day before ETC/TODAYRANGE o'clock).
    virtual QDate LogicalToday() const = 0;
    // The date of the active entry window; year 0 when no entry is open.
    virtual DiaryDate ActiveDate() const = 0;

    // Opens or activates the entry (a day, a month note or the year note).
    virtual bool OpenDiary(const DiaryDate& date, bool keepOpen) = 0;
    // The frame's delete command for a date (it asks and closes the window itself).
    virtual void DeleteEntry(const DiaryDate& date) = 0;
    // A command of the frame that the sidebar only forwards (今日, 昨日).
    virtual void RunFrameCommand(int command) = 0;
    // "この日の日記" for the month and day of `date` (a day of the list or the calendar).
    virtual void ShowOnThisDay(const DiaryDate& date) = 0;

    virtual bool HasStickyNote(const DiaryDate& date) = 0;
    virtual void CreateStickyNote(const DiaryDate& date) = 0;
    virtual void RemoveStickyNote(const DiaryDate& date) = 0;

    // Dialog 180 "色の設定", started with `colours`; true on OK with the choice in `colours`.
    virtual bool ChooseColours(const DiaryDate& date, EntryColours* colours) = 0;
    // The colours of a date were stored: open windows of that date follow.
    virtual void EntryColoursChanged(const DiaryDate& date, const EntryColours& colours) = 0;

    // Picture and file commands on attachment `number` of `date`: open in the viewer or in the
    // associated program (0 = the double click's choice), copy, copy the link, rotate.
    virtual void AttachmentCommand(int command, const DiaryDate& date, int number) = 0;
    // The program's temporary folder, where a dragged attachment is written.
    virtual QString TemporaryFolder() = 0;

    virtual void ShowMessage(int stringId, MsgIcon icon = MsgIcon::Warning) = 0;
};
