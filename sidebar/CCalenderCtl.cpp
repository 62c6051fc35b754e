/*
 * Draws one month as a grid and turns mouse actions on it into commands, menus and opened entries.
 * The year, month, rows and settings are read from the sidebar's context on each call, so a change
 * there needs only a repaint here. CellRect() is the common ground: painting, hit testing through
 * DayAt() and the partial repaints of blinking all use it. Menus follow a fixed order: set the
 * context, mark the menu as open, run it, then call MenuClosed().
 */
#include "sidebar/CCalenderCtl.h"

#include "holiday/CCheckHoliday.h"
#include "sidebar/CCalenderButton.h"
#include "sidebar/CalendarModel.h"
#include "sidebar/SidebarContext.h"
#include "sidebar/SidebarMenus.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace sidebar;

namespace
{
// Lowers red and green but leaves a channel alone when it is smaller than the amount, so no value
// goes below 0. Blue is untouched, which tints the result: white reduced by 40 and 40 becomes
// (215, 215, 255).
QColor Reduced(QColor c, int red, int green)
{
    if (c.red() >= red)
        c.setRed(c.red() - red);
    if (c.green() >= green)
        c.setGreen(c.green() - green);
    return c;
}
} // namespace

CCalenderCtl::CCalenderCtl(ISidebarContext& sidebar, QWidget* parent)
    : QWidget(parent), m_sidebar(sidebar), m_prevYear(new CCalenderButton(true, this)),
      m_nextYear(new CCalenderButton(false, this)), m_prevMonth(new CCalenderButton(true, this)),
      m_nextMonth(new CCalenderButton(false, this)), m_titleFont(QStringLiteral("Meiryo"), 9)
{
    setObjectName(QStringLiteral("CALENDER"));
    // Without tracking, move events come only while a button is held, and the hover colours would
    // not follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    // Qt no longer clears the widget before painting, so paintEvent() has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_prevYear->setObjectName(QStringLiteral("calPrevYear"));
    m_nextYear->setObjectName(QStringLiteral("calNextYear"));
    m_prevMonth->setObjectName(QStringLiteral("calPrevMonth"));
    m_nextMonth->setObjectName(QStringLiteral("calNextMonth"));
    // The buttons change nothing here; the sidebar handles the command and has the calendar
    // repainted.
    connect(m_prevYear, &QAbstractButton::clicked, this,
            [this] { m_sidebar.HandleCommand(cmd::CalPreviousYear); });
    connect(m_nextYear, &QAbstractButton::clicked, this,
            [this] { m_sidebar.HandleCommand(cmd::CalNextYear); });
    connect(m_prevMonth, &QAbstractButton::clicked, this,
            [this] { m_sidebar.HandleCommand(cmd::CalPreviousMonth); });
    connect(m_nextMonth, &QAbstractButton::clicked, this,
            [this] { m_sidebar.HandleCommand(cmd::CalNextMonth); });
}

int CCalenderCtl::Row() const
{
    return m_sidebar.Metrics().calendarRow;
}

// The title and the weekday names take the first two rows, so week 0 starts at 36 before scaling.
// Week 6 does not exist, but its top, 144, serves as the lower limit of the grid. Multiplying
// before scaling keeps rounding from adding up over the rows.
int CCalenderCtl::WeekTop(int week) const
{
    return m_sidebar.Metrics().S((week + 2) * 18);
}

void CCalenderCtl::resizeEvent(QResizeEvent*)
{
    const Metrics& m = m_sidebar.Metrics();
    const int w = m.S(25), h = m.S(20), W = width();
    // Each half of the title gets a back button at its left end and a forward button at its right
    // end.
    m_prevYear->setGeometry(1, 0, w, h);
    m_nextYear->setGeometry(W / 2 - w, 0, w, h);
    m_prevMonth->setGeometry(W / 2, 0, w, h);
    m_nextMonth->setGeometry(W - w, 0, w, h);
}

void CCalenderCtl::SetBlinkPhase(bool timerPhase)
{
    // m_blink holds the inverted phase, so an unchanged phase is one where the two values differ.
    if (m_blink == !timerPhase)
        return;
    m_blink = !timerPhase;
    const CDayRows& rows = m_sidebar.Rows();
    const calendar::MonthGrid grid(rows.Year(), m_sidebar.CalendarMonth());
    // Only the cells of blinking days are repainted. A day without a row, for which RowOf() is
    // negative, has nothing to blink.
    for (int d = 1; d <= grid.days; ++d) {
        const int row = rows.RowOf(grid.month, d);
        if (row >= 0 && rows.Row(row).blink != 0)
            update(CellRect(d));
    }
}

