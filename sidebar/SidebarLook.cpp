/*
 * Turns 96-dpi lengths into screen pixels and holds the fixed tables of colours, weekday names and
 * year-menu commands. Metrics runs its lengths through Scale once, at construction. Out-of-range
 * lookups get a fallback value or -1.
 */
#include "sidebar/SidebarLook.h"

#include <QString>

namespace sidebar
{

int Scale(int length96, int dotsPerInch)
{
    // At 120 dpi a length of 29 gives 120 * 100 * 29 / 96 = 3625, then 36.
    return int(int64_t(dotsPerInch) * 100 * length96 / 96) / 100;
}

// dpi must stay declared before the lengths: members are set in declaration order and S() reads
// it.
Metrics::Metrics(int dotsPerInch)
    : dpi(dotsPerInch), rowHeight(S(29)), stripWidth(S(15)), dayColumn(S(23)), topBand(S(30)),
      calendarRow(S(18)), narrowWidth(S(65)), wideWidth(S(264)), maxWidth(S(837))
{
}

ColourScheme SchemeFor(int styleColor)
{
    switch (styleColor) {
    case 0:
        return {QColor(255, 255, 230), 120};
    case 2:
        return {QColor(215, 215, 215), 80};
    case 3:
        return {QColor(245, 245, 245), 130};
    // Takes 1 and unknown values alike.
    default:
        return {QColor(235, 245, 255), 130};
    }
}

DateStyle StyleAt(int index)
{
    static const DateStyle kStyles[kStyleCount] = {
        {QColor(255, 255, 255), QColor(0, 0, 0)},       {QColor(255, 255, 128), QColor(0, 0, 0)},
        {QColor(128, 255, 255), QColor(0, 0, 0)},       {QColor(128, 255, 128), QColor(0, 0, 0)},
        {QColor(255, 128, 128), QColor(0, 0, 0)},       {QColor(168, 168, 255), QColor(0, 0, 0)},
        {QColor(191, 144, 0), QColor(255, 255, 255)},   {QColor(31, 78, 121), QColor(255, 255, 255)},
        {QColor(56, 87, 35), QColor(255, 255, 255)},    {QColor(192, 0, 0), QColor(255, 255, 255)},
        {QColor(118, 118, 118), QColor(255, 255, 255)},
    };
    return kStyles[index < 0 || index >= kStyleCount ? 0 : index];
}

QString WeekdayName(int sundayFirstIndex)
{
    static const char16_t kNames[] = u"日月火水木金土";
    // Wraps negative indexes too: -1 becomes 6, Saturday.
    return QString(QChar(kNames[((sundayFirstIndex % 7) + 7) % 7]));
}

namespace cmd
{
const std::array<int, 35>& YearItems()
{
    // Order matters: an item's position is its year's offset from the menu's first year.
    static const std::array<int, 35> kItems = [] {
        std::array<int, 35> items{};
        int i = 0;
        for (int id = 32921; id <= 32931; ++id)
            items[size_t(i++)] = id;
        items[size_t(i++)] = 32968;
        for (int id = 32970; id <= 32977; ++id)
            items[size_t(i++)] = id;
        for (int id = 33034; id <= 33048; ++id)
            items[size_t(i++)] = id;
        return items;
    }();
    return kItems;
}

int YearItemIndex(int command)
{
    // The ids have gaps, so the position is searched for: 32968 gives 11, 32970 gives 12.
    const auto& items = YearItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == command)
            return int(i);
    return -1;
}
} // namespace cmd

QStringList MonthLabelCells(int month)
{
    return {QString::number(month), QStringLiteral("月")};
}

} // namespace sidebar
