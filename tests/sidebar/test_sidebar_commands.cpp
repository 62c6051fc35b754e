// The sidebar's command table without a widget: each command id, from a given shown year, calendar
// month and menu date, does exactly the listed things to the bar and asks the listed things of the
// frame.
#include "holiday/CCheckHoliday.h"
#include "res/CommandIds.h"
#include "res/MarluneStrings.h"
#include "sidebar/SidebarCommands.h"
#include "sidebar/SidebarLook.h"
#include "store/CDiaryStore.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{
// Writes the numbers without padding, so expected logs read 2023-11-5. Day 0 stands for a month's
// note, and month 0 with day 0 for a year's, as in 2024-3-0 and 2024-0-0.
QString D(const DiaryDate& d)
{
    return QStringLiteral("%1-%2-%3").arg(d.year).arg(d.month).arg(d.day);
}

// Both sides write one line per call into the same log, so the order between them shows too.
class Recorder : public ISidebarActions, public ISidebarHost
{
public:
    QStringList log;
    // What AskYearMonth returns; false plays a cancelled dialog.
    bool yearMonthAnswer = true;
    QDate today{2024, 6, 15};

    // No limit is applied here: the log holds the year exactly as the command passes it, while
    // holding it at 9999 is tested on CDayBar.
    void SetShownYear(int y) override { log << QStringLiteral("year %1").arg(y); }
    void ShowMonth(int m) override { log << QStringLiteral("month %1").arg(m); }
    void StepYear(int d) override { log << QStringLiteral("step year %1").arg(d); }
    void StepCalendarMonth(int d) override { log << QStringLiteral("step month %1").arg(d); }
    void ScrollListByMonths(int m) override { log << QStringLiteral("scroll %1").arg(m); }
    void ToggleFilter(bool pictures) override
    {
        log << (pictures ? QStringLiteral("pictures only") : QStringLiteral("entries only"));
    }
    void ToggleWidth() override { log << QStringLiteral("width"); }
    void ToggleCalendar() override { log << QStringLiteral("calendar"); }
    void MoveToDate(int y, int m, int d) override { log << QStringLiteral("move ") + D({y, m, d}); }
    bool AskYearMonth(int* y, int* m) override
    {
        // Logged before the two values are overwritten, so the line shows what the dialog was
        // offered, 2024-3 in the table's state. The answer 2001-7 is written even when false is
        // returned, so a caller that ignored the result would show up in the log.
        log << QStringLiteral("ask %1-%2").arg(*y).arg(*m);
        *y = 2001;
        *m = 7;
        return yearMonthAnswer;
    }
    // The last number is the message for a note that already exists: 199 for a day, 200 for a
    // month, 294 for a year, and 0 when a note is removed.
    void StickyCommand(const DiaryDate& d, bool create, int message) override
    {
        log << QStringLiteral("%1 %2 %3")
                   .arg(create ? QStringLiteral("stick") : QStringLiteral("unstick"), D(d))
                   .arg(message);
    }
    void CopyLink(const QString& text) override { log << QStringLiteral("link ") + text; }
    // This is the bar's side of choosing colours and the one that is logged. The overload further
    // down, with an EntryColours pointer, is the host's and only answers false.
    void ChooseColours(const DiaryDate& d) override { log << QStringLiteral("colours ") + D(d); }
    void ApplyStyle(const DiaryDate& d, int s) override { log << QStringLiteral("style %1 ").arg(s) + D(d); }

