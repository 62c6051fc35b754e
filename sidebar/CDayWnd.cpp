/*
 * Draws the day list of the shown year as one scrolled column of equal-height rows and turns mouse
 * input on it into selection, scrolling, menus, file drags and requests to the host. Rows,
 * settings and metrics stay with the sidebar and are read through m_sidebar; the widget keeps view
 * state such as offset, hover, selection and the current press. ScrollTo sets m_target and a timer
 * walks m_offset towards it, while painting and hit testing both work from m_offset, so they agree
 * during a scroll. A left press starts a timer that ends in SingleClick unless a drag or double
 * click stops it. RowsRebuilt must run after the rows are replaced, because the kept row numbers
 * and the pressed item refer to the old ones.
 */
#include "sidebar/CDayWnd.h"

#include "platform/AttachmentMime.h"

#include "holiday/CCheckHoliday.h"
#include "sidebar/SidebarContext.h"
#include "sidebar/SidebarMenus.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

using namespace sidebar;

namespace
{
// The values go into the cache key of Gradient, which leaves room for four states per kind.
enum GradientKind { Holiday = 0, Saturday = 1 };
enum RowState { Normal = 0, Hovered = 1, Today = 2 };

// The strip gets paler through the month: odd months run from (255, 255, 128) on day 1 to (255,
// 255, 248) on day 31, even months from (128, 0, 129) to (248, 0, 249). The clamp keeps the
// channels within 255 for a day outside 1 to 31.
QColor StripColour(int month, int day)
{
    const int i = std::clamp(day - 1, 0, 30);
    return month % 2 ? QColor(255, 255, 128 + 4 * i) : QColor(128 + 4 * i, 0, 129 + 4 * i);
}

// Used for the hover tint of a row with its own colour. A red of 230 less 25 gives 205, but a red
// below the step, such as 10, is left as it is rather than going negative.
QColor LessRed(QColor c, int by)
{
    if (c.red() >= by)
        c.setRed(c.red() - by);
    return c;
}

// Replaces each break or tab by one space, so the length stays the same and the text can be elided
// as a single line.
QString Oneline(QString text)
{
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return text;
}
} // namespace

CDayWnd::CDayWnd(ISidebarContext& sidebar, QWidget* parent) : QWidget(parent), m_sidebar(sidebar)
{
    setObjectName(QStringLiteral("DAYWND"));
    // Without tracking, move events would come only while a button is down and the hover row would
    // not follow the mouse.
    setMouseTracking(true);
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scrollTimer.setInterval(10);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { SmoothTick(); });
    // The click timer is started by a press and runs for the double-click interval, so a single
    // click acts only once a double click is ruled out.
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, &CDayWnd::SingleClick);
}

int CDayWnd::RowHeight() const
{
    return m_sidebar.Metrics().rowHeight;
}

int CDayWnd::Strip() const
{
    return m_sidebar.Metrics().stripWidth;
}

// The largest offset puts the bottom of the last row at the bottom edge; it is 0 when all rows
// fit.
int CDayWnd::MaxOffset() const
{
    return std::max(0, RowHeight() * m_sidebar.Rows().Count() - height());
}

// The row cut by the top edge counts as the top row. With rows of 24 pixels and an offset of 50
// this is row 2, which RowY places at -2.
int CDayWnd::TopRow() const
{
    return m_offset / RowHeight();
}

// Counts whole rows only: a height of 100 with rows of 24 gives 4, although part of a fifth shows.
int CDayWnd::VisibleRows() const
{
    return height() / RowHeight();
}

int CDayWnd::LargestTopRow() const
{
    return std::max(0, m_sidebar.Rows().Count() - VisibleRows());
}

int CDayWnd::RowY(int row) const
{
    return RowHeight() * row - m_offset;
}

// The inverse of RowY; -1 means above the widget or below the last row. The test for a negative y
// comes first because adding the offset could otherwise turn it into a valid row.
int CDayWnd::RowAt(int y) const
{
    if (y < 0)
        return -1;
    const int row = (y + m_offset) / RowHeight();
    return row < m_sidebar.Rows().Count() ? row : -1;
}

