/*
 * Converts dates and character counts into pixel positions for the two charts, and points back
 * into dates and bar numbers. CellRect and DateAt are inverses that share the step of cell plus
 * gap and the Monday-first week count, so they must change together. MonthlyCharacters totals the
 * day lengths that ShadeScale sorts into shades.
 */
#include "stats/ChartGeometry.h"

#include <algorithm>

namespace charts
{
int HeatMapGeometry::Columns(int year)
{
    return Column(QDate(year, 12, 31)) + 1;
}

int HeatMapGeometry::Column(const QDate& date)
{
    const int offset = QDate(date.year(), 1, 1).dayOfWeek() - 1; // Monday 0
    // In 2023, 1 January is a Sunday, so the offset is 6: that day gets (0 + 6) / 7 = 0 and Monday
    // the 2nd gets (1 + 6) / 7 = 1.
    return (date.dayOfYear() - 1 + offset) / 7;
}

QRect HeatMapGeometry::CellRect(const QDate& date) const
{
    const int step = cell + gap;
    return QRect(left + Column(date) * step, top + (date.dayOfWeek() - 1) * step, cell, cell);
}

QDate HeatMapGeometry::DateAt(int year, const QPoint& p) const
{
    const int step = cell + gap;
    // Tested before the division, which rounds towards zero and would put a point just left of the
    // cells in column 0.
    if (p.x() < left || p.y() < top)
        return QDate();
    const int column = (p.x() - left) / step, row = (p.y() - top) / step;
    if ((p.x() - left) % step >= cell || (p.y() - top) % step >= cell || row > 6)
        return QDate();
    const QDate first(year, 1, 1);
    // Undoes Column: in 2023, column 1 and row 0 give 7 + 0 - 6 = 1, which is 2 January.
    const int dayIndex = column * 7 + row - (first.dayOfWeek() - 1);
    const QDate d = first.addDays(dayIndex);
    return d.year() == year && dayIndex >= 0 ? d : QDate();
}

int HeatMapGeometry::MonthX(int year, int month) const
{
    return left + Column(QDate(year, month, 1)) * (cell + gap);
}

QSize HeatMapGeometry::Size(int year) const
{
    const int step = cell + gap;
    return QSize(left + Columns(year) * step - gap + margin, top + 7 * step - gap + legend + margin);
}

ShadeScale ShadeScale::Of(const std::vector<DayLength>& days)
{
    std::vector<int64_t> lengths;
    for (const DayLength& d : days)
        if (d.chars > 0)
            lengths.push_back(d.chars);
    ShadeScale s;
    if (lengths.empty())
        return s;
    std::sort(lengths.begin(), lengths.end());
    // Eight lengths 10, 20 ... 80 take indexes 1, 3 and 5, so the bounds are 20, 40 and 60. A
    // single length fills all three bounds and gets level 1.
    for (size_t k = 0; k < 3; ++k)
        s.m_bounds[k] = lengths[(lengths.size() - 1) * (k + 1) / 4];
    return s;
}

int ShadeScale::Level(int64_t chars) const
{
    if (chars <= 0)
        return 0;
    for (int k = 0; k < 3; ++k)
        if (chars <= m_bounds[size_t(k)])
            return k + 1;
    return 4;
}

std::vector<MonthTotal> MonthlyCharacters(const std::vector<DayLength>& days)
{
    std::vector<MonthTotal> out;
    if (days.empty())
        return out;
    const auto [lo, hi] = std::minmax_element(
        days.begin(), days.end(), [](const auto& a, const auto& b) { return a.date.year < b.date.year; });
    const int first = lo->date.year, last = hi->date.year;
    for (int y = first; y <= last; ++y)
        for (int m = 1; m <= 12; ++m)
            out.push_back({y, m, 0});
    for (const DayLength& d : days)
        out[size_t((d.date.year - first) * 12 + d.date.month - 1)].chars += d.chars;
    return out;
}

int64_t NiceCeiling(int64_t value)
{
    int64_t scale = 1;
    while (true) {
        // Tried in rising order, so the first hit is the smallest: 230 passes over 100 and 200 and
        // stops at 500.
        for (int64_t m : {1, 2, 5})
            if (m * scale >= value)
                return m * scale;
        scale *= 10;
    }
}

std::optional<int64_t> HalfMark(int64_t top)
{
    if (top <= 0 || top % 2 != 0)
        return std::nullopt;
    return top / 2;
}

QRect BarGeometry::BarRect(int index, int64_t value, int64_t top) const
{
    if (count <= 0 || index < 0 || index >= count)
        return QRect();
    const double slot = double(plot.width()) / count;
    // Both edges come from the same formula, so neighbouring slots meet and rounding does not add
    // up across the plot.
    const int x0 = plot.left() + int(index * slot);
    const int x1 = plot.left() + int((index + 1) * slot);
    const int width = std::max(1, (x1 - x0) * 4 / 5);
    int height = top > 0 ? int(double(std::clamp<int64_t>(value, 0, top)) * plot.height() / double(top)) : 0;
    if (value > 0)
        height = std::max(height, 1);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to stand the bar on the
    // lower edge.
    return QRect(x0 + (x1 - x0 - width) / 2, plot.bottom() + 1 - height, width, height);
}

int BarGeometry::IndexAt(int x) const
{
    if (count <= 0 || x < plot.left() || x > plot.right())
        return -1;
    return std::min(count - 1, int(double(x - plot.left()) * count / plot.width()));
}
} // namespace charts