// The rectangle follows from the current width, and the added pixel leaves a line free at the left
// and the top. A day outside the month gives an empty rectangle, which contains no point.
QRect CCalenderCtl::CellRect(int day) const
{
    const calendar::MonthGrid grid(m_sidebar.Rows().Year(), m_sidebar.CalendarMonth());
    if (day < 1 || day > grid.days)
        return QRect();
    const auto lefts = calendar::ColumnLefts(width());
    const auto widths = calendar::ColumnWidths(width());
    const int c = grid.ColumnOf(day);
    return QRect(lefts[size_t(c)] + 1, WeekTop(grid.WeekOf(day)) + 1, widths[size_t(c)], Row());
}

// Tries the painted rectangles one by one, so a hit agrees with what is drawn at any width.
int CCalenderCtl::DayAt(const QPoint& pos) const
{
    const calendar::MonthGrid grid(m_sidebar.Rows().Year(), m_sidebar.CalendarMonth());
    for (int d = 1; d <= grid.days; ++d)
        if (CellRect(d).contains(pos))
            return d;
    return 0;
}

// Gives the title, the holiday name, or both on two lines. The result is empty when the day has
// neither, and event() then hides the tip.
QString CCalenderCtl::ToolTipFor(int day) const
{
    const CDayRows& rows = m_sidebar.Rows();
    const QDate date(rows.Year(), m_sidebar.CalendarMonth(), day);
    const QString holiday = m_sidebar.Host().Holidays().HolidayName(date).value_or(QString());
    const int row = rows.RowOf(date.month(), day);
    // No empty second line when the day is not a holiday.
    if (row >= 0 && !rows.Row(row).title.isEmpty())
        return holiday.isEmpty() ? rows.Row(row).title : rows.Row(row).title + u'\n' + holiday;
    return holiday;
}

