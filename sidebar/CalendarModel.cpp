/*
 * Works out the cells, column positions and year stepping of a month calendar from plain numbers,
 * without drawing anything. DayAt is the inverse of ColumnOf and WeekOf, and ColumnLefts sums
 * ColumnWidths so that neighbouring columns touch.
 */
#include "sidebar/CalendarModel.h"

#include "sidebar/DayRows.h"

#include <QDate>
#include <algorithm>

namespace calendar
{

MonthGrid::MonthGrid(int y, int m)
    : year(y), month(m), firstColumn(QDate(y, m, 1).dayOfWeek() % 7), days(DiaryDate::DaysInMonth(y, m))
{
}

int MonthGrid::DayAt(int column, int week) const
{
    const int day = week * 7 + column - firstColumn + 1;
    return day >= 1 && day <= days ? day : 0;
}

std::array<int, 7> ColumnWidths(int clientWidth)
{
    std::array<int, 7> widths{};
    // One pixel stays free on each side: width 102 leaves 100, shared as 14, 14, 14, 14, 14, 15,
    // 15.
    int remaining = clientWidth - 2;
    for (int k = 0; k < 7; ++k) {
        widths[size_t(k)] = remaining / (7 - k);
        remaining -= widths[size_t(k)];
    }
    return widths;
}

std::array<int, 7> ColumnLefts(int clientWidth)
{
    const auto widths = ColumnWidths(clientWidth);
    std::array<int, 7> lefts{};
    int x = 1;
    for (int k = 0; k < 7; ++k) {
        lefts[size_t(k)] = x;
        x += widths[size_t(k)];
    }
    return lefts;
}

YearMonth StepMonth(YearMonth from, int delta)
{
    // Counting in months carries over the year end: December 2023 plus 1 is 24288, hence year
    // 2024, month 1.
    const int index = from.year * 12 + (from.month - 1) + delta;
    const YearMonth to{index / 12, index % 12 + 1};
    if (to.year < kMinYear || to.year > kMaxYear)
        return from;
    return to;
}

int YearMenuBase(int shownYear)
{
    int base = std::max(shownYear - 15, kMinYear);
    if (base + 19 > kMaxYear)
        base = kMaxYear - 19;
    return base;
}

int YearOfItem(int base, int index)
{
    return std::min(base + index, kMaxYear);
}

} // namespace calendar
