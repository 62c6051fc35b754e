// The diary across the years plugged into the main frame: the commands of "この日の日記" (F7) and
// "日記の統計", their windows (made on first use), the window at the first start of a day, and the
// news of changes they follow. The news comes from watching the frame's sidebar calls: every save,
// delete, merge, import and migration tells the sidebar, and so tells these windows too.
#pragma once

#include "app/FrameHooks.h"
#include "holiday/CCheckHoliday.h"

#include <memory>

class CMainFrame;
class CMarluneApp;
class COnThisDayWnd;
class CStatsWnd;

class CHistoryBridge
{
public:
    CHistoryBridge(CMarluneApp& app, CMainFrame& frame, ISidebar& sidebar);
    ~CHistoryBridge();

    // The list for the month and day of `date` (null: the active entry's, else today's).
    void ShowOnThisDay(const DiaryDate& date = {});
    void ShowStatistics();
    // ONTHISDAY/OPEN_AT_START: at the first start of a day on which earlier years hold entries.
    // True when the window was shown.
    bool ShowAtStart();

    COnThisDayWnd* OnThisDayWindow() const { return m_onThisDay.get(); }
    CStatsWnd* StatisticsWindow() const { return m_stats.get(); }

    // What the watch reports.
    void DataChanged();
    void ActiveDateChanged();

private:
    class CSidebarWatch;

    DiaryDate CurrentDate() const;

    CMarluneApp& m_app;
    CMainFrame& m_frame;
    ISidebar& m_sidebar;
    CCheckHoliday m_holidays;
    std::unique_ptr<CSidebarWatch> m_watch;
    // Children of the frame; deleted here, before the frame.
    std::unique_ptr<COnThisDayWnd> m_onThisDay;
    std::unique_ptr<CStatsWnd> m_stats;
};
