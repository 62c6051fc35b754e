/*
 * Shows a day's attachments as one horizontal strip of thumbnails and icons, and turns mouse, key,
 * drag and menu input into calls on the document and the host. The attachments and their selected
 * flags live in the document; its AttachmentsChanged signal leads to Refresh, which sets the
 * height, scroll range and selection anew. Geometry comes from Strip, a layout built for the
 * current scroll position. A left press on a cell arms a drag and on empty space starts a rubber
 * band; moves carry it on and the release ends it. Menu choices and the Ctrl keys meet in
 * HandleCommand.
 */
#include "diary/CPictureView.h"

#include "diary/CDiaryManager.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/IDiaryHost.h"
#include "platform/AttachmentMime.h"
#include "res/CommandIds.h"
#include "store/CDiaryStore.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QToolTip>
#include <algorithm>

namespace
{
const QColor kBackground(240, 240, 255);
const QColor kSelected(105, 170, 184);
const QColor kFrame(128, 128, 128);
const QColor kBottomLine(192, 192, 192);
constexpr int kEdgeScrollMs = 100;
constexpr int kWheelStep = 10;

// Uses the English locale whatever the system is set to, so 1234567 reads 1,234,567.
QString Grouped(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

QIcon TypeIcon(const QString& name)
{
    // Matched by the extension alone, because the attachment sits in the store and no file of that
    // name need exist on disk. If the theme lacks the type's own icon, its generic one is tried,
    // then the plain file icon.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}
} // namespace

CPictureView::CPictureView(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc), m_host(host), m_flags(doc)
{
    setObjectName(QStringLiteral("pictureView"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    // Set once from the store; whether the shown day may be changed is tested for each drag in
    // dragEnterEvent.
    setAcceptDrops(!CMarluneDoc::StoreReadOnly(host.Store()));
    setFixedHeight(0);
    connect(&doc, &CMarluneDoc::AttachmentsChanged, this, &CPictureView::Refresh);
}

double CPictureView::Scale() const
{
    // 144 dpi gives 1.5; anything below 96 dpi stays at 1, so the layout is not scaled below its
    // base size.
    return std::max(1.0, logicalDpiX() / 96.0);
}

int CPictureView::Count() const
{
    return int(m_doc.Attachments().size());
}

int CPictureView::DocFlags::Count() const
{
    return int(m_doc.Attachments().size());
}

// The index is not checked, so it must lie in 0..Count()-1. The flag is the document's own: what
// m_selection writes through this class is what the painting and the commands here read.
bool CPictureView::DocFlags::Selected(int index) const
{
    return m_doc.Attachments()[size_t(index)].selected;
}

void CPictureView::DocFlags::SetSelected(int index, bool on)
{
    m_doc.Attachments()[size_t(index)].selected = on;
}

CPictureStripLayout CPictureView::Strip() const
{
    // Built anew for each call, so that scale, count and scroll value are current. Its rectangles
    // are in viewport coordinates, and a layout kept across a scroll would put the cells in the
    // wrong place.
    return CPictureStripLayout(Scale(), Count(), horizontalScrollBar()->value());
}

int CPictureView::RowHeight() const
{
    return Strip().RowHeight(width(), horizontalScrollBar()->sizeHint().height());
}

void CPictureView::Refresh()
{
    const int n = Count();
    // The list may have become shorter, so the selection is bounded first, and a drop gap that
    // counted the old cells is forgotten.
    m_selection.Clamp(n);
    m_dropIndex = -1;
    // Tab passes through the row only while it shows something.
    setFocusPolicy(n == 0 ? Qt::NoFocus : Qt::StrongFocus);
    setFixedHeight(RowHeight());
    // A strip 900 wide in a viewport of 600 scrolls over 0..300. One that fits gets 0..0, and
    // wheelEvent then leaves the wheel to the main window.
    horizontalScrollBar()->setRange(0, std::max(0, Strip().StripWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(Strip().ScrollStep());
    viewport()->update();
}

void CPictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The row height is computed from the width too, so a resize can change it. The comparison
    // avoids setting the same height again from inside a resize.
    const int wanted = RowHeight();
    if (height() != wanted)
        setFixedHeight(wanted);
    horizontalScrollBar()->setRange(0, std::max(0, Strip().StripWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void CPictureView::scrollContentsBy(int, int)
{
    viewport()->update();
}

QRect CPictureView::CellRect(int index) const
{
    return Strip().CellRect(index);
}

int CPictureView::CellAt(const QPoint& pos) const
{
    return Strip().CellAt(pos);
}

int CPictureView::GapAt(const QPoint& pos) const
{
    return Strip().GapAt(pos);
}

bool CPictureView::SelectAttachment(int number)
{
    const auto& list = m_doc.Attachments();
    // The number identifies the attachment and is not its place in the row, hence the search.
    // Without a match the selection stays as it was.
    for (int i = 0; i < int(list.size()); ++i)
        if (list[size_t(i)].info.number == number) {
            SelectOnly(i);
            EnsureVisible(i);
            return true;
        }
    return false;
}

void CPictureView::SelectOnly(int index)
{
    m_selection.SelectOnly(m_flags, index);
    viewport()->update();
}

void CPictureView::EnsureVisible(int index)
{
    horizontalScrollBar()->setValue(Strip().ScrollToShow(index, viewport()->width()));
}

// ---- painting ----

void CPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), kBackground);
    if (!horizontalScrollBar()->isVisible()) {
        p.setPen(kBottomLine);
        p.drawLine(0, viewport()->height() - 1, viewport()->width(), viewport()->height() - 1);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto& list = m_doc.Attachments();
    const int icon = int(32 * Scale());
    for (int i = 0; i < int(list.size()); ++i) {
        const CAttachFile& f = list[size_t(i)];
        const QRect cell = CellRect(i);
        if (cell.right() < 0 || cell.left() > viewport()->width())
            continue;
        // Reaches a little past the cell on each side, so that a selection shows as a coloured
        // border around the thumbnail.
        const QRect enlarged = cell.adjusted(-2, -2, 3, 3);
        if (f.isPicture && !f.bitmap.isNull()) {
            if (f.selected) {
                p.fillRect(enlarged, kSelected);
            } else {
                p.setPen(kFrame);
                // drawRect with a one-pixel pen covers one pixel more than the rectangle's width.
                // For a cell over x 10..109 the frame lies at 9 and 110, just outside the
                // thumbnail.
                p.drawRect(cell.adjusted(-1, -1, 0, 0));
            }
            p.drawImage(cell.adjusted(1, 1, -1, -1), f.bitmap);
        } else {
            // Reached also for a picture whose thumbnail is null. Filling the cell with the
            // background again leaves only a coloured ring, so that the icon and name stay
            // readable.
            if (f.selected) {
                p.fillRect(enlarged, kSelected);
                p.fillRect(cell, kBackground);
            }
            const QRect iconRect(cell.center().x() - icon / 2, cell.top(), icon, icon);
            TypeIcon(f.info.name).paint(&p, iconRect);
            const QRect text(cell.left(), iconRect.bottom() + 1, cell.width(),
                             cell.bottom() - iconRect.bottom());
            p.setPen(palette().color(QPalette::Text));
            p.drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                       fontMetrics().elidedText(f.info.name, Qt::ElideRight, cell.width()));
        }
        // The focus is one index kept apart from the selected flags. Its frame shows only while
        // the pane has the keyboard focus, which is why focusOutEvent repaints.
        if (i == m_selection.Focus() && hasFocus()) {
            QStyleOptionFocusRect option;
            option.initFrom(this);
            option.rect = enlarged.adjusted(-1, -1, 1, 1);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
        }
    }
    if (m_dropIndex >= 0)
        p.fillRect(Strip().GapMark(m_dropIndex), Qt::gray);
    if (m_banding && !m_band.isNull()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // The band is kept in strip coordinates; taking off the scroll value brings it back to the
        // viewport.
        option.rect = m_band.normalized().translated(-horizontalScrollBar()->value(), 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

QString CPictureView::Tooltip(int index) const
{
    // The index must be valid; viewportEvent calls this only when CellAt has found a cell.
    const CAttachFile& f = m_doc.Attachments()[size_t(index)];
    if (f.info.compressed)
        return f.info.name + QStringLiteral("\n 圧縮前サイズ: ") + Grouped(f.info.fileSize) +
               QStringLiteral(" バイト") + QStringLiteral("\n 圧縮後サイズ: ") + Grouped(f.info.storedSize) +
               QStringLiteral(" バイト");
    return f.info.name + QStringLiteral("\n サイズ: ") + Grouped(f.info.fileSize) + QStringLiteral(" バイト");
}

bool CPictureView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = CellAt(help->pos());
        // Given the cell's rectangle, Qt hides the tip once the pointer leaves that cell.
        if (i >= 0)
            QToolTip::showText(help->globalPos(), Tooltip(i), viewport(), CellRect(i));
        else
            QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- mouse ----

void CPictureView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int i = CellAt(pos);
    m_pressPos = pos;
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        if (i >= 0) {
            m_selection.LeftPress(m_flags, i, event->modifiers() & Qt::ControlModifier,
                                  event->modifiers() & Qt::ShiftModifier);
            // Only armed: mouseMoveEvent begins the drag once the pointer has gone far enough, so
            // a plain click just selects.
            m_dragArmed = true;
            m_dragSource = i;
        } else {
            m_selection.ClearAll(m_flags);
            m_banding = true;
            // Adding the scroll value ties the start to the strip. A press at x 50 with the strip
            // scrolled by 200 is stored as 250, and stays on the same spot of the strip when it
            // scrolls.
            m_bandStart = pos + QPoint(horizontalScrollBar()->value(), 0);
            m_band = QRect(m_bandStart, m_bandStart);
            m_edgeTimer.start(kEdgeScrollMs, this);
        }
    } else if (event->button() == Qt::RightButton && i >= 0) {
        m_selection.RightPress(m_flags, i);
        // A right press on a cell may end over the body text and insert links there;
        // mouseReleaseEvent decides.
        m_rightArmed = true;
    }
    viewport()->update();
}

void CPictureView::UpdateBand(const QPoint& pos)
{
    m_band = QRect(m_bandStart, pos + QPoint(horizontalScrollBar()->value(), 0)).normalized();
    const QRect band = m_band.translated(-horizontalScrollBar()->value(), 0);
    const CPictureStripLayout strip = Strip();
    // Each flag is written again, so a cell that the band has left is deselected. A band from 250
    // to 290 at scroll value 240 is tested as 10..50 against the viewport rectangles.
    for (int i = 0; i < strip.Count(); ++i)
        m_flags.SetSelected(i, band.intersects(strip.CellRect(i)));
    viewport()->update();
}

void CPictureView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Kept for timerEvent, since a pointer at rest sends no further moves.
    m_lastMouse = pos;
    if (m_banding) {
        UpdateBand(pos);
        return;
    }
    if (!m_dragArmed || (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    if (!viewport()->rect().contains(pos)) {
        // Out of the pane: the selected attachments leave as files.
        m_dragArmed = false;
        m_dropIndex = -1;
        viewport()->update();
        // The press is disarmed before this call, because the drag runs its own event loop and
        // returns only when it is over.
        StartDragOut();
        return;
    }
    // While the document is read-only no drop index is set, and without one the release does not
    // reorder. Dragging out stays possible.
    if (!m_doc.IsReadOnly()) {
        m_dropIndex = GapAt(pos);
        viewport()->update();
    }
}

void CPictureView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_banding) {
            m_banding = false;
            m_edgeTimer.stop();
            m_band = QRect();
            viewport()->update();
        }
        // Read before the fields are reset below. An armed press without a drop index was just a
        // click.
        const bool reorder = m_dragArmed && m_dropIndex >= 0;
        const int source = m_dragSource;
        m_dragArmed = false;
        m_dropIndex = -1;
        viewport()->update();
        if (reorder) {
            // Gaps count the places between cells, so the source borders two of them: cell 2
            // dropped into gap 2 or 3 would stay where it is, and no move is made.
            const int gap = GapAt(pos);
            if (gap != source && gap != source + 1)
                m_doc.MoveSelectedAttachments(gap);
        }
        return;
    }
    if (event->button() == Qt::RightButton) {
        const bool armed = m_rightArmed;
        m_rightArmed = false;
        // Released over the body: the links go in there.
        CMarluneView* body = m_doc.View();
        const QPoint global = event->globalPosition().toPoint();
        // Qt sends the release to the widget that got the press, even when the pointer is over
        // another one. The position therefore goes through global coordinates to be tested against
        // the body.
        if (armed && body && body->rect().contains(body->mapFromGlobal(global))) {
            m_doc.InsertSelectedLinks();
            return;
        }
        ContextMenu(pos);
    }
}

void CPictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int i = CellAt(event->position().toPoint());
    if (i >= 0)
        Open(i);
}

void CPictureView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_edgeTimer.timerId() || !m_banding)
        return QAbstractScrollArea::timerEvent(event);
    // The band reaching an edge scrolls the strip.
    QScrollBar* bar = horizontalScrollBar();
    // Half a scroll step for each tick of 100 ms, and only while the pointer is past the left or
    // right side.
    const int step = Strip().ScrollStep() / 2;
    if (m_lastMouse.x() < 0)
        bar->setValue(bar->value() - step);
    else if (m_lastMouse.x() > viewport()->width())
        bar->setValue(bar->value() + step);
    else
        return;
    // The strip has moved under a still pointer, so the band now ends at another place on the
    // strip and the selection has to be worked out again.
    UpdateBand(m_lastMouse);
}

void CPictureView::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() <= 0) {
        event->ignore(); // the main window takes it
        return;
    }
    // Qt reports 120 for one notch of a common wheel, positive when turned away from the user,
    // hence the subtraction. At scale 1.5 one notch is 15 pixels: turning up takes the value from
    // 100 to 85.
    const int notches = event->angleDelta().y() / 120;
    bar->setValue(bar->value() - notches * int(kWheelStep * Scale()));
    event->accept();
}