// Paints from back to front: the title row, the weekend columns, the note marks, the titles and
// weekday names, the day cells and last the frame. A later layer covers an earlier one, so the
// order has to stay.
void CCalenderCtl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Metrics& m = m_sidebar.Metrics();
    const CDayRows& rows = m_sidebar.Rows();
    const int W = width(), rowH = Row(), half = W / 2;
    const int month = m_sidebar.CalendarMonth();
    const calendar::MonthGrid grid(rows.Year(), month);
    const auto lefts = calendar::ColumnLefts(W);
    const auto widths = calendar::ColumnWidths(W);
    const bool saturday = m_sidebar.CurrentSettings().saturdayColour;

    p.fillRect(rect(), Qt::white);
    // Title row: the month half in a soft vertical gradient, the year half flat.
    if (m_hoverMonth) {
        p.fillRect(half, 0, W - half, rowH, QColor(230, 255, 255));
    } else {
        // Sixteen strips run from 191 to 251 in the varying channels, yellowish in odd months and
        // greenish in even ones. Each is two pixels high, so that neighbours still meet when
        // scaling moves their tops two pixels apart.
        for (int i = 0; i < 16; ++i) {
            const int h = 191 + 4 * i;
            p.fillRect(half, m.S(i * 16 / 16), W - half, 2,
                       month % 2 ? QColor(255, 255, h) : QColor(h, 255, h));
        }
    }
    p.fillRect(1, 0, half - 1, m.S(16) + 2, m_hoverYear ? QColor(230, 255, 255) : QColor(215, 240, 255));

    const int gridTop = m.S(37), gridHeight = 6 * rowH;
    p.fillRect(lefts[0], gridTop, widths[0], gridHeight, QColor(255, 230, 230));
    if (saturday)
        p.fillRect(lefts[6], gridTop, widths[6], gridHeight, QColor(246, 246, 255));
    // Eight overlapping strips climb from the top of the first week, lightening from 239 to 253,
    // and form a soft shadow under the weekday names.
    for (int l = 0; l <= 7; ++l)
        p.fillRect(1, m.S(36) - l * 7 / 7, W - 2, 2, QColor(239 + 2 * l, 239 + 2 * l, 239 + 2 * l));

    const int leg = m.S(6);
    // Leaves the painter without a pen, so whatever is drawn next must set one. The brush is reset
    // because the frames drawn later would otherwise be filled.
    auto mark = [&](int x, int y) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawPolygon(QPolygon({QPoint(x, y), QPoint(x + leg, y), QPoint(x, y + leg)}));
        p.setBrush(Qt::NoBrush);
    };
    if (rows.YearNote().Any())
        mark(1, 0);
    if (rows.MonthNote(month).Any())
        mark(half, 0);

    p.setFont(m_titleFont);
    p.setPen(Qt::black);
    p.drawText(QRect(0, m.S(2), half, rowH - m.S(2)), Qt::AlignCenter,
               QStringLiteral("%1年").arg(rows.Year(), 4, 10, QChar(u'0')));
    p.drawText(QRect(half, m.S(2), W - half, rowH - m.S(2)), Qt::AlignCenter,
               QStringLiteral("%1月").arg(month));
    p.setFont(m_sidebar.ListFont());
    for (int c = 0; c < 7; ++c) {
        p.setPen(c == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0));
        p.drawText(QRect(lefts[size_t(c)], rowH, widths[size_t(c)], rowH), Qt::AlignCenter, WeekdayName(c));
    }

    for (int d = 1; d <= grid.days; ++d) {
        const QDate date(rows.Year(), month, d);
        const int column = grid.ColumnOf(d);
        // Sundays and holidays come before Saturdays, so a holiday that falls on a Saturday is
        // pink.
        QColor cell = column == 0 || m_sidebar.Host().Holidays().IsHoliday(date) ? QColor(255, 230, 230)
                      : column == 6 && saturday                                  ? QColor(246, 246, 255)
                                                                                 : QColor(255, 255, 255);
        QColor text(0, 0, 0);
        const int rowIndex = rows.RowOf(month, d);
        // A row without content counts as no row: the day then has no colours, no blinking and no
        // mark of its own.
        const DayRow* row = rowIndex >= 0 && rows.Row(rowIndex).HasContent() ? &rows.Row(rowIndex) : nullptr;
        bool ownBackground = false;
        if (row) {
            text = FromColorRef(row->titleColour);
            if (row->backgroundOn) {
                cell = FromColorRef(row->backgroundColour);
                ownBackground = true;
            }
        }
        // Hovering tints any cell and replaces the tint of today. Today's tint is left out where
        // the entry has its own background, which would otherwise be shown in a wrong colour. On
        // white, hovering gives (230, 255, 255) and today (215, 215, 255).
        if (d == m_hoverDay)
            cell = Reduced(cell, 25, 0);
        else if (!ownBackground && m_sidebar.IsToday(month, d))
            cell = Reduced(cell, 40, 40);
        const int blink = row ? row->blink : 0;
        // The inversion comes after the tints, so a hovered or current day is inverted together
        // with its tint.
        if (m_blink && blink == 2) {
            cell = QColor(255 - cell.red(), 255 - cell.green(), 255 - cell.blue());
            text = QColor(255 - text.red(), 255 - text.green(), 255 - text.blue());
        }
        const QRect r = CellRect(d);
        p.fillRect(r, cell);
        if (m_sidebar.IsActive(month, d)) {
            p.setPen(QPen(QColor(32, 32, 32), 1, Qt::DotLine));
            // With a one-pixel pen drawRect() reaches one pixel further right and down than the
            // rectangle, hence the reduction.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        if (row && row->ShowsMark())
            mark(r.left(), r.top());
        // For kind 1 only the number is left out in this phase; the cell, its mark and the active
        // frame stay.
        if (!(m_blink && blink == 1)) {
            p.setPen(text);
            const int x = lefts[size_t(column)], top = WeekTop(grid.WeekOf(d));
            p.drawText(QRect(x + m.S(5), top + m.S(3), widths[size_t(column)] - m.S(5), rowH - m.S(3)),
                       Qt::AlignCenter, QString::number(d));
        }
    }
    p.setPen(QColor(160, 160, 160));
    // Eight rows are the title, the weekday names and six weeks; a lower widget cuts the frame to
    // its own height.
    p.drawRect(0, 0, W - 1, std::min(height(), 8 * rowH) - 1);
}

void CCalenderCtl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int day = DayAt(pos);
    const bool year = InTitle(pos) && pos.x() < width() / 2, month = InTitle(pos) && pos.x() >= width() / 2;
    // Move events come in quick succession, so the full repaint is limited to a change of the
    // hovered part.
    if (day != m_hoverDay || year != m_hoverYear || month != m_hoverMonth) {
        m_hoverDay = day;
        m_hoverYear = year;
        m_hoverMonth = month;
        update();
    }
}

