/*
 * Holds the sidebar's state and joins its parts: the day list, the month calendar, the scroll bar
 * and the buttons. Buttons and menus send command numbers to HandleCommand(), which passes them on
 * together with the shown year, the calendar month and the context date; the methods here then
 * change that state. Most changes of content go through Rebuild(), which reads the year's rows
 * again and keeps the list near the same date. The list owns the scroll position and the bar only
 * mirrors it. Changed settings are reported to the host, which also supplies the store, the
 * logical date and the dialogs.
 */
#include "sidebar/CDayBar.h"

#include "res/MarluneStrings.h"
#include "sidebar/CCalenderCtl.h"
#include "sidebar/CDayWnd.h"
#include "sidebar/CScrollBtn.h"
#include "sidebar/CSpecifyYearMonthDlg.h"
#include "sidebar/CalendarModel.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

using namespace sidebar;

namespace
{
// Runs a change under a wait cursor, as the rebuilds that read a whole year do.
template <typename Fn> void WithWaitCursor(Fn&& fn)
{
    // Qt keeps override cursors on a stack, so each one set has to be restored exactly once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    fn();
    QGuiApplication::restoreOverrideCursor();
}
} // namespace

// m_metrics is built from m_settings, so the class must declare m_settings before it.
CDayBar::CDayBar(ISidebarHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_settings(host.Settings()), m_metrics(m_settings.dotsPerInch),
      m_listFont(QStringLiteral("Meiryo")), m_year(host.LogicalToday().year()),
      m_calendarMonth(host.LogicalToday().month())
{
    setObjectName(QStringLiteral("CDayBar"));
    setMouseTracking(true);
    m_listFont.setPointSizeF(8.5);
    setFont(QFont(QStringLiteral("Meiryo"), 9));
    // The stored width may lie outside the limits that apply at this resolution.
    m_settings.width = std::clamp(m_settings.width, m_metrics.narrowWidth, m_metrics.maxWidth);
    setFixedWidth(m_settings.width);

    // exec() returns only after the menu has closed, so the reference to `chosen` stays valid. The
    // command number travels in the action's data, and 0 means that nothing was chosen.
    menuRunner = [](QMenu& menu, const QPoint& pos) {
        int chosen = 0;
        QObject::connect(&menu, &QMenu::triggered, &menu,
                         [&chosen](QAction* a) { chosen = a->data().toInt(); });
        menu.exec(pos);
        return chosen;
    };
    // The caller's values fill the dialog and are overwritten only when it is accepted.
    askYearMonth = [this](int* year, int* month) {
        CSpecifyYearMonthDlg dialog(*year, *month, this);
        dialog.showMessage = [this](int id) { m_host.ShowMessage(id); };
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *year = dialog.Year();
        *month = dialog.Month();
        return true;
    };

    m_today = new QPushButton(QStringLiteral("今日"), this);
    m_today->setObjectName(QStringLiteral("todayButton"));
    m_yesterday = new QPushButton(QStringLiteral("昨日"), this);
    m_yesterday->setObjectName(QStringLiteral("yesterdayButton"));
    for (QPushButton* b : {m_today, m_yesterday})
        b->setFocusPolicy(Qt::NoFocus);
    connect(m_today, &QPushButton::clicked, this, [this] { HandleCommand(cmd::OpenToday); });
    connect(m_yesterday, &QPushButton::clicked, this, [this] { HandleCommand(cmd::OpenYesterday); });
    m_monthUp = new CScrollBtn(true, this);
    m_monthUp->setObjectName(QStringLiteral("monthUpButton"));
    m_monthUp->setToolTip(QStringLiteral("一月戻す"));
    m_monthDown = new CScrollBtn(false, this);
    m_monthDown->setObjectName(QStringLiteral("monthDownButton"));
    m_monthDown->setToolTip(QStringLiteral("一月進める"));
    connect(m_monthUp, &QAbstractButton::clicked, this, [this] { HandleCommand(cmd::MonthUp); });
    connect(m_monthDown, &QAbstractButton::clicked, this, [this] { HandleCommand(cmd::MonthDown); });
    m_list = new CDayWnd(*this, this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("dayScrollBar"));
    connect(m_scroll, &QScrollBar::actionTriggered, this, &CDayBar::OnScrollAction);
    connect(m_list, &CDayWnd::ScrollChanged, this, &CDayBar::UpdateScrollBar);
    m_calendar = new CCalenderCtl(*this, this);

    // Layout() touches all the child widgets, so it has to wait until the last of them exists.
    Layout();
    m_rows.Rebuild(m_host.Store(), m_year,
                   {m_settings.entriesOnly, m_settings.picturesOnly, m_settings.textInSidebar});
    m_list->RowsRebuilt();
    // Up to here Rebuild() would leave the list's position alone; from now on it restores it.
    m_building = false;
}

CDayBar::~CDayBar()
{
    // The calendar switch is written back when the sidebar goes; the frame keeps the other keys.
    m_host.SidebarSettingsChanged(m_settings);
}

// ---- state ----

bool CDayBar::CalendarShown() const
{
    // A sidebar that is too narrow hides the calendar without clearing the switch, so widening it
    // brings the calendar back.
    return m_settings.calendarOn && m_settings.width >= m_metrics.S(168);
}

bool CDayBar::IsToday(int month, int day) const
{
    const QDate today = m_host.LogicalToday();
    return today.year() == m_rows.Year() && today.month() == month && today.day() == day;
}

bool CDayBar::IsActive(int month, int day) const
{
    const DiaryDate active = m_host.ActiveDate();
    // Year and month notes are entries with day 0, and they must not mark a day as active.
    return active.year == m_rows.Year() && active.month == month && active.day == day && day != 0;
}

bool CDayBar::IsWritable()
{
    return m_host.Store().IsOpen() && !m_host.Store().IsReadOnly();
}

void CDayBar::SettingsTouched()
{
    m_host.SidebarSettingsChanged(m_settings);
}

// An unchanged width ends here, so neither a layout nor a report to the host follows. A new one
// reaches Layout() through the resize event that setFixedWidth() causes.
void CDayBar::SetSidebarWidth(int width)
{
    width = std::clamp(width, m_metrics.narrowWidth, m_metrics.maxWidth);
    if (width == m_settings.width)
        return;
    m_settings.width = width;
    setFixedWidth(width);
    SettingsTouched();
}

// Must run before PopupMenu(), since the chosen command takes its date and attachment from here.
// The values stay until the next call.
void CDayBar::SetContext(const DiaryDate& date, int attachmentNumber)
{
    m_context = date;
    m_contextAttachment = attachmentNumber;
}

void CDayBar::PopupMenu(QMenu& menu, const QPoint& globalPos)
{
    if (const int command = menuRunner(menu, globalPos))
        HandleCommand(command);
}

void CDayBar::ReloadSettings()
{
    const SidebarSettings fresh = m_host.Settings();
    const bool sideChanged = fresh.dockedLeft != m_settings.dockedLeft;
    // The sidebar's own values stay as the sidebar has them; the display settings are taken over.
    m_settings.colourScheme = fresh.colourScheme;
    m_settings.textInSidebar = fresh.textInSidebar;
    m_settings.saturdayColour = fresh.saturdayColour;
    m_settings.showThumbnails = fresh.showThumbnails;
    m_settings.noInternalViewer = fresh.noInternalViewer;
    m_settings.defaultColours = fresh.defaultColours;
    m_settings.dockedLeft = fresh.dockedLeft;
    // An empty pixmap does not match the widget's size, so paintEvent() draws the background again
    // in the new scheme.
    m_background = QPixmap();
    if (sideChanged)
        Layout();
    Rebuild();
}

// ---- rebuilding and moving ----

void CDayBar::Rebuild()
{
    // Row numbers do not survive a rebuild, so the top row is remembered by its date. If 10 March
    // was on top and a filter leaves only 3 and 20 March, the row of 3 March comes to the top;
    // with no earlier row it is row 0. After a change of year the same month and day are looked up
    // in the new one.
    int month = 1, day = 1;
    const int top = m_list->TopRow();
    if (top < m_rows.Count()) {
        month = m_rows.Row(top).month;
        day = m_rows.Row(top).day;
    }
    m_rows.Rebuild(m_host.Store(), m_year,
                   {m_settings.entriesOnly, m_settings.picturesOnly, m_settings.textInSidebar});
    // The list has to learn of the new rows before a position among them can be set.
    m_list->RowsRebuilt();
    if (!m_building)
        m_list->SetTopRow(std::max(0, m_rows.LastRowOnOrBefore(month, day)));
    m_calendar->update();
    update();
}

void CDayBar::SetShownYear(int year)
{
    year = std::clamp(year, calendar::kMinYear, calendar::kMaxYear);
    // The rows are compared too, because m_year can already be right while they still hold another
    // year.
    if (year == m_year && m_rows.Year() == year)
        return;
    m_year = year;
    Rebuild();
}

void CDayBar::SetCalendarMonth(int month)
{
    m_calendarMonth = std::clamp(month, 1, 12);
    m_calendar->update();
}

void CDayBar::MoveToDate(int year, int month, int day)
{
    m_year = std::clamp(year, calendar::kMinYear, calendar::kMaxYear);
    Rebuild();
    SetCalendarMonth(month);
    // The fallback below would otherwise become row -1.
    if (m_rows.Count() == 0)
        return;
    // Past the last entry of the year the result equals the number of rows, and the last row is
    // taken instead. With target 40 and 20 visible rows, row 21 goes to the top and row 40 to the
    // bottom.
    int target = m_rows.FirstRowOnOrAfter(month, day);
    if (target >= m_rows.Count())
        target = m_rows.Count() - 1;
    // The target becomes the lowest row that is fully in view.
    m_list->ScrollTo((target - m_list->VisibleRows() + 1) * m_metrics.rowHeight, false);
    m_calendar->update();
}

void CDayBar::ShowMonth(int month)
{
    SetCalendarMonth(month);
    // Uses the limited m_calendarMonth, not the argument. A late month may not fill the view: if
    // it starts at row 335 and 330 is the largest top row, 330 is used.
    const int row = std::min(m_rows.FirstRowOfMonth(m_calendarMonth), m_list->LargestTopRow());
    m_list->SetTopRow(row);
}

void CDayBar::ActiveEntryChanged()
{
    m_list->update();
    m_calendar->update();
}

void CDayBar::RefreshDay(const DiaryDate& date, const QString& title, const QString& text,
                         const EntryColours& colours)
{
    // Only the shown year has rows, and another year is read in full when it is chosen.
    if (date.year != m_year)
        return;
    // False means that the rows could not take the change in place, so the year is read again.
    if (!m_rows.RefreshDay(date, title, text, colours))
        WithWaitCursor([this] { Rebuild(); });
    m_list->update();
    m_calendar->update();
}

void CDayBar::SetAttachmentFlags(const DiaryDate& date, CDayRows::AttachmentFlag flag, bool value)
{
    if (date.year != m_year)
        return;
    m_rows.SetAttachmentFlag(date, flag, value);
    // The thumbnails of the day come from the store, so the rows are read again.
    Rebuild();
}

// At the limits a step does nothing, unlike SetShownYear(), which moves to the nearest allowed
// year. The calendar month is kept.
void CDayBar::StepYear(int delta)
{
    const int year = m_year + delta;
    if (year < calendar::kMinYear || year > calendar::kMaxYear)
        return;
    m_year = year;
    Rebuild();
}

void CDayBar::StepCalendarMonth(int delta)
{
    const calendar::YearMonth to = calendar::StepMonth({m_year, m_calendarMonth}, delta);
    // A step from December to January also changes the year. The rows must be rebuilt before
    // ShowMonth(), which looks up the month's first row in them.
    if (to.year != m_year) {
        m_year = to.year;
        Rebuild();
    }
    ShowMonth(to.month);
}

void CDayBar::ToggleFilter(bool pictures)
{
    bool& flag = pictures ? m_settings.picturesOnly : m_settings.entriesOnly;
    flag = !flag;
    WithWaitCursor([this] { Rebuild(); });
    // After filtering, the same row number would belong to another day, so the selection is
    // dropped.
    m_list->SetSelectedRow(-1);
    SettingsTouched();
}

void CDayBar::ToggleCalendar()
{
    // Negates what is visible, not the stored switch: when the switch is on but the sidebar is too
    // narrow, it stays on.
    m_settings.calendarOn = !CalendarShown();
    // Layout, rebuild and scrolling each change the picture; with updates off only the final state
    // is painted.
    setUpdatesEnabled(false);
    Layout();
    Rebuild();
    const QDate today = m_host.LogicalToday();
    // Looks up today's month and day in the shown year, whichever year that is, and brings the row
    // to the lower end of the view.
    const int row = m_rows.FirstRowOnOrAfter(today.month(), today.day());
    m_list->ScrollTo((std::min(row, m_rows.Count() - 1) - m_list->VisibleRows() + 1) * m_metrics.rowHeight,
                     false);
    setUpdatesEnabled(true);
    update();
    SettingsTouched();
}

void CDayBar::SetBlinkPhase(bool on)
{
    m_blink = on;
    m_list->SetBlinkPhase(on);
    m_calendar->SetBlinkPhase(on);
}

void CDayBar::TodayChanged()
{
    m_list->update();
    m_calendar->update();
}

// ---- commands ----

void CDayBar::StickyCommand(const DiaryDate& date, bool create, int existsMessage)
{
    // Removing needs no check here, while creating is refused with a message when the day already
    // has a note.
    if (!create)
        m_host.RemoveStickyNote(date);
    else if (m_host.HasStickyNote(date))
        m_host.ShowMessage(existsMessage);
    else
        m_host.CreateStickyNote(date);
}

void CDayBar::CopyLink(const QString& dateText)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("【日記:%1】").arg(dateText));
}