// Scrolling requests come through here, so the target stays within the content. A smooth request
// only moves the target and lets the timer do the rest; if the timer already runs, it simply heads
// for the new target. Otherwise the view jumps and a running animation is ended.
void CDayWnd::ScrollTo(int offset, bool smooth)
{
    m_target = std::clamp(offset, 0, MaxOffset());
    if (smooth && m_target != m_offset) {
        if (!m_scrollTimer.isActive())
            m_scrollTimer.start();
        return;
    }
    m_scrollTimer.stop();
    if (m_offset != m_target) {
        m_offset = m_target;
        update();
    }
    // Sent even when the offset did not change, so listeners can bring their own state in line.
    Q_EMIT ScrollChanged();
}

// One step of the animation; returns whether more steps are needed. From a distance of 100 it
// moves 25, then 18 of the remaining 75, so it slows down as it arrives.
bool CDayWnd::SmoothTick()
{
    const int distance = m_target - m_offset;
    if (std::abs(distance) <= 1) {
        m_offset = m_target;
        m_scrollTimer.stop();
    } else {
        // A quarter of the way, but never less than a pixel, so that the last few pixels arrive too.
        const int step = distance / 4;
        // Integer division gives 0 for distances of 2 and 3, and without the one-pixel step the
        // timer would run on without moving.
        m_offset += step != 0 ? step : (distance > 0 ? 1 : -1);
    }
    update();
    Q_EMIT ScrollChanged();
    return m_offset != m_target;
}

void CDayWnd::SetSelectedRow(int row)
{
    if (m_selected != row) {
        m_selected = row;
        update();
    }
}

// The phase is stored even when nothing visible blinks, so that a blinking row scrolled in later
// is painted in the right phase. The repaint is saved unless a row in view blinks.
void CDayWnd::SetBlinkPhase(bool on)
{
    if (m_blink == on)
        return;
    m_blink = on;
    const CDayRows& rows = m_sidebar.Rows();
    for (int row = TopRow(); row < rows.Count() && RowY(row) < height(); ++row)
        if (rows.Row(row).blink != 0) {
            update();
            return;
        }
}

// Call after the row model has new contents. Row numbers and the item pointer belong to the old
// rows and are dropped, and the selection goes to today if the shown year is the current one.
void CDayWnd::RowsRebuilt()
{
    m_hover = -1;
    m_context = -1;
    m_pressedItem = nullptr;
    m_selected = -1;
    const QDate today = m_sidebar.Host().LogicalToday();
    if (today.year() == m_sidebar.Rows().Year())
        m_selected = m_sidebar.Rows().RowOf(today.month(), today.day());
    // The new list can be shorter, for example with a filter on, so both the target and the offset
    // are brought back into range.
    m_target = std::clamp(m_target, 0, MaxOffset());
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    update();
    Q_EMIT ScrollChanged();
}

// The row must exist; the callers check for -1 first.
DiaryDate CDayWnd::DateOfRow(int row) const
{
    const DayRow& r = m_sidebar.Rows().Row(row);
    return {m_sidebar.Rows().Year(), r.month, r.day};
}

void CDayWnd::resizeEvent(QResizeEvent*)
{
    // The gradients are drawn as wide as the row area, so a new width makes them useless.
    m_gradients.clear();
    // A taller widget lowers MaxOffset, and an offset kept from before could leave a gap below the
    // last row.
    m_target = std::clamp(m_target, 0, MaxOffset());
    m_offset = std::clamp(m_offset, 0, MaxOffset());
    Q_EMIT ScrollChanged();
}

// ---- painting ----

