/*
 * Puts a forwarding sidebar between the frame and the real one, so that calls made for the sidebar
 * also refresh the on-this-day and statistics windows. Data changes reach both windows, date
 * changes only the first. Both are created on demand, and news that arrives before then is
 * dropped. The real sidebar must outlive the bridge, which hands it back to the frame at the end.
 */
#include "app/HistoryBridge.h"

#include "app/CMainFrame.h"
#include "app/CMarluneApp.h"
#include "app/COnThisDayWnd.h"
#include "app/CStatsWnd.h"
#include "app/Clock.h"
#include "res/CommandIds.h"
#include "stats/COnThisDay.h"

// Passes every call on to the real sidebar and reports the ones that mean the data or the active
// date changed.
class CHistoryBridge::CSidebarWatch : public ISidebar
{
public:
    CSidebarWatch(ISidebar& inner, CHistoryBridge& owner) : m_inner(inner), m_owner(owner) {}
    QWidget* Widget() override { return m_inner.Widget(); }
    void Rebuild() override
    {
        // The real sidebar goes first, here and in the other watched calls, so the windows refresh
        // after it is up to date.
        m_inner.Rebuild();
        m_owner.DataChanged();
    }
    bool HandleCommand(int id) override { return m_inner.HandleCommand(id); }
    void SetBlinkPhase(bool phase) override { m_inner.SetBlinkPhase(phase); }
    void TodayChanged() override
    {
        m_inner.TodayChanged();
        // With no entry open the current date is the logical today, so a new day can move the
        // window's date as well.
        m_owner.ActiveDateChanged();
    }
    bool ExistOnly() const override { return m_inner.ExistOnly(); }
    bool PicturesOnly() const override { return m_inner.PicturesOnly(); }
    void FinishFirstDisplay() override { m_inner.FinishFirstDisplay(); }
    void DayChanged(const DiaryDate& date, const QString& title, const QString& body,
                    const EntryColours& colours) override
    {
        m_inner.DayChanged(date, title, body, colours);
        m_owner.DataChanged();
    }
    void ShowDate(const DiaryDate& date) override { m_inner.ShowDate(date); }
    void ActiveEntryChanged() override
    {
        m_inner.ActiveEntryChanged();
        m_owner.ActiveDateChanged();
    }
    void ReloadSettings() override { m_inner.ReloadSettings(); }

private:
    ISidebar& m_inner;
    CHistoryBridge& m_owner;
};

CHistoryBridge::CHistoryBridge(CMarluneApp& app, CMainFrame& frame, ISidebar& sidebar)
    : m_app(app), m_frame(frame), m_sidebar(sidebar)
{
    m_holidays.Load(CCheckHoliday::ProgramFolderPath()); // without the file: no holidays shown
    m_watch = std::make_unique<CSidebarWatch>(sidebar, *this);
    frame.SetSidebar(m_watch.get());
    frame.SetCommandHook(Cmd::OnThisDay, [this] { ShowOnThisDay(); });
    frame.SetCommandHook(Cmd::DiaryStats, [this] { ShowStatistics(); });
}

CHistoryBridge::~CHistoryBridge()
{
    // The windows go first, while the frame and the holiday table they were given still exist. The
    // frame must then let go of the watch, which is destroyed with the members after this body.
    m_onThisDay.reset();
    m_stats.reset();
    m_frame.SetSidebar(&m_sidebar);
}

DiaryDate CHistoryBridge::CurrentDate() const
{
    const DiaryDate active = m_frame.Diaries().ActiveDate();
    // A date with month or day 0 is a note and has no place in a year, so today is used instead.
    if (active.year != 0 && active.month != 0 && active.day != 0)
        return active;
    return ToDiaryDate(m_app.GetLogicalToday());
}

void CHistoryBridge::ShowOnThisDay(const DiaryDate& date)
{
    if (!m_onThisDay)
        m_onThisDay = std::make_unique<COnThisDayWnd>(m_app, m_frame, m_holidays);
    m_onThisDay->ShowFor(date.year != 0 && date.day != 0 ? date : CurrentDate());
}

void CHistoryBridge::ShowStatistics()
{
    if (!m_stats)
        m_stats = std::make_unique<CStatsWnd>(m_app, m_frame, m_holidays);
    m_stats->ShowWindow();
}

bool CHistoryBridge::ShowAtStart()
{
    CAppSettings& s = m_app.Settings();
    const QDate today = m_app.GetLogicalToday();
    // The day as one number for comparing and storing: 5 March 2024 gives 20240305.
    const int key = today.year() * 10000 + today.month() * 100 + today.day();
    if (!s.onThisDayAtStart || s.onThisDayLastShown == key || !m_app.Store().IsOpen())
        return false;
    COnThisDay::Options options;
    options.feb28InOtherYears = s.onThisDayFeb28 != 0;
    const DiaryDate date = ToDiaryDate(today);
    bool earlier = false;
    // Items of the current year have yearsAgo 0 and do not count; one item from an earlier year is
    // enough.
    for (const OnThisDayItem& item : COnThisDay::List(m_app.Store(), date, nullptr, options))
        earlier = earlier || item.yearsAgo > 0;
    // Leaves the stored day unchanged, so a later start on the same day looks again.
    if (!earlier)
        return false;
    s.onThisDayLastShown = key;
    ShowOnThisDay(date);
    return true;
}

void CHistoryBridge::DataChanged()
{
    if (m_onThisDay)
        m_onThisDay->DataChanged();
    if (m_stats)
        m_stats->DataChanged();
}

void CHistoryBridge::ActiveDateChanged()
{
    // The date is worked out anew rather than passed in, so closing the last entry falls back to
    // today.
    if (m_onThisDay)
        m_onThisDay->FollowDate(CurrentDate());
}