void CCalenderCtl::leaveEvent(QEvent*)
{
    // The highlight has to stay on the cell or title half the open menu belongs to.
    if (m_menuOpen)
        return;
    m_hoverDay = 0;
    m_hoverYear = m_hoverMonth = false;
    update();
}

// The pointer may have left while the menu was open, and the leave event was not taken then.
void CCalenderCtl::MenuClosed()
{
    m_menuOpen = false;
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
        m_hoverDay = 0;
        m_hoverYear = m_hoverMonth = false;
    }
    update();
}

// The left button opens a day or a title menu on the press already, while paging waits for the
// release. m_pressPos is stored for that later comparison.
void CCalenderCtl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressPos = e->position().toPoint();
    if (const int day = DayAt(m_pressPos)) {
        m_hoverDay = day;
        update();
        m_sidebar.Host().OpenDiary({m_sidebar.ShownYear(), m_sidebar.CalendarMonth(), day}, false);
    } else if (InTitle(m_pressPos)) {
        TitleMenu(m_pressPos, false);
    }
}

void CCalenderCtl::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // The release must be on exactly the pressed point, so a drag does not page. WeekTop(2) is 72
    // before scaling: empty cells above it lead to the previous month, those below it to the next.
    if (e->button() == Qt::LeftButton) {
        // A click on an empty cell pages: the first two weeks back, the rest forward.
        if (pos == m_pressPos && DayAt(pos) == 0 && pos.y() >= 2 * Row() && pos.y() < WeekTop(6))
            m_sidebar.HandleCommand(pos.y() < WeekTop(2) ? cmd::CalPreviousMonth : cmd::CalNextMonth);
        return;
    }
    if (e->button() != Qt::RightButton || pos.y() < 0 || pos.y() >= WeekTop(6))
        return;
    if (InTitle(pos)) {
        TitleMenu(pos, true);
        return;
    }
    const int day = DayAt(pos);
    if (day == 0)
        return;
    const DiaryDate date{m_sidebar.ShownYear(), m_sidebar.CalendarMonth(), day};
    DayMenuState state;
    state.writable = m_sidebar.IsWritable();
    state.hasStickyNote = m_sidebar.Host().HasStickyNote(date);
    state.internalViewer = !m_sidebar.CurrentSettings().noInternalViewer;
    // The chosen command reads its date from the context, and PopupMenu() runs it before
    // returning, so the context must be set first.
    m_sidebar.SetContext(date);
    auto menu = MakeDayMenu(DayMenuKind::Day, state);
    m_menuOpen = true;
    m_sidebar.PopupMenu(*menu, mapToGlobal(pos));
    MenuClosed();
}

// The left button offers a year or a month to go to, the right one the commands for the notes. A
// note is addressed by zeros in its date: the year 2024 has {2024, 0, 0} and its March {2024, 3,
// 0}. Only the note menus set the context.
void CCalenderCtl::TitleMenu(const QPoint& pos, bool right)
{
    const bool yearHalf = pos.x() < width() / 2;
    std::unique_ptr<QMenu> menu;
    if (!right) {
        menu = yearHalf ? MakeYearChoiceMenu(m_sidebar.ShownYear())
                        : MakeMonthChoiceMenu(m_sidebar.CalendarMonth());
    } else {
        const DiaryDate note = yearHalf ? DiaryDate{m_sidebar.ShownYear(), 0, 0}
                                        : DiaryDate{m_sidebar.ShownYear(), m_sidebar.CalendarMonth(), 0};
        DayMenuState state;
        state.writable = m_sidebar.IsWritable();
        state.hasStickyNote = m_sidebar.Host().HasStickyNote(note);
        m_sidebar.SetContext(note);
        menu = yearHalf ? MakeYearNoteMenu(state) : MakeMonthNoteMenu(state);
    }
    m_menuOpen = true;
    m_sidebar.PopupMenu(*menu, mapToGlobal(pos));
    MenuClosed();
}

// Qt sends this in place of the second press, so the first press has already opened the day with
// `false`.
void CCalenderCtl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    if (const int day = DayAt(pos))
        m_sidebar.Host().OpenDiary({m_sidebar.ShownYear(), m_sidebar.CalendarMonth(), day}, true);
    else if (InTitle(pos))
        m_sidebar.Host().OpenDiary({m_sidebar.ShownYear(), m_sidebar.CalendarMonth(), 0}, true);
}

bool CCalenderCtl::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int day = DayAt(help->pos());
        const QString tip = day ? ToolTipFor(day) : QString();
        // An empty tip must hide the one still showing, or the text of the day before would stay
        // over an empty cell.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(e);
}
