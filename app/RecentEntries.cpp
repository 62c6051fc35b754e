/*
 * Keeps the recent titles in fixed slots, oldest first with empty ones at the end, and reads dates
 * back out of them.
 */
#include "app/RecentEntries.h"

#include <algorithm>

void CRecentEntries::Add(const QString& title)
{
    // A known title moves to the newest place: adding A to A, B, C gives B, C, A. When all slots
    // are full, the oldest drops out.
    auto it = std::find(m_slots.begin(), m_slots.end(), title);
    if (it != m_slots.end()) {
        std::move(it + 1, m_slots.end(), it);
        m_slots.back().clear();
    }
    auto empty = std::find_if(m_slots.begin(), m_slots.end(), [](const QString& s) { return s.isEmpty(); });
    if (empty == m_slots.end()) {
        std::move(m_slots.begin() + 1, m_slots.end(), m_slots.begin());
        empty = m_slots.end() - 1;
    }
    *empty = title;
}

std::vector<std::pair<int, QString>> CRecentEntries::MenuItems() const
{
    std::vector<std::pair<int, QString>> items;
    for (int i = kSlots - 1; i >= 0; --i)
        if (!m_slots[size_t(i)].isEmpty())
            items.emplace_back(i, m_slots[size_t(i)]);
    return items;
}

DiaryDate ParseRecentTitle(const QString& title)
{
    // Parts that are missing or not numeric stay 0, so 2024年03月 gives day 0.
    DiaryDate date;
    date.year = title.left(4).toInt();
    if (title.size() > 7 && title.at(7) == QChar(u'月')) {
        date.month = title.mid(5, 2).toInt();
        if (title.size() > 10 && title.at(10) == QChar(u'日'))
            date.day = title.mid(8, 2).toInt();
    }
    return date;
}