void CPictureView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- keys ----

bool CPictureView::event(QEvent* event)
{
    // The main window's shortcuts share these keys (select all, copy and paste of the body, F2 to
    // the title); with the focus here they are the pane's, so they are claimed before the window's
    // shortcuts see them and come to keyPressEvent.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier, which would defeat the exact
        // comparisons below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int k = key->key();
        const bool claimed =
            (mods == Qt::ControlModifier && (k == Qt::Key_A || k == Qt::Key_C || k == Qt::Key_V)) ||
            (mods == Qt::NoModifier &&
             (k == Qt::Key_F2 || k == Qt::Key_Delete || k == Qt::Key_Return || k == Qt::Key_Enter)) ||
            ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
             (k == Qt::Key_Left || k == Qt::Key_Right));
        if (claimed) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CPictureView::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Step returns the cell to show next, which may be scrolled out of view.
        const int to = m_selection.Step(m_flags, event->key() == Qt::Key_Left ? -1 : 1, shift);
        EnsureVisible(to);
        viewport()->update();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Open(m_selection.Focus());
        return;
    case Qt::Key_Delete:
        // The key passes true and the menu command false, so the document can tell the two apart.
        m_doc.DeleteSelectedAttachments(true);
        return;
    case Qt::Key_F2:
        m_doc.RenameSelectedAttachment();
        return;
    default:
        break;
    }
    // These go through HandleCommand and so obey IsCommandEnabled, as the menu items do.
    if (ctrl && event->key() == Qt::Key_C)
        HandleCommand(PaneCmd::Copy);
    else if (ctrl && event->key() == Qt::Key_V)
        HandleCommand(PaneCmd::Paste);
    else if (ctrl && event->key() == Qt::Key_A)
        HandleCommand(PaneCmd::SelectAll);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

