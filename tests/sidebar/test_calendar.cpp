// The calendar's arithmetic and the month stepping it drives in the sidebar.
#include "sidebar/CCalenderCtl.h"
#include "sidebar/CDayBar.h"
#include "sidebar/CDayWnd.h"
#include "sidebar/CSpecifyYearMonthDlg.h"
#include "sidebar/CalendarModel.h"
#include "sidebar/SidebarMenus.h"
#include "tests/sidebar/SidebarTestHost.h"

#include <gtest/gtest.h>
#include <numeric>

namespace
{

// These tests cover the calendar in two layers: first the pure arithmetic for year menus, month
// grids and column widths, then a day bar on a scripted host, driven by the same command numbers
// its menus use. After a command they read back the year, month, rows and top row, which must all
// have moved together. The last part checks how the year and month dialog judges its input and
// what the bar does with the answer.
struct BaseCase {
    int shownYear;
    int base;
};

class YearMenuBase : public ::testing::TestWithParam<BaseCase>
{
};

TEST_P(YearMenuBase, StaysWithinTheYearsThatExist)
{
    const int base = calendar::YearMenuBase(GetParam().shownYear);
    EXPECT_EQ(base, GetParam().base);
    auto menu = sidebar::MakeYearChoiceMenu(GetParam().shownYear);
    const auto& items = sidebar::cmd::YearItems();
    const QAction* first = sidebar::FindCommand(*menu, items.front());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), QStringLiteral("%1年").arg(base));
    // Near the end of the range several items show 9999, so the ticks are counted: only the item
    // whose place in the menu gives the shown year may be ticked.
    int ticked = 0;
    for (int k = 0; k < int(items.size()); ++k)
        if (sidebar::FindCommand(*menu, items[size_t(k)])->isChecked()) {
            ++ticked;
            EXPECT_EQ(base + k, GetParam().shownYear);
        }
    EXPECT_EQ(ticked, 1);
}

// The menu starts 15 years before the shown one, kept between 1900 and 9980: 1916 gives 1901, 1915
// gives 1900, and 9999 would give 9984 but is held at 9980.
INSTANTIATE_TEST_SUITE_P(Bases, YearMenuBase,
                         ::testing::Values(BaseCase{1900, 1900}, BaseCase{1905, 1900}, BaseCase{1915, 1900},
                                           BaseCase{1916, 1901}, BaseCase{2024, 2009}, BaseCase{9990, 9975},
                                           BaseCase{9995, 9980}, BaseCase{9999, 9980}));

TEST(YearMenuItems, AYearPast9999Shows9999)
{
    // 9980 plus 34 would be 10014, so it is cut to 9999.
    EXPECT_EQ(calendar::YearOfItem(9980, 34), 9999);
    EXPECT_EQ(calendar::YearOfItem(1900, 5), 1905);
    // The command numbers of the year items are not one unbroken run: 32968 is item 11 while 32969
    // is none, so the index cannot be found by subtracting the first number.
    EXPECT_EQ(sidebar::cmd::YearItemIndex(32969), -1);
    EXPECT_EQ(sidebar::cmd::YearItemIndex(32968), 11);
    EXPECT_EQ(sidebar::cmd::YearItemIndex(33048), 34);
}

TEST(MonthGrid, LeapFebruaryAndSixWeekMonths)
{
    EXPECT_EQ(calendar::MonthGrid(2024, 2).days, 29);
    EXPECT_EQ(calendar::MonthGrid(2023, 2).days, 28);
    const calendar::MonthGrid june(2024, 6); // begins on a Saturday
    // Columns count from Sunday as 0, so Saturday is 6. The 30th lies 6 + 29 = 35 cells in, which
    // is week 5, the sixth row.
    EXPECT_EQ(june.ColumnOf(1), 6);
    EXPECT_EQ(june.WeekOf(30), 5);
    EXPECT_EQ(june.DayAt(6, 0), 1);
    // Cells before the first day give 0, which callers can tell from every real day.
    EXPECT_EQ(june.DayAt(0, 0), 0);
}

TEST(ColumnWidths, FillTheWidthWithTheSpareOnTheRight)
{
    for (int width : {100, 160, 253, 826}) {
        const auto w = calendar::ColumnWidths(width);
        // Two pixels of the width stay outside the columns. For 160 the other 158 make seven
        // columns of 22 with 4 left over, so the last four are 23 wide; the sorted order and the
        // difference of at most 1 follow from that.
        EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0), width - 2);
        EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
        EXPECT_LE(w[6] - w[0], 1);
    }
}

struct StepCase {
    const char* name;
    calendar::YearMonth from;
    int command;
    calendar::YearMonth to;
};

class MonthStepping : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(MonthStepping, CrossesYearsAndRebuildsTheList)
{
    TestHost host;
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.MoveToDate(GetParam().from.year, GetParam().from.month, 1);
    // The command counts as handled even at the ends of the range, where the month stays the same.
    ASSERT_TRUE(bar.HandleCommand(GetParam().command));
    EXPECT_EQ(bar.ShownYear(), GetParam().to.year);
    EXPECT_EQ(bar.CalendarMonth(), GetParam().to.month);
    EXPECT_EQ(bar.Rows().Year(), GetParam().to.year);
    // The list holds one row for each day of the shown year, so its length shows whether it was
    // rebuilt when the year changed.
    EXPECT_EQ(bar.Rows().Count(), DiaryDate::IsLeapYear(GetParam().to.year) ? 366 : 365);
}

