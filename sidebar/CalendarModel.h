// The arithmetic of the month calendar, apart from its painting: the grid of a month, the column
// widths, stepping by months across years and the base year of the year menu.
#pragma once

#include <array>

namespace calendar
{
constexpr int kMinYear = 1900;
constexpr int kMaxYear = 9999;

struct YearMonth {
    int year = 0;
    int month = 0;
    bool operator==(const YearMonth&) const = default;
};

// One month as a 7 x 6 grid, Sunday in column 0.
struct MonthGrid {
    MonthGrid(int year, int month);
    int year, month;
    int firstColumn; // weekday of the 1st
    int days;
    int ColumnOf(int day) const { return (firstColumn + day - 1) % 7; }
    int WeekOf(int day) const { return (firstColumn + day - 1) / 7; }
    // The day in a cell, or 0 for a cell outside the month.
    int DayAt(int column, int week) const;
};

// The seven column widths for a client width: each column takes its share of what the columns to
// its left left over, so the rounding pixels go to the right-hand columns.
std::array<int, 7> ColumnWidths(int clientWidth);
// Left edge of each column (the grid starts at x = 1).
std::array<int, 7> ColumnLefts(int clientWidth);

// The month `delta` months away; the year stays within 1900..9999 (a step past either end stays).
YearMonth StepMonth(YearMonth from, int delta);

// The first year of the 35 year items for the shown year, and the year of item k (0-based).
int YearMenuBase(int shownYear);
int YearOfItem(int base, int index);
} // namespace calendar