// ---- opening, copying, dragging ----

void CPictureView::Open(int index)
{
    // The Enter key passes the focus index unchecked, so the range is tested here.
    if (index < 0 || index >= Count())
        return;
    const CAttachFile& f = m_doc.Attachments()[size_t(index)];
    m_host.ShowAttachment(m_doc.Date(), f.info.number, f.isPicture);
}

QMimeData* CPictureView::SelectedData() const
{
    std::vector<AttachmentRef> refs;
    const DiaryDate d = m_doc.Date();
    for (const CAttachFile& f : m_doc.Attachments())
        if (f.selected)
            refs.push_back({d.year, d.month, d.day, f.info.number});
    // Null tells the callers that nothing is selected. Otherwise they hand the object to the
    // clipboard or the QDrag, which takes ownership.
    if (refs.empty())
        return nullptr;
    CDiaryStore& store = m_host.Store();
    return MakeAttachmentMimeData(
        m_host.TemporaryFolder(), refs, [&](const AttachmentRef& r, const QString& folder) {
            return store.ExtractAttachment({r.year, r.month, r.day}, r.number, folder, false, false);
        });
}

void CPictureView::StartDragOut()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QMimeData* mime = SelectedData();
    QGuiApplication::restoreOverrideCursor();
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The pressed cell supplies the drag image for the whole selection. The range check covers a
    // list that has become shorter since the press.
    if (m_dragSource >= 0 && m_dragSource < Count()) {
        const QImage& thumb = m_doc.Attachments()[size_t(m_dragSource)].bitmap;
        if (!thumb.isNull())
            drag->setPixmap(QPixmap::fromImage(thumb.scaled(kCellWidth, kCellHeight, Qt::KeepAspectRatio)));
    }
    // Only a copy is offered, so the target has no move to choose and the attachments stay in the
    // diary.
    drag->exec(Qt::CopyAction);
}

