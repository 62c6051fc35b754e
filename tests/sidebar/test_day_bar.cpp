// The sidebar as the user and the frame drive it: styles and colours stored through the store,
// moving to a date, the width rules, the filters keeping the view, clicks, menus and painting.
#include "sidebar/CCalenderCtl.h"
#include "sidebar/CDayBar.h"
#include "sidebar/CDayWnd.h"
#include "sidebar/SidebarMenus.h"
#include "tests/sidebar/SidebarTestHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
using sidebar::FromColorRef;
using sidebar::StyleAt;

struct StyleCase {
    int style;
    // Whether the day already has a stored entry. With one, the colours are added to an existing
    // head; without one, the command has to create the head itself.
    bool headExists;
};

class Styles : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(Styles, AreStoredThroughSetEntryColours)
{
    TestHost host;
    const DiaryDate date{2024, 3, 20};
    if (GetParam().headExists)
        host.Entry(date, QStringLiteral("春分"));
    CDayBar bar(host);
    bar.SetContext(date);
    // Style commands have consecutive ids from 33020, so style 5 goes out as 33025. They act on
    // the date given to SetContext, which therefore has to come first.
    ASSERT_TRUE(bar.HandleCommand(33020 + GetParam().style));

    QString title;
    EntryColours stored;
    ASSERT_TRUE(host.store.ReadEntryHead(date, &title, nullptr, &stored));
    EXPECT_EQ(title, GetParam().headExists ? QStringLiteral("春分") : QString());
    EXPECT_EQ(FromColorRef(stored.titleColour), StyleAt(GetParam().style).text);
    EXPECT_EQ(FromColorRef(stored.backgroundColour), StyleAt(GetParam().style).background);
    EXPECT_TRUE(stored.backgroundSet);
    EXPECT_EQ(stored.blink, 0);
    // Style 0 still stores a background but does not count as a choice of colours: backgroundSet
    // is true for it while coloursSet is false.
    EXPECT_EQ(stored.coloursSet, GetParam().style != 0);

    const DayRow& row = bar.Rows().Row(bar.Rows().RowOf(3, 20));
    EXPECT_EQ(row.backgroundColour, stored.backgroundColour);
    EXPECT_EQ(row.colourSet, stored.coloursSet);
    // Exactly one notification reaches the host, with the same colours as the stored head. A
    // second one, or one sent with other values, fails here.
    ASSERT_EQ(host.colourChanges.size(), 1);
    EXPECT_EQ(host.colourChanges[0].second, stored);
}

INSTANTIATE_TEST_SUITE_P(Table, Styles,
                         ::testing::Values(StyleCase{0, true}, StyleCase{1, false}, StyleCase{5, true},
                                           StyleCase{6, false}, StyleCase{10, true}));

TEST(Colours, StartFromTheDefaultsAndAreStoredAsChosen)
{
    TestHost host;
    // Set before the bar exists, and to values the answer below does not use, so that the offered
    // colours can be traced to the settings.
    host.settings.defaultColours.titleColour = 0x112233;
    host.settings.defaultColours.blink = 1;
    const DiaryDate date{2024, 5, 5};
    host.Entry(date, QStringLiteral("plain"));
    CDayBar bar(host);
    bar.SetContext(date);
    EntryColours answer;
    answer.titleColour = 0x0000FF;
    answer.backgroundSet = true;
    answer.backgroundColour = 0xFFFF00;
    answer.blink = 2;
    host.colourAnswer = answer;
    bar.HandleCommand(33054);
    EXPECT_EQ(host.offered.titleColour, 0x112233u); // the head had no chosen colours
    EXPECT_EQ(host.offered.blink, 1);
    EntryColours stored;
    ASSERT_TRUE(host.store.ReadEntryHead(date, nullptr, nullptr, &stored));
    // The answer never assigns coloursSet, yet the stored head must have it on, because it tells a
    // day with its own colours from one that uses the defaults.
    answer.coloursSet = true;
    EXPECT_EQ(stored, answer);
    EXPECT_EQ(bar.Rows().Row(bar.Rows().RowOf(5, 5)).blink, 2);

    host.colourAnswer.reset(); // Cancel changes nothing
    bar.HandleCommand(33054);
    EXPECT_EQ(host.offered, answer);
    ASSERT_TRUE(host.store.ReadEntryHead(date, nullptr, nullptr, &stored));
    EXPECT_EQ(stored, answer);
}