void CDayBar::ApplyStyle(const DiaryDate& date, int styleIndex)
{
    const DateStyle style = StyleAt(styleIndex);
    EntryColours colours;
    colours.titleColour = ToColorRef(style.text);
    colours.backgroundSet = true;
    colours.backgroundColour = ToColorRef(style.background);
    colours.blink = 0;
    // Style 0 stores its colours but marks them as not set, so ChooseColours() later starts from
    // the defaults again.
    colours.coloursSet = styleIndex != 0;
    if (!m_host.Store().SetEntryColours(date, colours))
        return; // the store has said why
    // The host hears of the colours only after the store has accepted them, and the rows are read
    // last so that they show the stored state.
    m_host.EntryColoursChanged(date, colours);
    Rebuild();
}

void CDayBar::ChooseColours(const DiaryDate& date)
{
    EntryColours colours;
    // An entry that cannot be read or has no colours of its own starts with the defaults from the
    // settings.
    if (!m_host.Store().ReadEntryHead(date, nullptr, nullptr, &colours) || !colours.coloursSet)
        colours = m_settings.defaultColours;
    if (!m_host.ChooseColours(date, &colours))
        return;
    // The defaults may arrive with the flag off, and a confirmed choice has to count as the
    // entry's own.
    colours.coloursSet = true;
    if (!m_host.Store().SetEntryColours(date, colours))
        return;
    m_host.EntryColoursChanged(date, colours);
    Rebuild();
}