void CPictureView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // The pane's own drag is refused, or files dragged out and back in would be attached a second
    // time.
    if (event->source() == this || m_doc.IsReadOnly() ||
        !(mime->hasUrls() || mime->hasFormat(kAttachmentInternalFormat))) {
        event->ignore();
        return;
    }
    // Chosen even if the source suggests a move, so that a file manager is not told to remove its
    // originals.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CPictureView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CPictureView::dropEvent(QDropEvent* event)
{
    if (event->source() == this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_doc.TakeAttachmentData(event->mimeData(), false);
}

// ---- commands ----

bool CPictureView::IsCommandEnabled(int id) const
{
    const bool readOnly = m_doc.IsReadOnly();
    const bool any = std::any_of(m_doc.Attachments().begin(), m_doc.Attachments().end(),
                                 [](const CAttachFile& f) { return f.selected; });
    switch (id) {
    case PaneCmd::Copy:
    case PaneCmd::CopyAlso:
    case PaneCmd::Save:
    case PaneCmd::CopyLinks:
        return any;
    case PaneCmd::Paste: {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        return !readOnly && mime &&
               (mime->hasFormat(kAttachmentInternalFormat) || mime->hasUrls() || mime->hasImage());
    }
    case PaneCmd::Delete:
    case PaneCmd::InsertLinks:
    case PaneCmd::TurnRight:
    case PaneCmd::TurnLeft:
    case PaneCmd::TurnHalf:
    case PaneCmd::Rename:
        return !readOnly && any;
    case PaneCmd::Attach:
        return !readOnly;
    default:
        // SelectAll, OpenWithProgram and MoveSidebar end here, and so do unknown ids. Those have
        // to pass, so that HandleCommand can answer false for them.
        return true;
    }
}

bool CPictureView::HandleCommand(int id)
{
    // A disabled command counts as handled, so the result is false only for an id that the switch
    // does not know.
    if (!IsCommandEnabled(id))
        return true;
    switch (id) {
    case PaneCmd::OpenWithProgram:
        // Works on the focused cell and not on the selected flags, so the index needs its own
        // range check.
        if (const int focus = m_selection.Focus(); focus >= 0 && focus < Count())
            m_host.OpenWithProgram(m_doc.Date(), m_doc.Attachments()[size_t(focus)].info.number);
        return true;
    case PaneCmd::Delete:
        m_doc.DeleteSelectedAttachments(false);
        return true;
    case PaneCmd::Save:
        m_doc.SaveSelectedAttachments();
        return true;
    case PaneCmd::Rename:
        m_doc.RenameSelectedAttachment();
        return true;
    case PaneCmd::Copy:
    case PaneCmd::CopyAlso: {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QMimeData* mime = SelectedData();
        QGuiApplication::restoreOverrideCursor();
        if (mime)
            QApplication::clipboard()->setMimeData(mime);
        return true;
    }
    case PaneCmd::Paste: {
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        // The order matters: the bitmap is attached only if the document took nothing from the
        // data, so a clipboard that holds both a file and its pixels does not add the picture
        // twice.
        if (!m_doc.TakeAttachmentData(mime, false) && mime && mime->hasImage())
            m_doc.AttachPicture(qvariant_cast<QImage>(mime->imageData()));
        return true;
    }
    case PaneCmd::SelectAll:
    case PaneCmd::SelectAllKey:
        m_selection.SelectAll(m_flags);
        viewport()->update();
        return true;
    case PaneCmd::InsertLinks:
        m_doc.InsertSelectedLinks();
        return true;
    case PaneCmd::CopyLinks:
        QApplication::clipboard()->setText(m_doc.SelectedLinks());
        return true;
    case PaneCmd::TurnRight:
        m_doc.TurnSelectedAttachments(1);
        return true;
    case PaneCmd::TurnLeft:
        m_doc.TurnSelectedAttachments(-1);
        return true;
    case PaneCmd::TurnHalf:
        // A turn of -2 quarters ends in the same position as one of 2, the value the viewer uses.
        m_doc.TurnSelectedAttachments(-2);
        return true;
    case PaneCmd::Attach:
        m_doc.AttachByDialog();
        return true;
    case PaneCmd::MoveSidebar:
        m_doc.HandleCommand(Cmd::MoveSidebar);
        return true;
    default:
        return false;
    }
}

void CPictureView::ContextMenu(const QPoint& pos)
{
    m_doc.Manager().SaveAllModified();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pictureMenu"));
    const auto add = [&](int id, const QString& text) {
        QAction* a = menu.addAction(text);
        a->setObjectName(QStringLiteral("cmd_%1").arg(id));
        // The state is read when the item is added; HandleCommand tests it again when the item is
        // chosen.
        a->setEnabled(IsCommandEnabled(id));
        connect(a, &QAction::triggered, this, [this, id] { HandleCommand(id); });
    };
    if (CellAt(pos) >= 0) {
        int selected = 0;
        bool anyPicture = false, onePicture = false;
        for (const CAttachFile& f : m_doc.Attachments())
            if (f.selected) {
                ++selected;
                anyPicture |= f.isPicture;
                // Holds the flag of the last selected attachment, so it means something only when
                // selected is 1. A picture followed by a text file gives anyPicture true,
                // onePicture false and a count of 2.
                onePicture = f.isPicture;
            }
        if (selected == 1 && onePicture && m_host.Settings().internalViewer) {
            add(PaneCmd::OpenWithProgram, QStringLiteral("画像をアプリで開く(&B)"));
            menu.addSeparator();
        }
        add(PaneCmd::Copy, QStringLiteral("コピー(&C)\tCtrl+C"));
        add(PaneCmd::Paste, QStringLiteral("貼り付け(&P)\tCtrl+V"));
        add(PaneCmd::SelectAll, QStringLiteral("すべて選択(&A)"));
        if (anyPicture) {
            menu.addSeparator();
            add(PaneCmd::InsertLinks, QStringLiteral("画像リンクを本文に挿入(&I)"));
            add(PaneCmd::CopyLinks, QStringLiteral("画像リンク文字列をコピー(&J)"));
            menu.addSeparator();
            add(PaneCmd::TurnRight, QStringLiteral("画像を右に回転(&R)"));
            add(PaneCmd::TurnLeft, QStringLiteral("画像を左に回転(&L)"));
            add(PaneCmd::TurnHalf, QStringLiteral("画像を180度回転(&X)"));
        }
        menu.addSeparator();
        add(PaneCmd::Save, QStringLiteral("添付ファイルを保存(&S)"));
        add(PaneCmd::Rename, QStringLiteral("ファイル名を変更(&N)\tF2"));
        add(PaneCmd::Delete, QStringLiteral("添付ファイルを削除(&D)"));
    } else {
        add(PaneCmd::SelectAll, QStringLiteral("すべて選択(&A)"));
        add(PaneCmd::Paste, QStringLiteral("貼り付け(&P)\tCtrl+V"));
        menu.addSeparator();
        add(PaneCmd::Attach, QStringLiteral("ファイル・画像の添付(&I)"));
        add(PaneCmd::MoveSidebar, QStringLiteral("サイドバーをこの日に移動(&E)"));
    }
    menu.exec(viewport()->mapToGlobal(pos));
}