TEST(RefreshDay, AnotherYearChangesNothing)
{
    TestHost host;
    host.Entry({2024, 4, 1}, QStringLiteral("kept"));
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.MoveToDate(2024, 4, 1);
    const int offset = bar.DayList()->ScrollOffset();
    // Same month and day as the stored entry but a year earlier. Matching on month and day alone
    // would replace the title "kept" with "other".
    bar.RefreshDay({2023, 4, 1}, QStringLiteral("other"), QStringLiteral("text"), {});
    // Day 0 stands for the note of the whole month. This one belongs to April 2023, so April 2024
    // must not gain a note from it.
    bar.RefreshDay({2023, 4, 0}, QString(), QString(), {});
    const DayRow& row = bar.Rows().Row(bar.Rows().RowOf(4, 1));
    EXPECT_EQ(row.title, QStringLiteral("kept"));
    EXPECT_FALSE(bar.Rows().MonthNote(4).exists);
    EXPECT_EQ(bar.Rows().Year(), 2024);
    EXPECT_EQ(bar.DayList()->ScrollOffset(), offset);

    bar.RefreshDay({2024, 4, 1}, QStringLiteral("new"), QString(), {});
    EXPECT_EQ(bar.Rows().Row(bar.Rows().RowOf(4, 1)).title, QStringLiteral("new"));
}

TEST(RefreshDay, AFilteredDayComesBack)
{
    TestHost host;
    host.settings.entriesOnly = true;
    host.Entry({2024, 1, 1}, QStringLiteral("one"));
    CDayBar bar(host);
    ASSERT_EQ(bar.Rows().Count(), 1);
    // The entry is stored before the call because the filtered list has no row for 2 February that
    // could be updated in place; the day can only come back by reading the rows again.
    host.Entry({2024, 2, 2}, QStringLiteral("two"));
    bar.RefreshDay({2024, 2, 2}, QStringLiteral("two"), QString(), {});
    ASSERT_EQ(bar.Rows().Count(), 2);
    EXPECT_EQ(bar.Rows().Row(1).title, QStringLiteral("two"));
}

TEST(MoveToDate, TheDateBecomesTheLowestFullyVisibleRow)
{
    TestHost host;
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.MoveToDate(2023, 7, 20);
    const CDayWnd& list = *bar.DayList();
    // 20 July 2023 is row 200: 181 days before July plus 19. If 10 rows fit, the top row is 200 -
    // 10 + 1 = 191 and the offset is 191 row heights.
    const int row = bar.Rows().RowOf(7, 20);
    const int R = bar.Metrics().rowHeight;
    EXPECT_EQ(bar.ShownYear(), 2023);
    EXPECT_EQ(bar.CalendarMonth(), 7);
    EXPECT_EQ(list.ScrollOffset(), (row - list.VisibleRows() + 1) * R);
    EXPECT_EQ(list.RowAt((list.VisibleRows() - 1) * R), row);
    // 2 January is row 1, so with 10 visible rows the formula above would give 1 - 10 + 1 = -8
    // rows, which has to be held at 0.
    bar.MoveToDate(2023, 1, 2); // near the top: the offset stays at 0
    EXPECT_EQ(list.ScrollOffset(), 0);
}

TEST(Filters, KeepTheViewAtTheSameDate)
{
    TestHost host;
    // Every day is written except 11 to 19 March.
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1))
        if (d.month() != 3 || d.day() <= 10 || d.day() >= 20)
            host.Entry({2024, d.month(), d.day()}, QStringLiteral("e"));
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.DayList()->SetTopRow(bar.Rows().RowOf(3, 15));
    ASSERT_TRUE(bar.HandleCommand(32832));
    EXPECT_TRUE(bar.EntriesOnly());
    EXPECT_TRUE(host.saved.entriesOnly);
    // 15 March has no entry, so the filter removes the row that was at the top. The view falls
    // back to the nearest earlier day still listed, 10 March, and not forward to the 20th.
    const DayRow& top = bar.Rows().Row(bar.DayList()->TopRow());
    EXPECT_EQ(std::pair(int(top.month), int(top.day)), std::pair(3, 10));
    // In the filtered list 20 March is row 70 (31 + 29 + 10 days come before it), so the row above
    // it, 69, is 10 March.
    bar.DayList()->SetTopRow(bar.Rows().RowOf(3, 20) - 1);
    ASSERT_TRUE(bar.HandleCommand(32832));
    EXPECT_EQ(bar.Rows().Count(), 366);
    EXPECT_EQ(bar.DayList()->TopRow(), bar.Rows().RowOf(3, 10));
}

struct WidthCase {
    int width;
    bool yesterday;
    bool calendar;
};

class Widths : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(Widths, DecideWhatTheBandAndTheCalendarShow)
{
    TestHost host;
    host.settings.width = GetParam().width;
    CDayBar bar(host);
    bar.resize(GetParam().width, 600);
    // A child widget reports isVisible() as false until its window is shown, so without this the
    // wide cases would fail.
    bar.show();
    EXPECT_EQ(bar.findChild<QPushButton*>(QStringLiteral("yesterdayButton"))->isVisible(),
              GetParam().yesterday);
    EXPECT_EQ(bar.Calendar()->isVisible(), GetParam().calendar);
    EXPECT_EQ(bar.CalendarShown(), GetParam().calendar);
}