const QPixmap& CDayWnd::Gradient(int kind, int state)
{
    // States run from 0 to 2, so a factor of 4 keeps the keys apart: Saturday with Today is 1 * 4
    // + 2 = 6.
    const int key = kind * 4 + state;
    auto it = m_gradients.find(key);
    if (it != m_gradients.end())
        return *it;
    const Metrics& m = m_sidebar.Metrics();
    // Matches the area PaintBackground fills to the right of the strip and its grid line. At least
    // 1, because a pixmap of no width cannot be painted on.
    const int w = std::max(1, width() - m.stripWidth - 1);
    QPixmap pixmap(w, m.rowHeight);
    QPainter p(&pixmap);
    // Overlapping strips: each one starts where the last left off plus a step, so the colour runs
    // smoothly from the left and stays at its last value to the right.
    const int step = kind == Holiday ? m.S(4) : m.S(16), strip = kind == Holiday ? m.S(14) : m.S(16);
    // The index k drives the colour and x the position. With an unscaled step of 4 the holiday
    // tint starts at 200 and reaches 255 at k = 55, x = 220. The minimum step of 1 guarantees that
    // the loop ends.
    for (int k = 0, x = 0; x < w; ++k, x += std::max(1, step)) {
        QColor c;
        if (kind == Holiday) {
            const int o = std::min(200 + k, 255);
            c = state == Hovered ? QColor(230, o, o)
                : state == Today ? QColor(215, o >= 40 ? o - 40 : o, o)
                                 : QColor(255, o, o);
        } else {
            const int t = std::min(240 + k, 255);
            c = state == Hovered ? QColor(t - 25, t, 255)
                : state == Today ? QColor(t - 40, t - 40, 255)
                                 : QColor(t, t, 255);
        }
        p.fillRect(x, 0, strip, m.rowHeight, c);
    }
    return *m_gradients.insert(key, pixmap);
}

// The first matching case wins: blink, the entry's own colour, Sunday or holiday, Saturday if
// switched on, then plain. A hovered row that is also today is shown as hovered.
void CDayWnd::PaintBackground(QPainter& p, int row, int y, bool hover, bool today)
{
    const Metrics& m = m_sidebar.Metrics();
    const CDayRows& rows = m_sidebar.Rows();
    const DayRow& r = rows.Row(row);
    const int S = m.stripWidth, R = m.rowHeight;
    p.fillRect(0, y, S, R, StripColour(r.month, r.day));
    // Column S is left out because the grid line between strip and row is drawn there.
    const QRect rest(S + 1, y, width() - S - 1, R);
    const QDate date(rows.Year(), r.month, r.day);
    const int state = hover ? Hovered : today ? Today : Normal;
    if (m_blink && r.blink != 0) {
        p.fillRect(rest, Qt::white);
    } else if (r.backgroundOn) {
        const QColor c = FromColorRef(r.backgroundColour);
        p.fillRect(rest, hover ? LessRed(c, 25) : c);
    } else if (date.dayOfWeek() == 7 || m_sidebar.Host().Holidays().IsHoliday(date)) {
        // Qt numbers the days from Monday as 1, so 7 is Sunday, and 6 below is Saturday.
        p.drawPixmap(rest.topLeft(), Gradient(Holiday, state));
    } else if (date.dayOfWeek() == 6 && m_sidebar.CurrentSettings().saturdayColour) {
        p.drawPixmap(rest.topLeft(), Gradient(Saturday, state));
    } else {
        p.fillRect(rest, state == Hovered ? QColor(230, 255, 255)
                         : state == Today ? QColor(215, 215, 255)
                                          : Qt::white);
    }
}

// Stacks the label in square cells down the strip from y, which may be negative while the label is
// pushed out at the top. The clip range keeps it inside its own month.
void CDayWnd::PaintMonthLabel(QPainter& p, int month, int y, int clipTop, int clipBottom)
{
    const int S = Strip();
    clipTop = std::max(clipTop, 0);
    if (clipBottom <= clipTop)
        return;
    p.save();
    p.setClipRect(0, clipTop, S, clipBottom - clipTop);
    // Even months have a dark purple strip: their label is white to be read at all.
    p.setPen(month % 2 ? QColor(Qt::black) : QColor(Qt::white));
    const QStringList cells = sidebar::MonthLabelCells(month);
    for (int i = 0; i < cells.size(); ++i)
        p.drawText(QRect(0, y + i * S, S - 1, S), Qt::AlignCenter, cells[i]);
    // A grey corner at the top of the label marks a month that has a note; it moves with the
    // label.
    if (m_sidebar.Rows().MonthNote(month).Any()) {
        const int leg = m_sidebar.Metrics().S(5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128));
        p.drawPolygon(QPolygon({QPoint(0, y), QPoint(leg, y), QPoint(0, y + leg)}));
    }
    p.restore();
}

