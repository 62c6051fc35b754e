// Where the statistics pictures put things: heat-map cells and the dates under them, the shades,
// the monthly totals and the bars.
#include "stats/ChartGeometry.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
using namespace charts;

TEST(HeatMap, ColumnsOfAYear)
{
    const std::pair<int, int> cases[] = {
        {2024, 53}, // leap, starts on a Monday
        {2023, 53}, // starts on a Sunday
        {2012, 54}, // leap, starts on a Sunday: the only way to reach a 54th week
        {2021, 53},
    };
    for (const auto& [year, columns] : cases)
        EXPECT_EQ(HeatMapGeometry::Columns(year), columns) << year;
}

TEST(HeatMap, EveryCellGivesBackItsDayAndNothingElseAnswers)
{
    const HeatMapGeometry g;
    for (int year : {2012, 2023, 2024}) {
        std::set<std::pair<int, int>> seen;
        for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
            const QRect r = g.CellRect(d);
            ASSERT_EQ(g.DateAt(year, r.center()), d);
            ASSERT_EQ(g.DateAt(year, r.topLeft()), d);
            ASSERT_EQ(g.DateAt(year, r.bottomRight()), d);
            ASSERT_FALSE(g.DateAt(year, r.bottomRight() + QPoint(1, 1)).isValid()) << "the gap";
            ASSERT_TRUE(QRect(QPoint(0, 0), g.Size(year)).contains(r)) << d.toString().toStdString();
            ASSERT_TRUE(seen.insert({r.left(), r.top()}).second) << "one cell a day";
        }
    }
    // The days of the first and last weeks that belong to the neighbouring years.
    EXPECT_FALSE(g.DateAt(2023, QPoint(g.left + 1, g.top + 1)).isValid()); // Monday 2022-12-26
    EXPECT_EQ(g.DateAt(2024, QPoint(g.left + 1, g.top + 1)), QDate(2024, 1, 1));
    EXPECT_FALSE(
        g.DateAt(2024, g.CellRect(QDate(2024, 12, 31)).center() + QPoint(0, g.cell + g.gap)).isValid());
    EXPECT_FALSE(g.DateAt(2024, QPoint(g.left - 1, g.top + 1)).isValid());
    EXPECT_EQ(g.MonthX(2024, 1), g.left);
    EXPECT_EQ(g.MonthX(2024, 2), g.CellRect(QDate(2024, 2, 1)).left());
}

TEST(HeatMap, ShadesFollowTheYearsQuartiles)
{
    std::vector<DayLength> days;
    for (int k = 1; k <= 8; ++k)
        days.push_back({{2024, 1, k}, k * 10});
    days.push_back({{2024, 2, 1}, 0}); // a titled day without a body does not move the bounds
    const ShadeScale s = ShadeScale::Of(days);
    EXPECT_EQ(s.Bounds(), (std::array<int64_t, 3>{20, 40, 60}));
    const std::pair<int64_t, int> cases[] = {{0, 0},  {1, 1},  {20, 1}, {21, 2},     {40, 2},
                                             {41, 3}, {60, 3}, {61, 4}, {1000000, 4}};
    for (const auto& [chars, level] : cases)
        EXPECT_EQ(s.Level(chars), level) << chars;
    EXPECT_EQ(ShadeScale::Of({}).Level(5), 4); // no written day: any length is the most
}

TEST(Bars, MonthlyTotalsSpanWholeYears)
{
    EXPECT_TRUE(MonthlyCharacters({}).empty());
    const std::vector<MonthTotal> months =
        MonthlyCharacters({{{2023, 12, 31}, 5}, {{2024, 1, 1}, 3}, {{2024, 1, 15}, 4}});
    ASSERT_EQ(months.size(), 24u);
    EXPECT_EQ(months.front(), (MonthTotal{2023, 1, 0}));
    EXPECT_EQ(months[11], (MonthTotal{2023, 12, 5}));
    EXPECT_EQ(months[12], (MonthTotal{2024, 1, 7}));
    EXPECT_EQ(months.back(), (MonthTotal{2024, 12, 0}));
}

TEST(Bars, NiceCeiling)
{
    const std::pair<int64_t, int64_t> cases[] = {{0, 1},      {1, 1},        {3, 5},     {7, 10},
                                                 {10, 10},    {11, 20},      {199, 200}, {201, 500},
                                                 {501, 1000}, {12345, 20000}};
    for (const auto& [value, ceiling] : cases)
        EXPECT_EQ(NiceCeiling(value), ceiling) << value;
}

// The middle of the axis is labelled only with its true value: an empty chart (top 1) or a top of 5
// has no whole number there.
TEST(Bars, HalfMark)
{
    const std::pair<int64_t, std::optional<int64_t>> cases[] = {
        {1, std::nullopt}, {2, 1}, {5, std::nullopt}, {10, 5}, {50, 25}, {0, std::nullopt}};
    for (const auto& [top, half] : cases)
        EXPECT_EQ(HalfMark(top), half) << top;
}

TEST(Bars, BarsStandOnTheAxisInTheirSlots)
{
    const BarGeometry g{QRect(0, 0, 120, 100), 12};
    struct Case {
        int index;
        int64_t value, top;
        QRect bar;
    };
    const Case cases[] = {
        {0, 50, 100, QRect(1, 50, 8, 50)},
        {11, 100, 100, QRect(111, 0, 8, 100)},
        {3, 1, 1000, QRect(31, 99, 8, 1)},   // a written month never vanishes
        {3, 0, 1000, QRect(31, 100, 8, 0)},  // an empty one has no height
        {5, 500, 100, QRect(51, 0, 8, 100)}, // clipped at the top
        {12, 5, 100, QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.BarRect(c.index, c.value, c.top), c.bar) << c.index << " " << c.value;
    const std::pair<int, int> hits[] = {{0, 0}, {9, 0}, {10, 1}, {119, 11}, {120, -1}, {-1, -1}};
    for (const auto& [x, index] : hits)
        EXPECT_EQ(g.IndexAt(x), index) << x;
}
} // namespace
