/*
 * Keeps the list of open tabs and turns dates into captions and measured text into tab widths. Add
 * leaves a tab with an empty caption and width 0, so Recompute has to run before either is used.
 * Remove and Move also adjust the current index.
 */
#include "app/TabList.h"

#include "app/Dpi.h"

#include <QDate>
#include <algorithm>

QString WeekdayName(const DiaryDate& date)
{
    const QDate d(date.year, date.month, date.day);
    if (!d.isValid())
        return QString();
    static const char16_t kNames[] = u"日月火水木金土";
    // Qt counts Monday as 1 and Sunday as 7, so 7 % 7 = 0 picks the first character, Sunday.
    return QString(QChar(kNames[d.dayOfWeek() % 7]));
}

QString MakeTabCaption(const DiaryDate& date, bool withWeekday)
{
    const QString year = QStringLiteral("%1年").arg(date.year, 4, 10, QLatin1Char('0'));
    // A zero month or day marks a year or month entry: 2024/5/0 gives "2024年05月".
    if (date.month == 0)
        return year;
    const QString month = year + QStringLiteral("%1月").arg(date.month, 2, 10, QLatin1Char('0'));
    if (date.day == 0)
        return month;
    QString day = month + QStringLiteral("%1日").arg(date.day, 2, 10, QLatin1Char('0'));
    if (withWeekday)
        day += QLatin1Char('(') + WeekdayName(date) + QLatin1Char(')');
    return day;
}

int TabWidth(int textWidth)
{
    // The limits apply before the last 14 is added. With ScaleByDpi leaving numbers unchanged, a
    // text of 100 gives 118 + 14 = 132, and one of 300 gives 192 + 14 = 206.
    const int w = std::clamp(ScaleByDpi(8) + ScaleByDpi(10) + textWidth, ScaleByDpi(24), ScaleByDpi(192));
    return w + ScaleByDpi(14);
}

int CTabList::IndexOf(const DiaryDate& date) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_tabs[size_t(i)].date == date)
            return i;
    return -1;
}

bool CTabList::Add(const DiaryDate& date, bool pinned)
{
    if (Count() >= kMaxTabs)
        return false;
    m_tabs.push_back({date, QString(), 0, pinned});
    m_current = Count() - 1;
    return true;
}

void CTabList::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_tabs.erase(m_tabs.begin() + index);
    // Removing the last remaining tab gives -1, no current tab.
    if (m_current >= Count())
        m_current = Count() - 1;
    m_firstVisible = std::clamp(m_firstVisible, 0, std::max(0, Count() - 1));
}

void CTabList::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    const TabInfo moved = m_tabs[size_t(from)];
    m_tabs.erase(m_tabs.begin() + from);
    m_tabs.insert(m_tabs.begin() + to, moved);
    // Moving 1 to 3 turns current 2 into 1; moving 3 to 1 turns it into 3.
    if (m_current == from)
        m_current = to;
    else if (from < m_current && m_current <= to)
        --m_current;
    else if (to <= m_current && m_current < from)
        ++m_current;
}

void CTabList::Recompute(bool withWeekday, const std::function<int(const QString&)>& measure)
{
    for (TabInfo& tab : m_tabs) {
        tab.caption = MakeTabCaption(tab.date, withWeekday).left(64);
        tab.width = TabWidth(measure(tab.caption));
    }
}
