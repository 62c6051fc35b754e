// Where the statistics window's pictures put things, apart from any widget so it can be tested with
// tables: the heat map of a year (one cell a day, weeks as columns, Monday on top) and the bar chart
// of characters per month.
#pragma once

#include "stats/CDiaryStatistics.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace charts
{
struct HeatMapGeometry {
    int cell = 13;   // a day's square
    int gap = 2;     // between squares
    int left = 30;   // room for the weekday names
    int top = 18;    // room for the month names
    int margin = 6;  // right and bottom
    int legend = 18; // the row of the shades' legend under the cells

    // Week columns the year spans: 53, or 54 when a leap year starts on a Sunday.
    static int Columns(int year);
    // The column of `date` in its year: the week counted from the week of 1 January.
    static int Column(const QDate& date);
    QRect CellRect(const QDate& date) const;
    // The day under `point` in `year`; invalid between cells or outside the year.
    QDate DateAt(int year, const QPoint& point) const;
    // The left edge of the first column holding a day of `month`.
    int MonthX(int year, int month) const;
    QSize Size(int year) const;
};

// Five shades: 0 for a day without writing, 1-4 by the day's length among the year's written days
// (quartiles), so a year of short entries still shows its longer days.
class ShadeScale
{
public:
    static ShadeScale Of(const std::vector<DayLength>& days);
    int Level(int64_t chars) const;
    const std::array<int64_t, 3>& Bounds() const { return m_bounds; }

private:
    std::array<int64_t, 3> m_bounds{}; // upper bounds of levels 1, 2 and 3
};

struct MonthTotal {
    int year = 0;
    int month = 0;
    int64_t chars = 0;
    bool operator==(const MonthTotal&) const = default;
};
// Characters per month from January of the first written year to December of the last, empty
// months included; empty when no day was written.
std::vector<MonthTotal> MonthlyCharacters(const std::vector<DayLength>& days);

// The smallest 1, 2 or 5 × 10^n at or above `value` (at least 1): the top of the value axis.
int64_t NiceCeiling(int64_t value);
// The value labelled at half the axis's height: only where it is a whole number (not for 1 or 5).
std::optional<int64_t> HalfMark(int64_t top);

struct BarGeometry {
    QRect plot; // the area of the bars; the axis labels go outside it
    int count = 0;

    // Bar `index` for `value` on an axis up to `top`: equal slots, a bar filling most of its slot,
    // at least one pixel wide; a value above 0 is at least one pixel high.
    QRect BarRect(int index, int64_t value, int64_t top) const;
    // The slot under `x`, or -1.
    int IndexAt(int x) const;
};
} // namespace charts