bool CDayBar::HandleCommand(int id)
{
    return RunSidebarCommand(id, {m_year, m_calendarMonth, m_context, m_contextAttachment}, *this, m_host);
}

void CDayBar::ScrollListByMonths(int months)
{
    // Adds to the target and not to the current offset, so two quick clicks during a running
    // scroll move 62 rows in all. A month counts as 31 rows whatever its length or the filter.
    m_list->ScrollTo(m_list->ScrollTarget() + months * 31 * m_metrics.rowHeight, true);
}

void CDayBar::ToggleWidth()
{
    SetSidebarWidth(IsWide() ? m_metrics.narrowWidth : m_metrics.wideWidth);
}

// ---- layout, scroll bar and painting ----

void CDayBar::Layout()
{
    const int W = width(), H = height();
    const bool calendar = CalendarShown();
    // Below this width there is room for one button only, and "today" takes the whole row.
    if (W < m_metrics.S(155)) {
        m_today->setGeometry(m_metrics.S(5), m_metrics.S(2), W - m_metrics.S(10), m_metrics.S(23));
        m_yesterday->hide();
    } else {
        m_today->setGeometry(m_metrics.S(5), m_metrics.S(2), W / 2 - m_metrics.S(5), m_metrics.S(23));
        m_yesterday->setGeometry(W / 2 + m_metrics.S(2), m_metrics.S(2), W / 2 - m_metrics.S(7),
                                 m_metrics.S(23));
        m_yesterday->show();
    }
    m_calendar->setVisible(calendar);
    if (calendar)
        m_calendar->setGeometry(m_metrics.S(5), m_metrics.S(28), W - m_metrics.S(11),
                                8 * m_metrics.calendarRow);
    // The frame's toolbars are above the dock, so the free height is already our own height.
    const int listTop = m_metrics.topBand + (calendar ? m_metrics.S(150) : 0);
    const int listBottom = H - m_metrics.S(5);
    // When the window is too low for even a small list, the list, its bar and both month buttons
    // disappear together and keep their old geometry.
    const bool room = listBottom - listTop >= m_metrics.S(24);
    const int buttonH =
        std::min(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll), m_metrics.S(15) + 2);
    const int columnX = W - m_metrics.S(20), columnW = m_metrics.S(14);
    for (QWidget* w : std::initializer_list<QWidget*>{m_list, m_scroll, m_monthUp, m_monthDown})
        w->setVisible(room);
    if (room) {
        m_monthUp->setGeometry(columnX, listTop, columnW, buttonH);
        m_monthDown->setGeometry(columnX, listBottom - buttonH, columnW, buttonH);
        // The bar fills what the two month buttons leave: a list 300 high with buttons of 17 gives
        // 266. On a very low list the difference could be negative, hence the lower limit.
        m_scroll->setGeometry(columnX, listTop + buttonH, columnW,
                              std::max(0, listBottom - listTop - 2 * buttonH));
        m_list->setGeometry(m_metrics.S(5), listTop, W - m_metrics.S(24), listBottom - listTop);
    }
    // Comes last, because the range and the page step depend on the list's new height.
    UpdateScrollBar();
}