// Gives the rectangles of the attachments that fit in a row, in widget coordinates at the current
// offset. Both paintEvent and ItemAt use it, so a click meets what is drawn; a change to the
// layout here changes both.
std::vector<CDayWnd::Slot> CDayWnd::AttachmentSlots(int row) const
{
    std::vector<Slot> slots;
    const CDayRows& rows = m_sidebar.Rows();
    const DayRow& r = rows.Row(row);
    if (!m_sidebar.CurrentSettings().showThumbnails || !(r.files || r.pictures))
        return slots;
    const Metrics& m = m_sidebar.Metrics();
    const int pictureW = m.S(30), pictureH = m.S(21), fileW = m.S(16), gap = m.S(4);
    const auto items = rows.AttachmentsOf(r.month, r.day);
    int budget = width() - m.S(100);
    size_t fit = 0;
    // Counts items from the front until one no longer fits; later, smaller ones are not tried.
    // Unscaled, with a width of 200, the budget is 100 and each picture takes 34, leaving 66, 32,
    // then -2, so two are shown.
    while (fit < items.size()) {
        budget -= (items[fit].isPicture ? pictureW : fileW) + gap;
        if (budget < 0)
            break;
        ++fit;
    }
    const int y = RowY(row);
    int x = width() - m.S(2) - pictureW - gap;
    // Placed from the right edge leftwards, starting with the last item that fits, so the items
    // read in order from left to right. The test decrements the unsigned index before use, which
    // also copes with fit = 0.
    for (size_t i = fit; i-- > 0;) {
        const AttachmentItem& item = items[i];
        const int top = y + (m.rowHeight - pictureH) / 2;
        if (item.isPicture)
            slots.push_back({QRect(x, top, pictureW, pictureH), &item});
        else
            slots.push_back({QRect(x + m.S(15), top + m.S(3), fileW, fileW), &item});
        x -= (item.isPicture ? pictureW : fileW) + gap;
    }
    return slots;
}

// One icon is kept per lower-case suffix, and files without a suffix share one entry. The theme's
// specific icon is tried first, then its generic one, then the style's file icon.
QIcon CDayWnd::FileIcon(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    auto it = m_icons.find(suffix);
    if (it != m_icons.end())
        return *it;
    static const QMimeDatabase mimes;
    // Matching by extension looks at the name only, so the attachment need not exist on disk.
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    return *m_icons.insert(suffix, icon);
}

void CDayWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Metrics& m = m_sidebar.Metrics();
    const CDayRows& rows = m_sidebar.Rows();
    const int S = m.stripWidth, R = m.rowHeight, D = m.dayColumn, W = width(), H = height();
    p.fillRect(rect(), Qt::white);
    p.setFont(m_sidebar.ListFont());
    const int top = TopRow();
    int last = top;
    while (last < rows.Count() && RowY(last) < H)
        ++last;

    // Backgrounds get a pass of their own: a month label reaches down over several rows, and the
    // strip fill of a later row would wipe out its lower cells.
    for (int row = top; row < last; ++row) {
        const DayRow& r = rows.Row(row);
        PaintBackground(p, row, RowY(row), row == m_hover, m_sidebar.IsToday(r.month, r.day));
    }

    const QColor grid(192, 192, 192);
    const QFontMetrics fm(p.font());
    const int textLeft = S + 2 + D + m.S(5), textRight = W - m.S(25);
    for (int row = top; row < last; ++row) {
        const DayRow& r = rows.Row(row);
        const int y = RowY(row);
        p.setPen(grid);
        p.drawLine(S, y, S, y + R - 1);
        p.drawLine(S + m.S(4) + D, y, S + m.S(4) + D, y + R - 1);
        p.drawLine(W - 1, y, W - 1, y + R - 1);
        const bool firstOfMonth = row == 0 || rows.Row(row - 1).month != r.month;
        const bool lastOfMonth = row + 1 == rows.Count() || rows.Row(row + 1).month != r.month;
        p.setPen(Qt::black);
        // The label ends where the next month begins, so a month with few rows, as with a filter
        // on, does not write over its neighbour's strip. The top row's label is left to the end.
        if (firstOfMonth && row != top) {
            const int next = r.month < 12 ? rows.FirstRowOfMonth(r.month + 1) : rows.Count();
            PaintMonthLabel(p, r.month, y, y, next < rows.Count() ? std::min(RowY(next), H) : H);
        }
        const QDate date(rows.Year(), r.month, r.day);
        p.drawText(QRect(S + 2, y + 1, D + 1, R / 2), Qt::AlignCenter, QString::number(r.day));
        // The remainder turns Qt's Sunday, 7, into 0 and leaves Monday to Saturday as 1 to 6.
        p.drawText(QRect(S + 2, y + m.S(12), D + 1, R - m.S(12)), Qt::AlignCenter,
                   QStringLiteral("(%1)").arg(WeekdayName(date.dayOfWeek() % 7)));
        if (r.ShowsMark()) {
            const int leg = m.S(5);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(128, 128, 128));
            p.drawPolygon(QPolygon({QPoint(S + 1, y), QPoint(S + 1 + leg, y), QPoint(S + 1, y + leg)}));
            p.setBrush(Qt::NoBrush);
        }
        const QRect textRect(textLeft, y, std::max(0, textRight - textLeft), R);
        // One text per row: the title in its own colour, else the excerpt in grey, else the
        // holiday's name in pale red.
        if (!r.title.isEmpty()) {
            p.setPen(FromColorRef(r.titleColour));
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(Oneline(r.title), Qt::ElideRight, textRect.width()));
        } else if (!r.excerpt.isEmpty()) {
            p.setPen(QColor(160, 160, 160));
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(Oneline(r.excerpt), Qt::ElideRight, textRect.width()));
        } else if (auto name = m_sidebar.Host().Holidays().HolidayName(date)) {
            p.setPen(QColor(255, 150, 150));
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fm.elidedText(*name, Qt::ElideRight, textRect.width()));
        }
        p.setPen(grid);
        // The line crosses the strip only after a month's last row, so within a month the strip
        // stays unbroken under the label.
        p.drawLine(lastOfMonth ? 0 : S, y + R - 1, W - 1, y + R - 1);
        if (m_sidebar.IsActive(r.month, r.day)) {
            p.setPen(QPen(QColor(32, 32, 32), 1, Qt::DotLine));
            p.drawRect(S + 2, y, W - 3 - (S + 2) - 1, R - 2);
        }
        // Painted after the text, so thumbnails lie over the end of a long title.
        for (const Slot& slot : AttachmentSlots(row)) {
            if (slot.item->isPicture) {
                const QImage thumb = rows.Thumbnail(*slot.item);
                if (!thumb.isNull()) {
                    // Fits the picture into its slot and centres it: 640 by 480 in a slot of 30 by
                    // 21 becomes 28 by 21, one pixel in from the left.
                    const QSize size = thumb.size().scaled(slot.rect.size(), Qt::KeepAspectRatio);
                    const QRect target(slot.rect.x() + (slot.rect.width() - size.width()) / 2,
                                       slot.rect.y() + (slot.rect.height() - size.height()) / 2, size.width(),
                                       size.height());
                    p.drawImage(target, thumb);
                }
                p.setPen(QColor(128, 128, 128));
                p.drawRect(slot.rect.adjusted(0, 0, -1, -1));
            } else {
                FileIcon(slot.item->name).paint(&p, slot.rect);
            }
        }
    }

    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, W - 1, H - 1);

    if (top < rows.Count()) {
        // The top row's month label stays in view; the next month's row pushes it up.
        const int month = rows.Row(top).month;
        const int next = month < 12 ? rows.FirstRowOfMonth(month + 1) : rows.Count();
        const int nextY = next < rows.Count() ? RowY(next) : H;
        const int push = m.S(60);
        // With a push height of 60 and the next month's row at 40, the label starts at -20, so its
        // end meets that row.
        const int y = nextY < push ? nextY - push : 0;
        p.setPen(Qt::black);
        PaintMonthLabel(p, month, y, 0, std::min(nextY, H));
    }
}

// ---- mouse ----

const AttachmentItem* CDayWnd::ItemAt(const QPoint& pos, int* rowOut) const
{
    const int row = RowAt(pos.y());
    if (rowOut)
        *rowOut = row;
    if (row < 0)
        return nullptr;
    for (const Slot& slot : AttachmentSlots(row))
        if (slot.rect.contains(pos))
            return slot.item;
    return nullptr;
}