// Two numbers lead to each month step: 1081 and 33063 go back, 1082 and 33064 forward. The names
// become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Steps, MonthStepping,
                         ::testing::Values(StepCase{"BackFromJanuary", {2000, 1}, 1081, {1999, 12}},
                                           StepCase{"ForwardFromDecember", {1999, 12}, 33064, {2000, 1}},
                                           StepCase{"WithinTheYear", {2024, 5}, 33063, {2024, 4}},
                                           StepCase{"NotBefore1900", {1900, 1}, 1081, {1900, 1}},
                                           StepCase{"NotAfter9999", {9999, 12}, 1082, {9999, 12}},
                                           StepCase{"YearBackStopsAt1900", {1900, 3}, 59418, {1900, 3}},
                                           StepCase{"YearForward", {2023, 3}, 59419, {2024, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MonthStepping, PutsTheFirstDayOfTheMonthAtTheTop)
{
    TestHost host;
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.MoveToDate(2000, 1, 1);
    bar.HandleCommand(1081);
    // December may have fewer rows left than fit in the window, so the first of the month cannot
    // always reach the top and the last possible top row is used instead. June has enough rows
    // after it and needs no such limit.
    EXPECT_EQ(bar.DayList()->TopRow(), std::min(bar.Rows().RowOf(12, 1), bar.DayList()->LargestTopRow()));
    bar.HandleCommand(32912); // "6月"
    EXPECT_EQ(bar.CalendarMonth(), 6);
    EXPECT_EQ(bar.DayList()->TopRow(), bar.Rows().RowOf(6, 1));
}

TEST(CalendarToolTips, TitleThenHolidayName)
{
    TestHost host;
    host.Entry({2024, 1, 1}, QStringLiteral("初詣"));
    host.Entry({2024, 1, 2}, QStringLiteral("仕事始め"));
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.MoveToDate(2024, 1, 1);
    // 1 January has both a title and a holiday, the 2nd only a title, the 8th only a holiday and
    // the 9th neither, so each combination is seen, and no empty line may appear where one part is
    // missing.
    EXPECT_EQ(bar.Calendar()->ToolTipFor(1), QStringLiteral("初詣\n元日"));
    EXPECT_EQ(bar.Calendar()->ToolTipFor(2), QStringLiteral("仕事始め"));
    EXPECT_EQ(bar.Calendar()->ToolTipFor(8), QStringLiteral("成人の日"));
    EXPECT_EQ(bar.Calendar()->ToolTipFor(9), QString());
}

} // namespace

namespace
{
struct DialogCase {
    const char* year;
    const char* month;
    int message;
    CSpecifyYearMonthDlg::Field wrong;
};

class YearMonthDialog : public ::testing::TestWithParam<DialogCase>
{
};

TEST_P(YearMonthDialog, NamesTheFirstWrongField)
{
    // The variable is not initialised, so Check has to set it on every path, including None for
    // valid input.
    CSpecifyYearMonthDlg::Field wrong;
    EXPECT_EQ(CSpecifyYearMonthDlg::Check(QString::fromUtf8(GetParam().year),
                                          QString::fromUtf8(GetParam().month), &wrong),
              GetParam().message);
    EXPECT_EQ(wrong, GetParam().wrong);
}

using F = CSpecifyYearMonthDlg::Field;
// The year is judged completely before the month, so two empty fields report the year. An empty
// field and one out of range give different messages.
INSTANTIATE_TEST_SUITE_P(
    Input, YearMonthDialog,
    ::testing::Values(DialogCase{"", "", 58113, F::Year}, DialogCase{"1899", "1", 58114, F::Year},
                      DialogCase{"1900", "", 203, F::Month}, DialogCase{"2024", "0", 205, F::Month},
                      DialogCase{"2024", "13", 205, F::Month}, DialogCase{"2024", "12", 0, F::None}));

TEST(YearMonthDialog, OkMovesTheSidebarToTheMonth)
{
    TestHost host;
    CDayBar bar(host);
    bar.resize(264, 700);
    // This stands in for the dialog and has to be set before the command is run. Returning true
    // plays OK, with the answer written back through the two pointers.
    bar.askYearMonth = [](int* year, int* month) {
        EXPECT_EQ(*year, 2024); // opened with the shown year and the calendar month
        EXPECT_EQ(*month, 3);
        *year = 1999;
        *month = 11;
        return true;
    };
    bar.HandleCommand(32967);
    EXPECT_EQ(bar.ShownYear(), 1999);
    EXPECT_EQ(bar.CalendarMonth(), 11);
    // From 1 November 61 rows remain to the end of the year, more than this window shows, so the
    // day can stand exactly at the top.
    EXPECT_EQ(bar.DayList()->TopRow(), bar.Rows().RowOf(11, 1));
}
} // namespace
