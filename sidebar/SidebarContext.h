// What the day list and the calendar need from the sidebar that holds them: the row model both
// paint from, the sizes and fonts, the shown year and calendar month, and the per-day menus.
// CDayBar implements it; the two children never see the bar itself.
#pragma once

#include "sidebar/DayRows.h"
#include "sidebar/ISidebarHost.h"
#include "sidebar/SidebarLook.h"

class QFont;
class QMenu;
class QPoint;

class ISidebarContext
{
public:
    virtual ~ISidebarContext() = default;

    virtual ISidebarHost& Host() = 0;
    virtual const CDayRows& Rows() const = 0;
    virtual const sidebar::Metrics& Metrics() const = 0;
    virtual const QFont& ListFont() const = 0;
    virtual const SidebarSettings& CurrentSettings() const = 0;

    virtual int ShownYear() const = 0;
    virtual int CalendarMonth() const = 0;
    virtual void SetCalendarMonth(int month) = 0;
    virtual bool IsToday(int month, int day) const = 0;
    // The day of the active entry window (never a note).
    virtual bool IsActive(int month, int day) const = 0;
    // An open store that may be written: the menus enable their writing items by it.
    virtual bool IsWritable() = 0;

    // A command of the sidebar (calendar arrows, menu items); false when it is not one.
    virtual bool HandleCommand(int command) = 0;
    // The date the menu commands act on (a note: day 0, or month and day 0), and the attachment.
    virtual void SetContext(const DiaryDate& date, int attachmentNumber = 0) = 0;
    // Shows a popup and runs the chosen command.
    virtual void PopupMenu(QMenu& menu, const QPoint& globalPos) = 0;
};