// Records where the press began and leaves the decision between click, item drag and list drag to
// the later events.
void CDayWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressPos = e->position().toPoint();
    m_pressed = true;
    m_listDragged = false;
    m_movedSincePress = false;
    // A list drag is measured from this target, not from the moving offset, so the list follows
    // the total travel of the mouse.
    m_dragStartTarget = m_target;
    m_clickTimer.start(QApplication::doubleClickInterval());
    m_context = RowAt(m_pressPos.y());
    m_pressInStrip = m_pressPos.x() < Strip();
    m_pressedItem = nullptr;
    // A press in the strip selects at once, and below the last row it clears the selection.
    // Elsewhere the selection waits for the click.
    if (m_pressInStrip)
        SetSelectedRow(m_context);
    else
        m_pressedItem = ItemAt(m_pressPos);
}

void CDayWnd::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        const QPoint travel = pos - m_pressPos;
        if (travel != QPoint())
            m_movedSincePress = true;
        // An attachment is dragged out only by a mainly horizontal move, and a vertical one
        // scrolls. With a drag distance of 10, a travel of (14, 5) starts a file drag and (5, 14)
        // a list drag. Once the list is being dragged, it stays so until the next press.
        if (m_pressedItem && !m_listDragged && std::abs(travel.x()) > QApplication::startDragDistance() &&
            std::abs(travel.x()) > std::abs(travel.y())) {
            m_clickTimer.stop();
            // A copy, because the drag runs its own event loop and the rows may be rebuilt before
            // it returns.
            const AttachmentItem item = *m_pressedItem;
            m_pressed = false;
            m_pressedItem = nullptr;
            StartDrag(item);
            return;
        }
        if (!m_pressInStrip && (m_listDragged || std::abs(travel.y()) > QApplication::startDragDistance())) {
            m_clickTimer.stop();
            m_listDragged = true;
            ScrollTo(m_dragStartTarget - travel.y(), true);
        }
        return;
    }
    // The strip has no hover row, since it belongs to the month rather than to a day.
    const int row = pos.x() > Strip() ? RowAt(pos.y()) : -1;
    if (row != m_hover) {
        m_hover = row;
        update();
    }
}

void CDayWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        ContextMenu(e->position().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_listDragged) {
        const int R = RowHeight();
        // Rounds to the nearest row so the list comes to rest on a row edge: with rows of 24, a
        // target of 40 becomes 48. ScrollTo may still pull it back at the end of the list.
        ScrollTo((m_target + R / 2) / R * R, true);
    }
}

void CDayWnd::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Stops the pending SingleClick, so the two actions do not both happen.
    m_clickTimer.stop();
    const QPoint pos = e->position().toPoint();
    int row = -1;
    const AttachmentItem* item = ItemAt(pos, &row);
    const int year = m_sidebar.Rows().Year();
    if (item) {
        m_sidebar.Host().AttachmentCommand(0, {year, item->month, item->day}, item->number);
    } else if (pos.x() < Strip()) {
        // Below the last row the strip stands for December. Day 0 in the date means the note of
        // the month.
        const int month = row >= 0 ? m_sidebar.Rows().Row(row).month : 12;
        SetSelectedRow(row);
        // A movement during the first click keeps a row from being opened; the second press
        // arrives here and not in mousePressEvent, so the flag is still set.
        m_sidebar.Host().OpenDiary({year, month, 0}, true);
    } else if (row >= 0 && !m_movedSincePress) {
        SetSelectedRow(row);
        m_sidebar.Host().OpenDiary(DateOfRow(row), true);
    }
    m_pressed = false; // the release of a double click starts nothing
}

// Runs when the double-click interval has passed. It looks the row up again from the press
// position, selects it and brings the calendar to its month; then a click in the strip offers the
// months and one on a row opens the day.
void CDayWnd::SingleClick()
{
    const int row = RowAt(m_pressPos.y());
    if (row >= 0) {
        SetSelectedRow(row);
        if (m_sidebar.Rows().Row(row).month != m_sidebar.CalendarMonth())
            m_sidebar.SetCalendarMonth(m_sidebar.Rows().Row(row).month);
    }
    if (m_pressInStrip) {
        auto menu = MakeMonthChoiceMenu(m_sidebar.CalendarMonth());
        // Opening the popup can make the mouse leave the widget; the flag tells leaveEvent to keep
        // the hover row meanwhile.
        m_menuOpen = true;
        m_sidebar.PopupMenu(*menu, mapToGlobal(m_pressPos));
        m_menuOpen = false;
        return;
    }
    if (row >= 0 && !m_listDragged)
        m_sidebar.Host().OpenDiary(DateOfRow(row), false);
}

