// The sidebar: the band with the today/yesterday buttons, the month calendar and the day list of
// the shown year. It owns the shown year, the calendar month, the width, the side, the list
// filters and the calendar switch, and the row model both the list and the calendar paint from.
// The frame puts it into its dock and reaches it through the operations below.
#pragma once

#include "sidebar/SidebarCommands.h"
#include "sidebar/SidebarContext.h"

#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <functional>

class QMenu;
class QPushButton;
class QScrollBar;
class CDayWnd;
class CCalenderCtl;
class CScrollBtn;

class CDayBar : public QWidget, public ISidebarContext, private ISidebarActions
{
    Q_OBJECT
public:
    explicit CDayBar(ISidebarHost& host, QWidget* parent = nullptr);
    ~CDayBar() override;

    // ---- what the frame calls ----
    // Commands of the menus, accelerators and buttons; false when the sidebar does not handle it.
    bool HandleCommand(int command) override;
    // Rebuilds the rows of the shown year and keeps the view at the same date.
    void Rebuild();
    // Timer 1.
    void SetBlinkPhase(bool on);
    // The logical today moved on.
    void TodayChanged();
    // The display settings changed: colours, filters of the text and thumbnails, the side.
    void ReloadSettings();
    void MoveToDate(int year, int month, int day) override;
    // The active entry changed: the list and the calendar repaint their active-date frames.
    void ActiveEntryChanged();
    void ShowMonth(int month) override;
    // After an entry was saved or deleted (a note when day or month is 0). Another year: nothing.
    void RefreshDay(const DiaryDate& date, const QString& title, const QString& text,
                    const EntryColours& colours);
    void SetAttachmentFlags(const DiaryDate& date, CDayRows::AttachmentFlag flag, bool value);

    int ShownYear() const override { return m_year; }
    int CalendarMonth() const override { return m_calendarMonth; }
    bool EntriesOnly() const { return m_settings.entriesOnly; }
    bool PicturesOnly() const { return m_settings.picturesOnly; }
    // Drives the text of the F4 item (string 259 while wide, 258 otherwise).
    bool IsWide() const { return m_settings.width >= m_metrics.wideWidth; }
    bool CalendarShown() const;
    const SidebarSettings& CurrentSettings() const override { return m_settings; }
    void SetSidebarWidth(int width);

    // ---- for the day list and the calendar ----
    ISidebarHost& Host() override { return m_host; }
    const CDayRows& Rows() const override { return m_rows; }
    const sidebar::Metrics& Metrics() const override { return m_metrics; }
    const QFont& ListFont() const override { return m_listFont; }
    bool BlinkPhase() const { return m_blink; }
    bool IsToday(int month, int day) const override;
    bool IsActive(int month, int day) const override;
    bool IsWritable() override;
    CDayWnd* DayList() const { return m_list; }
    CCalenderCtl* Calendar() const { return m_calendar; }

    void SetShownYear(int year) override;
    void SetCalendarMonth(int month) override;
    void SetContext(const DiaryDate& date, int attachmentNumber = 0) override;
    const DiaryDate& Context() const { return m_context; }
    // Tests replace `menuRunner` to choose an item of a popup.
    void PopupMenu(QMenu& menu, const QPoint& globalPos) override;
    std::function<int(QMenu&, const QPoint&)> menuRunner;
    // Dialog 290; tests replace it.
    std::function<bool(int* year, int* month)> askYearMonth;

    void ApplyStyle(const DiaryDate& date, int styleIndex) override;
    void ChooseColours(const DiaryDate& date) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Layout();
    void SettingsTouched();
    // ---- the bar's side of the command table ----
    void StepYear(int delta) override;
    void StepCalendarMonth(int delta) override;
    void ScrollListByMonths(int months) override;
    void ToggleWidth() override;
    void ToggleCalendar() override;
    void ToggleFilter(bool pictures) override;
    bool AskYearMonth(int* year, int* month) override { return askYearMonth(year, month); }
    void StickyCommand(const DiaryDate& date, bool create, int existsMessage) override;
    void CopyLink(const QString& dateText) override;
    bool NearInnerEdge(int x) const;
    void OnScrollAction(int action);
    void UpdateScrollBar();

    ISidebarHost& m_host;
    SidebarSettings m_settings;
    sidebar::Metrics m_metrics;
    QFont m_listFont;
    CDayRows m_rows;
    int m_year;
    int m_calendarMonth;
    bool m_blink = false;
    DiaryDate m_context;
    int m_contextAttachment = 0;
    bool m_building = true;
    bool m_resizing = false;
    int m_resizeStartWidth = 0;
    int m_resizeStartX = 0;
    bool m_moving = false;
    QPixmap m_background;

    QPushButton* m_today = nullptr;
    QPushButton* m_yesterday = nullptr;
    CScrollBtn* m_monthUp = nullptr;
    CScrollBtn* m_monthDown = nullptr;
    CDayWnd* m_list = nullptr;
    QScrollBar* m_scroll = nullptr;
    CCalenderCtl* m_calendar = nullptr;
};