void CDayBar::UpdateScrollBar()
{
    // The bar is only being matched to the list here, so its signals are held back. The range goes
    // first, since setValue() limits the value to it.
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, m_list->MaxOffset());
    m_scroll->setPageStep(std::max(1, m_list->height()));
    m_scroll->setSingleStep(m_metrics.rowHeight);
    m_scroll->setValue(m_list->ScrollOffset());
}

void CDayBar::OnScrollAction(int action)
{
    // Steps start from the scroll target, so quick clicks add up while the list is still moving.
    // With R = 20, a target of 50 steps to 60 or back to 40, and 40 steps to 60 or 20. When this
    // signal arrives, Qt has moved the slider position but not yet the value, so the position can
    // still be set back to the list's offset at the end.
    const int R = m_metrics.rowHeight, target = m_list->ScrollTarget();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_list->ScrollTo((target / R + 1) * R, true);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_list->ScrollTo((target + R - 1) / R * R - R, true);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_list->ScrollTo(target + m_list->height(), true);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_list->ScrollTo(target - m_list->height(), true);
        break;
    case QAbstractSlider::SliderMove:
        // Rounds to the nearest row: with R = 20, position 49 goes to 40 and position 50 to 60.
        m_list->ScrollTo((m_scroll->sliderPosition() + R / 2) / R * R, true);
        return; // the thumb stays where the user holds it
    case QAbstractSlider::SliderToMinimum:
        m_list->ScrollTo(0, false);
        break;
    case QAbstractSlider::SliderToMaximum:
        m_list->ScrollTo(m_list->MaxOffset(), false);
        break;
    default:
        return;
    }
    // The bar follows the list's ticks rather than jumping ahead.
    m_scroll->setSliderPosition(m_list->ScrollOffset());
}