    CDiaryStore& Store() override { return store; }
    const CCheckHoliday& Holidays() override { return holidays; }
    SidebarSettings Settings() const override { return {}; }
    void SidebarSettingsChanged(const SidebarSettings&) override { log << QStringLiteral("settings"); }
    QDate LogicalToday() const override { return today; }
    DiaryDate ActiveDate() const override { return {}; }
    // The expected logs have " keep" after each open, so a command that opened a day without
    // asking for it to stay open would fail.
    bool OpenDiary(const DiaryDate& d, bool keep) override
    {
        log << QStringLiteral("open ") + D(d) + (keep ? QStringLiteral(" keep") : QString());
        return true;
    }
    void DeleteEntry(const DiaryDate& d) override { log << QStringLiteral("delete ") + D(d); }
    void RunFrameCommand(int c) override { log << QStringLiteral("frame %1").arg(c); }
    void ShowOnThisDay(const DiaryDate& d) override { log << QStringLiteral("onthisday ") + D(d); }
    bool HasStickyNote(const DiaryDate&) override { return false; }
    // No expected log contains this line or the one for removing. Notes have to go through
    // StickyCommand, and a direct call to the host would fail the comparison.
    void CreateStickyNote(const DiaryDate&) override { log << QStringLiteral("host create note"); }
    void RemoveStickyNote(const DiaryDate&) override { log << QStringLiteral("host remove note"); }
    bool ChooseColours(const DiaryDate&, EntryColours*) override { return false; }
    void EntryColoursChanged(const DiaryDate&, const EntryColours&) override {}
    // The command id arrives unchanged, together with the menu's date and attachment number, so
    // 33015 on attachment 3 gives "attachment 33015 2023-11-5 #3".
    void AttachmentCommand(int c, const DiaryDate& d, int n) override
    {
        log << QStringLiteral("attachment %1 ").arg(c) + D(d) + QStringLiteral(" #%1").arg(n);
    }
    QString TemporaryFolder() override { return {}; }
    void ShowMessage(int id, MsgIcon) override { log << QStringLiteral("message %1").arg(id); }

private:
    // There to satisfy the host interface; nothing in this class opens it.
    CDiaryStore store;
    CCheckHoliday holidays;
};

struct Case {
    int command;
    int contextAttachment; // the menu's attachment (0: none)
    // An empty string differs from null: it means that the command is taken but calls nothing, as
    // for a rotation with no attachment.
    const char* expected;  // the log joined by "; "; null: not a sidebar command
};

// Shown year 2024, calendar at March, the menu opened on 2023-11-05, today 2024-06-15.
const Case kCases[] = {
    {sidebar::cmd::OpenToday, 0, "frame 32806"},
    {sidebar::cmd::OpenYesterday, 0, "frame 32881"},
    {sidebar::cmd::NextYear, 0, "step year 1"},
    {sidebar::cmd::FrameNextYear, 0, "step year 1"},
    {sidebar::cmd::CalNextYear, 0, "step year 1"},
    {sidebar::cmd::NextYearItem, 0, "step year 1"},
    {sidebar::cmd::PreviousYear, 0, "step year -1"},
    {sidebar::cmd::FramePreviousYear, 0, "step year -1"},
    {sidebar::cmd::CalPreviousYear, 0, "step year -1"},
    {sidebar::cmd::PreviousYearItem, 0, "step year -1"},
    {sidebar::cmd::MonthUp, 0, "scroll -1"},
    {sidebar::cmd::MonthDown, 0, "scroll 1"},
    {sidebar::cmd::EntriesOnly, 0, "entries only"},
    {sidebar::cmd::PicturesOnly, 0, "pictures only"},
    {sidebar::cmd::NarrowWide, 0, "width"},
    {sidebar::cmd::ToggleCalendar, 0, "calendar"},
    {sidebar::cmd::CalendarButton, 0, "calendar"},
    {sidebar::cmd::CalPreviousMonth, 0, "step month -1"},
    {sidebar::cmd::PreviousMonth, 0, "step month -1"},
    {sidebar::cmd::CalNextMonth, 0, "step month 1"},
    {sidebar::cmd::NextMonth, 0, "step month 1"},
    {sidebar::cmd::ThisMonthMove, 0, "move 2024-6-15"},
    {sidebar::cmd::MoveToToday, 0, "move 2024-6-15"},
    {sidebar::cmd::ThisYearMove, 0, "year 2024"},
    {sidebar::cmd::ThisYear, 0, "year 2024"},
    {sidebar::cmd::ThisMonth, 0, "year 2024; month 6"},
    {sidebar::cmd::Month1, 0, "month 1"},
    {sidebar::cmd::Month1 + 11, 0, "month 12"},
    {sidebar::cmd::MonthMenuOpen, 0, "open 2024-3-0 keep"},
    {sidebar::cmd::YearMenuOpen, 0, "open 2024-0-0 keep"},
    {sidebar::cmd::OpenYearNote, 0, "open 2024-0-0 keep"},
    {sidebar::cmd::YearMonthDialog, 0, "ask 2024-3; year 2001; month 7"},
    {sidebar::cmd::OpenDay, 0, "open 2023-11-5 keep"},
    {sidebar::cmd::OpenDayEntry, 0, "open 2023-11-5 keep"},
    {sidebar::cmd::DeleteDay, 0, "delete 2023-11-5"},
    {sidebar::cmd::OnThisDay, 0, "onthisday 2023-11-5"},
    {sidebar::cmd::DeleteMonthNote, 0, "delete 2023-11-5"},
    {sidebar::cmd::DeleteYearNote, 0, "delete 2024-0-0"},
    {sidebar::cmd::OpenMonthNote, 0, "open 2023-11-0 keep"},
    {sidebar::cmd::StickDay, 0, "stick 2023-11-5 199"},
    {sidebar::cmd::StickMonth, 0, "stick 2023-11-0 200"},
    {sidebar::cmd::StickYear, 0, "stick 2024-0-0 294"},
    {sidebar::cmd::UnstickDay, 0, "unstick 2023-11-5 0"},
    {sidebar::cmd::UnstickMonth, 0, "unstick 2023-11-0 0"},
    {sidebar::cmd::UnstickYear, 0, "unstick 2024-0-0 0"},
    {sidebar::cmd::CopyDayLink, 0, "link 2023/11/05"},
    {sidebar::cmd::CopyMonthLink, 0, "link 2023/11"},
    {sidebar::cmd::CopyYearLink, 0, "link 2024"},
    {sidebar::cmd::Colours, 0, "colours 2023-11-5"},
    {sidebar::cmd::StyleNone, 0, "style 0 2023-11-5"},
    {sidebar::cmd::StyleNone + 10, 0, "style 10 2023-11-5"},
    {sidebar::cmd::PictureInApp, 2, "attachment 33098 2023-11-5 #2"},
    {sidebar::cmd::CopyAttachment, 2, "attachment 33088 2023-11-5 #2"},
    {sidebar::cmd::CopyPictureLink, 2, "attachment 32945 2023-11-5 #2"},
    {sidebar::cmd::RotateRight, 3, "attachment 33015 2023-11-5 #3"},
    {sidebar::cmd::RotateLeft, 3, "attachment 33016 2023-11-5 #3"},
    {sidebar::cmd::Rotate180, 3, "attachment 33018 2023-11-5 #3"},
    // Without an attachment under the menu the picture commands are taken but do nothing.
    {sidebar::cmd::RotateRight, 0, ""},
    {sidebar::cmd::YearItems()[0], 0, "year 2009"},
    {sidebar::cmd::YearItems()[34], 0, "year 2043"},
    // Not the sidebar's: the frame goes on looking.
    {sidebar::cmd::StyleNone + 11, 0, nullptr},
    {Cmd::Find, 0, nullptr},
    {0, 0, nullptr},
};

