/*
 * Maps a command id to an action on the sidebar or its host. RunSidebarCommand first tries three
 * id ranges, for year items, months and styles, where the offset in the range is the argument. It
 * then searches kTable, whose handlers get the id, the state and both interfaces in a Context.
 * Handlers take the shown year, the calendar month and the context date from that state and keep
 * nothing themselves. A date with day 0 stands for a month note, and one with month and day 0 for
 * the year note.
 */
#include "sidebar/SidebarCommands.h"

#include "res/MarluneStrings.h"
#include "sidebar/CalendarModel.h"
#include "sidebar/SidebarLook.h"

#include <algorithm>
#include <array>
#include <initializer_list>

using namespace sidebar;

namespace
{
// Holds references only, so it is good for the length of one handler call.
struct Context {
    int id;
    const SidebarCommandState& s;
    ISidebarActions& bar;
    ISidebarHost& host;
};
using Handler = void (*)(const Context&);

QString Two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}
QString Four(int v)
{
    return QStringLiteral("%1").arg(v, 4, 10, QChar(u'0'));
}

// An initializer_list does not own its array. The ids live as long as kTable because they stand in
// its braces; a constructor for Row would leave the lists dangling.
struct Row {
    std::initializer_list<int> ids;
    Handler run;
};

// One row per action; the ids that share it (menu item, accelerator, button) sit together.
const Row kTable[] = {
    {{cmd::OpenToday, cmd::OpenYesterday}, [](const Context& c) { c.host.RunFrameCommand(c.id); }},
    {{cmd::NextYear, cmd::FrameNextYear, cmd::CalNextYear, cmd::NextYearItem},
     [](const Context& c) { c.bar.StepYear(+1); }},
    {{cmd::PreviousYear, cmd::FramePreviousYear, cmd::CalPreviousYear, cmd::PreviousYearItem},
     [](const Context& c) { c.bar.StepYear(-1); }},
    {{cmd::MonthUp}, [](const Context& c) { c.bar.ScrollListByMonths(-1); }},
    {{cmd::MonthDown}, [](const Context& c) { c.bar.ScrollListByMonths(+1); }},
    {{cmd::EntriesOnly}, [](const Context& c) { c.bar.ToggleFilter(false); }},
    {{cmd::PicturesOnly}, [](const Context& c) { c.bar.ToggleFilter(true); }},
    {{cmd::NarrowWide}, [](const Context& c) { c.bar.ToggleWidth(); }},
    {{cmd::ToggleCalendar, cmd::CalendarButton}, [](const Context& c) { c.bar.ToggleCalendar(); }},
    {{cmd::CalPreviousMonth, cmd::PreviousMonth}, [](const Context& c) { c.bar.StepCalendarMonth(-1); }},
    {{cmd::CalNextMonth, cmd::NextMonth}, [](const Context& c) { c.bar.StepCalendarMonth(+1); }},
    {{cmd::ThisMonthMove, cmd::MoveToToday},
     [](const Context& c) {
         // Read once, so that year, month and day come from the same date.
         const QDate t = c.host.LogicalToday();
         c.bar.MoveToDate(t.year(), t.month(), t.day());
     }},
    {{cmd::ThisYearMove, cmd::ThisYear},
     [](const Context& c) { c.bar.SetShownYear(c.host.LogicalToday().year()); }},
    {{cmd::ThisMonth},
     [](const Context& c) {
         // ShowMonth takes no year, so the year is set first.
         const QDate t = c.host.LogicalToday();
         c.bar.SetShownYear(t.year());
         c.bar.ShowMonth(t.month());
     }},
    {{cmd::MonthMenuOpen},
     [](const Context& c) {
         // The month is the calendar's here, while OpenMonthNote takes the one of the context
         // date.
         c.host.OpenDiary({c.s.year, c.s.calendarMonth, 0}, true);
     }},
    {{cmd::YearMenuOpen, cmd::OpenYearNote},
     [](const Context& c) {
         c.host.OpenDiary({c.s.year, 0, 0}, true);
     }},
    {{cmd::YearMonthDialog},
     [](const Context& c) {
         int year = c.s.year, month = c.s.calendarMonth;
         if (c.bar.AskYearMonth(&year, &month)) {
             c.bar.SetShownYear(year);
             c.bar.ShowMonth(month);
         }
     }},
    {{cmd::OpenDay, cmd::OpenDayEntry}, [](const Context& c) { c.host.OpenDiary(c.s.context, true); }},
    {{cmd::DeleteDay, cmd::DeleteMonthNote}, [](const Context& c) { c.host.DeleteEntry(c.s.context); }},
    {{cmd::OnThisDay}, [](const Context& c) { c.host.ShowOnThisDay(c.s.context); }},
    {{cmd::DeleteYearNote},
     [](const Context& c) {
         // The year note commands take the shown year, not the year of the context date.
         c.host.DeleteEntry({c.s.year, 0, 0});
     }},
    {{cmd::OpenMonthNote},
     [](const Context& c) {
         c.host.OpenDiary({c.s.context.year, c.s.context.month, 0}, true);
     }},
    {{cmd::StickDay},
     [](const Context& c) { c.bar.StickyCommand(c.s.context, true, Str::DayHasStickyNote); }},
    {{cmd::StickMonth},
     [](const Context& c) {
         c.bar.StickyCommand({c.s.context.year, c.s.context.month, 0}, true, Str::MonthHasStickyNote);
     }},
    {{cmd::StickYear},
     [](const Context& c) {
         c.bar.StickyCommand({c.s.year, 0, 0}, true, Str::YearHasStickyNote);
     }},
    {{cmd::UnstickDay}, [](const Context& c) { c.bar.StickyCommand(c.s.context, false, 0); }},
    {{cmd::UnstickMonth},
     [](const Context& c) {
         c.bar.StickyCommand({c.s.context.year, c.s.context.month, 0}, false, 0);
     }},
    {{cmd::UnstickYear},
     [](const Context& c) {
         c.bar.StickyCommand({c.s.year, 0, 0}, false, 0);
     }},
    {{cmd::CopyDayLink},
     [](const Context& c) {
         const DiaryDate& d = c.s.context;
         // Zero padding keeps the width fixed: 5 March 2024 becomes 2024/03/05.
         c.bar.CopyLink(Four(d.year) + u'/' + Two(d.month) + u'/' + Two(d.day));
     }},
    {{cmd::CopyMonthLink},
     [](const Context& c) { c.bar.CopyLink(Four(c.s.context.year) + u'/' + Two(c.s.context.month)); }},
    {{cmd::CopyYearLink}, [](const Context& c) { c.bar.CopyLink(Four(c.s.year)); }},
    {{cmd::Colours}, [](const Context& c) { c.bar.ChooseColours(c.s.context); }},
    {{cmd::PictureInApp, cmd::CopyAttachment, cmd::CopyPictureLink, cmd::RotateRight, cmd::RotateLeft,
      cmd::Rotate180},
     [](const Context& c) {
         // With no attachment number above 0 nothing is sent, yet the command counts as handled.
         if (c.s.contextAttachment > 0)
             c.host.AttachmentCommand(c.id, c.s.context, c.s.contextAttachment);
     }},
};
} // namespace

bool RunSidebarCommand(int id, const SidebarCommandState& state, ISidebarActions& bar, ISidebarHost& host)
{
    if (const int k = cmd::YearItemIndex(id); k >= 0) {
        // The base is worked out again from the shown year, so state.year must still be the year
        // the menu was built for: with 2024 the base is 2009 and index 15 is 2024.
        bar.SetShownYear(calendar::YearOfItem(calendar::YearMenuBase(state.year), k));
        return true;
    }
    if (id >= cmd::Month1 && id < cmd::Month1 + 12) {
        bar.ShowMonth(id - cmd::Month1 + 1);
        return true;
    }
    if (id >= cmd::StyleNone && id < cmd::StyleNone + kStyleCount) {
        bar.ApplyStyle(state.context, id - cmd::StyleNone);
        return true;
    }
    // The first matching row wins, so an id listed twice would run only the earlier action.
    for (const Row& row : kTable)
        if (std::find(row.ids.begin(), row.ids.end(), id) != row.ids.end()) {
            row.run({id, state, bar, host});
            return true;
        }
    // False is kept for ids found in no range or row; a handler that did nothing, or whose dialog
    // was cancelled, still counts as handled.
    return false;
}