void CDayBar::resizeEvent(QResizeEvent*)
{
    m_background = QPixmap();
    Layout();
}

void CDayBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ColourScheme scheme = SchemeFor(m_settings.colourScheme);
    // Each step of a drag changes the size and would need a new pixmap, so the plain base colour
    // is used until the button is released.
    if (m_resizing) {
        p.fillRect(rect(), scheme.base);
        return;
    }
    // The bands are drawn once into a pixmap and reused until the size changes or the pixmap is
    // dropped.
    if (m_background.size() != size()) {
        m_background = QPixmap(size());
        m_background.fill(scheme.base);
        QPainter b(&m_background);
        b.setRenderHint(QPainter::Antialiasing);
        b.setPen(Qt::NoPen);
        // The bands lean to the left, 70 pixels for each scaled 41 of height.
        const qreal H = height(), lean = 70.0 * H / m_metrics.S(41), bandWidth = 200;
        // Bands 200 wide every 300 pixels leave gaps of 100. The loop runs past the right edge
        // because bands that start there lean into view further down.
        for (int x = -150; x < width() + 300; x += 300) {
            QPolygonF band;
            band << QPointF(x, 0) << QPointF(x + bandWidth, 0) << QPointF(x + bandWidth - lean, H)
                 << QPointF(x - lean, H);
            // The gradient runs across the band, perpendicular to its slant.
            const qreal length = std::hypot(lean, H);
            // The sides run along (-lean, H), so (H, lean) is at right angles to them. With H = 40
            // and lean = 30 the length is 50, the direction (0.8, 0.6) and the span 160. The
            // gradient then ends at (x + 128, 96), which lies on the line of the right side.
            const QPointF across(H / length, lean / length);
            const qreal span = bandWidth * H / length;
            QLinearGradient g(QPointF(x, 0), QPointF(x, 0) + across * span);
            // White is fully transparent at both sides and strongest in the middle, so the bands
            // have no hard edges.
            QColor white(255, 255, 255, 0);
            g.setColorAt(0, white);
            white.setAlpha(scheme.bandAlpha);
            g.setColorAt(0.5, white);
            white.setAlpha(0);
            g.setColorAt(1, white);
            b.setBrush(g);
            b.drawPolygon(band);
        }
    }
    p.drawPixmap(0, 0, m_background);
}

