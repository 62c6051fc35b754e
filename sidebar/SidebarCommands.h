// The sidebar's commands as a table: each command id says what the bar does to the values it owns
// (ISidebarActions) or what it asks of the frame (ISidebarHost). No widget is reached from here, so
// the table is tested with recording stand-ins for both sides.
#pragma once

#include "sidebar/ISidebarHost.h"

#include <QString>

// What the bar does itself for a command. CDayBar implements it over its list and calendar.
class ISidebarActions
{
public:
    virtual ~ISidebarActions() = default;
    virtual void SetShownYear(int year) = 0;
    virtual void ShowMonth(int month) = 0;
    virtual void StepYear(int delta) = 0;
    virtual void StepCalendarMonth(int delta) = 0;
    // Scrolls the day list by `months` × 31 rows (negative: up).
    virtual void ScrollListByMonths(int months) = 0;
    virtual void ToggleFilter(bool pictures) = 0;
    // Narrow ⇄ wide.
    virtual void ToggleWidth() = 0;
    virtual void ToggleCalendar() = 0;
    virtual void MoveToDate(int year, int month, int day) = 0;
    // Dialog 290 with the values to start from; false when cancelled.
    virtual bool AskYearMonth(int* year, int* month) = 0;
    // Sticks (`create`) or unsticks the note of `date`; `existsMessage` when one is already there.
    virtual void StickyCommand(const DiaryDate& date, bool create, int existsMessage) = 0;
    virtual void CopyLink(const QString& dateText) = 0;
    virtual void ChooseColours(const DiaryDate& date) = 0;
    virtual void ApplyStyle(const DiaryDate& date, int styleIndex) = 0;
};

// The values a command reads: the shown year, the calendar's month, and the date (and attachment)
// a popup menu was opened on.
struct SidebarCommandState {
    int year = 0;
    int calendarMonth = 1;
    DiaryDate context;
    int contextAttachment = 0;
};

// Runs `command`; false when it is not one of the sidebar's.
bool RunSidebarCommand(int command, const SidebarCommandState& state, ISidebarActions& bar,
                       ISidebarHost& host);