// 154 and 155, then 167 and 168, sit on either side of the widths where the yesterday button and
// the calendar appear; 65 and 837 are the bounds that SetSidebarWidth keeps to.
INSTANTIATE_TEST_SUITE_P(Table, Widths,
                         ::testing::Values(WidthCase{65, false, false}, WidthCase{154, false, false},
                                           WidthCase{155, true, false}, WidthCase{167, true, false},
                                           WidthCase{168, true, true}, WidthCase{837, true, true}));

TEST(Width, StaysWithinItsBoundsAndF4Switches)
{
    TestHost host;
    CDayBar bar(host);
    EXPECT_TRUE(bar.IsWide());
    bar.HandleCommand(32777);
    EXPECT_EQ(bar.width(), 65);
    EXPECT_FALSE(bar.IsWide());
    EXPECT_EQ(host.saved.width, 65);
    bar.HandleCommand(32777);
    EXPECT_EQ(bar.width(), 264);
    bar.SetSidebarWidth(10);
    EXPECT_EQ(bar.width(), 65);
    bar.SetSidebarWidth(5000);
    EXPECT_EQ(bar.width(), 837);
}

TEST(Years, StepStopsAtTheEnds)
{
    TestHost host;
    host.today = QDate(9999, 6, 1);
    CDayBar bar(host);
    bar.HandleCommand(59416);
    EXPECT_EQ(bar.ShownYear(), 9999);
    bar.HandleCommand(32847);
    EXPECT_EQ(bar.ShownYear(), 9999);
    bar.HandleCommand(32776);
    EXPECT_EQ(bar.ShownYear(), 9998);
    // An item of the year menu can name a year past the end. Choosing it gives the last year and
    // is not ignored, which shows only because the bar was stepped back to 9998 first.
    bar.HandleCommand(sidebar::cmd::YearItems()[34]); // 10014 on the label
    EXPECT_EQ(bar.ShownYear(), 9999);
}