// The grip lies on the side facing the rest of the frame: the right edge when docked left, the
// left edge when docked right.
bool CDayBar::NearInnerEdge(int x) const
{
    const int grip = m_metrics.S(6);
    return m_settings.dockedLeft ? x >= width() - grip : x < grip;
}

void CDayBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    if (NearInnerEdge(pos.x())) {
        m_resizing = true;
        m_resizeStartWidth = m_settings.width;
        // Global coordinates are needed, because the widget's own edge moves under the pointer
        // while its width changes.
        m_resizeStartX = int(e->globalPosition().x());
        update();
    } else {
        m_moving = true;
    }
}

void CDayBar::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_resizing) {
        const int travel = int(e->globalPosition().x()) - m_resizeStartX;
        // When docked right, moving left widens the sidebar: from 200, a travel of -30 gives 230.
        SetSidebarWidth(m_resizeStartWidth + (m_settings.dockedLeft ? travel : -travel));
        return;
    }
    if (m_moving) {
        // Nothing happens while the pointer is still within the sidebar's own width, so a click
        // with a small movement does not move it.
        if (pos.x() >= 0 && pos.x() < width())
            return;
        QWidget* frame = window();
        const int x = frame->mapFromGlobal(e->globalPosition().toPoint()).x();
        const bool rightHalf = x > frame->width() / 2;
        // Equal values mean that the pointer is in the half opposite the dock; only then does the
        // side change, so further moves in that half report nothing.
        if (m_settings.dockedLeft == rightHalf) {
            m_settings.dockedLeft = !rightHalf;
            m_background = QPixmap();
            SettingsTouched(); // the frame docks us at the other edge
        }
        return;
    }
    // Reached without a pressed button thanks to the mouse tracking set in the constructor.
    setCursor(NearInnerEdge(pos.x()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void CDayBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (m_resizing) {
        m_resizing = false;
        SetSidebarWidth(std::max(m_settings.width, m_metrics.narrowWidth));
        unsetCursor();
        // The plain colour of the drag has to be replaced by the banded background, even when the
        // width ended up unchanged.
        update();
    }
    m_moving = false;
}