// The strip gets the month note's menu, even below the last row, where December is used. The day
// area needs a row and picks the menu by what lies under the mouse: the day, a picture or a file.
void CDayWnd::ContextMenu(const QPoint& pos)
{
    if (m_pressed)
        return; // the left button still holds the mouse
    const int row = RowAt(pos.y());
    m_context = row;
    const int year = m_sidebar.Rows().Year();
    DayMenuState state;
    state.writable = m_sidebar.IsWritable();
    state.rowExists = row >= 0;
    std::unique_ptr<QMenu> menu;
    if (pos.x() < Strip()) {
        const int month = row >= 0 ? m_sidebar.Rows().Row(row).month : 12;
        const DiaryDate note{year, month, 0};
        state.hasStickyNote = m_sidebar.Host().HasStickyNote(note);
        m_sidebar.SetContext(note);
        menu = MakeMonthNoteMenu(state);
    } else {
        if (row < 0)
            return;
        const AttachmentItem* item = ItemAt(pos);
        const DiaryDate date = DateOfRow(row);
        state.hasStickyNote = m_sidebar.Host().HasStickyNote(date);
        state.internalViewer = !m_sidebar.CurrentSettings().noInternalViewer;
        // The context is set before the popup opens, so it names the clicked date when an item is
        // chosen. Attachment number 0 stands for the day itself.
        m_sidebar.SetContext(date, item ? item->number : 0);
        menu = MakeDayMenu(!item             ? DayMenuKind::Day
                           : item->isPicture ? DayMenuKind::Picture
                                             : DayMenuKind::File,
                           state);
    }
    SetSelectedRow(row);
    m_menuOpen = true;
    m_sidebar.PopupMenu(*menu, mapToGlobal(pos));
    m_menuOpen = false;
}

void CDayWnd::wheelEvent(QWheelEvent* e)
{
    // One notch of 120 moves three rows, and the minus sign makes a turn away from the user scroll
    // up.
    const int rows = -e->angleDelta().y() * 3 / 120;
    // Added to the target, not to the current offset, so quick notches add up while the animation
    // is still running.
    if (rows != 0)
        ScrollTo(m_target + rows * RowHeight(), true);
    e->accept();
}

void CDayWnd::leaveEvent(QEvent*)
{
    if (!m_menuOpen && m_hover != -1) {
        m_hover = -1;
        update();
    }
}

// Shows the name of an attachment, or else the full title, which the row may show shortened. Any
// other place, the strip included, hides a tooltip still on screen.
bool CDayWnd::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int row = -1;
        if (const AttachmentItem* item = ItemAt(help->pos(), &row))
            QToolTip::showText(help->globalPos(), item->name, this);
        else if (row >= 0 && help->pos().x() > Strip() && !m_sidebar.Rows().Row(row).title.isEmpty())
            QToolTip::showText(help->globalPos(), m_sidebar.Rows().Row(row).title, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

// Hands an attachment to another program as a file. No drag starts if the MIME data cannot be
// made.
void CDayWnd::StartDrag(const AttachmentItem& item)
{
    const DiaryDate date{m_sidebar.Rows().Year(), item.month, item.day};
    // Other programs take files, so the attachment is written out first.
    CDiaryStore& store = m_sidebar.Host().Store();
    QMimeData* mime = MakeAttachmentMimeData(
        m_sidebar.Host().TemporaryFolder(), {{date.year, date.month, date.day, item.number}},
        [&](const AttachmentRef& r, const QString& folder) {
            return store.ExtractAttachment({r.year, r.month, r.day}, r.number, folder, false, false);
        });
    if (!mime)
        return;
    // Made with new because Qt deletes the drag object itself when it is over; the drag in turn
    // owns the MIME data.
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QImage thumb = m_sidebar.Rows().Thumbnail(item);
    if (!thumb.isNull())
        drag->setPixmap(QPixmap::fromImage(thumb.scaled(64, 46, Qt::KeepAspectRatio)));
    // Blocks until the drop or a cancel. Only copying is offered, so the target is not asked to
    // move the file.
    drag->exec(Qt::CopyAction);
}
