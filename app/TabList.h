// The tabs of the open entries: which date each shows, its caption, width and pin. The tab band of
// the diary windows draws and edits this list; the frame keeps it.
#pragma once

#include "store/StoreTypes.h"

#include <QString>
#include <functional>
#include <vector>

struct TabInfo {
    DiaryDate date;
    QString caption;
    int width = 0;
    bool pinned = false;
};

// "%04d年", "%04d年%02d月" or "%04d年%02d月%02d日", the last with "(曜)" when asked for.
QString MakeTabCaption(const DiaryDate& date, bool withWeekday);
// One-character weekday name, Sunday first; empty for an impossible date.
QString WeekdayName(const DiaryDate& date);
// The width of a tab whose caption is `textWidth` pixels wide.
int TabWidth(int textWidth);

class CTabList
{
public:
    static constexpr int kMaxTabs = 100;

    int Count() const { return int(m_tabs.size()); }
    int Current() const { return m_current; }
    void SetCurrent(int index) { m_current = index; }
    int FirstVisible() const { return m_firstVisible; }
    void SetFirstVisible(int index) { m_firstVisible = index; }
    const TabInfo& At(int index) const { return m_tabs.at(size_t(index)); }
    TabInfo& At(int index) { return m_tabs.at(size_t(index)); }
    int IndexOf(const DiaryDate& date) const;
    // Appends a tab and makes it current; false when the list is full.
    bool Add(const DiaryDate& date, bool pinned);
    void Remove(int index);
    // Moves the tab at `from` to `to`, shifting the ones between; the current tab moves with it.
    void Move(int from, int to);
    // Sets every caption and width; `measure` gives a caption's width in pixels.
    void Recompute(bool withWeekday, const std::function<int(const QString&)>& measure);

private:
    std::vector<TabInfo> m_tabs;
    int m_current = -1;
    int m_firstVisible = 0;
};