TEST(Clicks, ASingleClickOpensAfterTheDoubleClickTime)
{
    TestHost host;
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.show();
    bar.MoveToDate(2024, 1, 1);
    CDayWnd* list = bar.DayList();
    // 1 January is at the top after the move, so a point 5 pixels below the end of the first row
    // lies in row 1, 2 January.
    const QPoint onSecondRow(100, bar.Metrics().rowHeight + 5);
    QTest::mouseClick(list, Qt::LeftButton, {}, onSecondRow);
    EXPECT_TRUE(host.opened.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(host.opened.size(), 1, 3000);
    EXPECT_EQ(host.opened[0].date, (DiaryDate{2024, 1, 2}));
    EXPECT_FALSE(host.opened[0].keepOpen);

    host.opened.clear();
    QTest::mouseDClick(list, Qt::LeftButton, {}, onSecondRow);
    ASSERT_EQ(host.opened.size(), 1);
    EXPECT_TRUE(host.opened[0].keepOpen);
    // Waits longer than the double-click time, so that a single click still pending would have
    // opened the day a second time by now.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(host.opened.size(), 1); // the double click cancelled the single one
    EXPECT_EQ(list->SelectedRow(), 1);
}

TEST(Menus, AStyleChosenFromTheRowMenuIsStored)
{
    TestHost host;
    CDayBar bar(host);
    bar.resize(264, 700);
    bar.show();
    bar.MoveToDate(2024, 1, 1);
    QString menuName;
    // Both start as the opposite of what is expected, so the checks fail if the menu is never run.
    bool deleteEnabled = false, unstickEnabled = true;
    // Runs in place of showing the menu: it inspects the items and returns the id of the chosen
    // command, here 33020 + 3 for style 3.
    bar.menuRunner = [&](QMenu& menu, const QPoint&) {
        menuName = menu.objectName();
        deleteEnabled = sidebar::FindCommand(menu, 32778)->isEnabled();
        unstickEnabled = sidebar::FindCommand(menu, 32861)->isEnabled();
        return 33023;
    };
    QTest::mouseClick(bar.DayList(), Qt::RightButton, {}, QPoint(100, 5));
    EXPECT_EQ(menuName, QStringLiteral("日付Wnd"));
    EXPECT_TRUE(deleteEnabled);
    EXPECT_FALSE(unstickEnabled);
    EntryColours stored;
    ASSERT_TRUE(host.store.ReadEntryHead({2024, 1, 1}, nullptr, nullptr, &stored));
    EXPECT_EQ(FromColorRef(stored.backgroundColour), StyleAt(3).background);

    // On a read-only file the same menu offers nothing that writes.
    host.store.Close();
    // The permission changes while the store is closed, and the store is expected to be read-only
    // from the next Open on, which still reports Opened.
    QFile::setPermissions(host.store.Path(), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    ASSERT_EQ(host.store.Open(), CDiaryStore::Opened);
    ASSERT_TRUE(host.store.IsReadOnly());
    // deleteEnabled is still true from the first menu, so the last check also shows that this
    // runner was called. Returning 0 chooses nothing.
    bar.menuRunner = [&](QMenu& menu, const QPoint&) {
        deleteEnabled = sidebar::FindCommand(menu, 32778)->isEnabled();
        return 0;
    };
    QTest::mouseClick(bar.DayList(), Qt::RightButton, {}, QPoint(100, 5));
    EXPECT_FALSE(deleteEnabled);
}

TEST(Menus, AStickyNoteThatExistsIsReported)
{
    TestHost host;
    CDayBar bar(host);
    bar.SetContext({2024, 2, 2});
    bar.HandleCommand(32828);
    EXPECT_EQ(host.stuck.size(), 1);
    bar.HandleCommand(32828);
    EXPECT_EQ(host.messages, QList<int>{199});
    bar.HandleCommand(32861);
    EXPECT_TRUE(host.stuck.isEmpty());
}

// Painting: today's row, a holiday and a coloured day are drawn in their colours. Set
// MARLUNE_SIDEBAR_SCREENSHOT to a file name to keep the picture.
// The month label in the strip: one cell for the month's number, one for "月".
struct LabelCase {
    int month;
    QStringList cells;
};
class MonthLabel : public ::testing::TestWithParam<LabelCase>
{
};
TEST_P(MonthLabel, KeepsTheDigitsTogether)
{
    EXPECT_EQ(sidebar::MonthLabelCells(GetParam().month), GetParam().cells);
}
// October and December are the cases with two digits: "10" has to stay one cell and not be split
// into "1" and "0". The month also becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Months, MonthLabel,
                         ::testing::Values(LabelCase{1, {QStringLiteral("1"), QStringLiteral("月")}},
                                           LabelCase{9, {QStringLiteral("9"), QStringLiteral("月")}},
                                           LabelCase{10, {QStringLiteral("10"), QStringLiteral("月")}},
                                           LabelCase{12, {QStringLiteral("12"), QStringLiteral("月")}}),
                         [](const auto& info) { return std::to_string(info.param.month); });

TEST(Painting, RowsShowTodayHolidaysAndColours)
{
    TestHost host;
    host.today = QDate(2024, 1, 10);
    host.active = {2024, 1, 4};
    host.Entry({2024, 1, 1}, QStringLiteral("元日の日記"), QStringLiteral("初詣に行った。"));
    host.Entry({2024, 1, 3}, QString(), QStringLiteral("08:15\n本文だけの日。おみくじは大吉。"));
    host.Entry({2024, 1, 4}, QStringLiteral("仕事始め"));
    host.Attach({2024, 1, 4}, QStringLiteral("photo.png"));
    host.Attach({2024, 1, 4}, QStringLiteral("memo.txt"));
    CDayBar bar(host);
    bar.resize(264, 720);
    bar.show();
    bar.MoveToDate(2024, 1, 1);
    bar.SetContext({2024, 1, 5});
    bar.HandleCommand(33021); // スタイル1
    // Row n then starts n row heights below the top of the list, which the pixel lookup below
    // depends on.
    bar.DayList()->SetTopRow(0);
    const QImage shot = bar.grab().toImage();
    if (const QByteArray path = qgetenv("MARLUNE_SIDEBAR_SCREENSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));

    const CDayWnd* list = bar.DayList();
    const QPoint origin = list->mapTo(&bar, QPoint(0, 0));
    const int R = bar.Metrics().rowHeight;
    // Samples 4 pixels up from the row's lower edge; plainX is 40 pixels in from the right, where
    // the background is expected and not text. With R = 20, row 9 is read at y = 196 within the
    // list.
    auto pixel = [&](int row, int x) { return QColor(shot.pixel(origin + QPoint(x, row * R + R - 4))); };
    const int plainX = list->width() - 40;
    EXPECT_EQ(pixel(9, plainX), QColor(215, 215, 255)); // today, 10 January
    EXPECT_EQ(pixel(4, plainX), StyleAt(1).background); // 5 January, style 1
    EXPECT_EQ(pixel(1, plainX), QColor(255, 255, 255)); // 2 January, a plain weekday
    EXPECT_EQ(pixel(6, plainX).red(), 255);             // 7 January, a Sunday: the red gradient
    EXPECT_LT(pixel(6, plainX).green(), 255);
}

} // namespace