class SidebarCommandTable : public ::testing::TestWithParam<Case>
{
};

TEST_P(SidebarCommandTable, DoesWhatTheCommandSays)
{
    const Case& c = GetParam();
    Recorder r;
    // March 2024, the menu's 5 November 2023 and today's 15 June 2024 differ, so the month in a
    // log shows which date a command used. MonthMenuOpen gives 2024-3-0, from the shown year and
    // calendar, while OpenMonthNote gives 2023-11-0, from the menu's date. Year items count from
    // the shown year: item 0 is 15 years back (2009) and item 34 is 19 ahead (2043).
    const SidebarCommandState state{2024, 3, {2023, 11, 5}, c.contextAttachment};
    const bool handled = RunSidebarCommand(c.command, state, r, r);
    EXPECT_EQ(handled, c.expected != nullptr) << c.command;
    // For a null expectation the log is compared with an empty string: a command that is not the
    // sidebar's must leave both the bar and the frame untouched.
    EXPECT_EQ(r.log.join(QStringLiteral("; ")), QString::fromUtf8(c.expected ? c.expected : "")) << c.command;
}

INSTANTIATE_TEST_SUITE_P(All, SidebarCommandTable, ::testing::ValuesIn(kCases));

// The table's cases run in the suite All/SidebarCommandTable, so this plain test does not mix with
// their fixture.
TEST(SidebarCommandTable, CancelledYearMonthDialogMovesNothing)
{
    Recorder r;
    r.yearMonthAnswer = false;
    // The result is still true after a cancel, because the command was the sidebar's. The log must
    // end with the question: a year or month line after it would mean that the cancelled answer
    // was used.
    EXPECT_TRUE(RunSidebarCommand(sidebar::cmd::YearMonthDialog, {1999, 12, {}, 0}, r, r));
    EXPECT_EQ(r.log, QStringList{QStringLiteral("ask 1999-12")});
}
} // namespace
