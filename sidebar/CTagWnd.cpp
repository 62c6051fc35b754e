/*
 * Shows one sticky note as a small frameless window that sits at a side of the host's reference
 * rectangle and can be dragged along it. The window keeps its own copy of the note; font, size and
 * opacity are derived from it and must be renewed when it changes. Dragging and the style commands
 * change the copy and save it through the host, while opening, removing and editing are left to
 * the host. The host's read-only state blocks every change to the note.
 */
#include "sidebar/CTagWnd.h"

#include "sidebar/ITagHost.h"
#include "sidebar/SidebarLook.h"
#include "sidebar/SidebarMenus.h"
#include "sidebar/TagLogic.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace
{
// The menu's commands.
constexpr int kOpenEntry = 32826;
constexpr int kRemove = 32860;
constexpr int kMoveSidebar = 33057;
constexpr int kSettings = 32829;
constexpr int kFirstStyle = 33021; // "スタイル1" .. 33030 "スタイル10"
constexpr int kLastStyle = 33030;
const QColor kBorder(128, 128, 128);
} // namespace

// The tool window stays above its owner and takes no focus, so showing or clicking a note does not
// interrupt typing. MakeFont() comes before Resize(), which measures the text with that font.
CTagWnd::CTagWnd(ITagHost& host, const StickyNote& note, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_host(host),
      m_note(note)
{
    setObjectName(QStringLiteral("TagWnd"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    MakeFont();
    Resize();
    ApplyOpacity();
}

// Takes over everything except the date, by which the host is asked to open or remove the note. It
// neither saves nor moves the window; the position is set by Place().
void CTagWnd::SetNote(const StickyNote& note)
{
    const DiaryDate date = m_note.date;
    m_note = note;
    m_note.date = date;
    MakeFont();
    Resize();
    ApplyOpacity();
    update();
}

void CTagWnd::MakeFont()
{
    m_font = QFont(m_note.face);
    // A height of 0 or less falls back to 12 before scaling, and the result is at least 1, as
    // setPixelSize() needs a positive size.
    m_font.setPixelSize(
        std::max(1, sidebar::Scale(m_note.height > 0 ? m_note.height : 12, m_host.DotsPerInch())));
    m_font.setWeight(QFont::Weight(std::clamp(int(m_note.weight), 100, 900)));
    m_font.setItalic(m_note.italic);
}

void CTagWnd::Resize()
{
    const QFontMetrics metrics(m_font);
    // Of these 5 units paintEvent() uses 3 as the inset at the left and top, which leaves 2 for
    // the other sides.
    const int margin = sidebar::Scale(5, m_host.DotsPerInch());
    setFixedSize(metrics.horizontalAdvance(m_note.text) + margin, metrics.height() + margin);
}

void CTagWnd::ApplyOpacity()
{
    // The host turns the note's rate into a value out of 255; Qt expects 0.0 to 1.0.
    setWindowOpacity(m_host.Opacity(m_note.transparency) / 255.0);
}

void CTagWnd::Place(const QRect& reference)
{
    move(tag::PlaceNote(reference, size(), m_note.rightEdge, int(m_note.position)));
}

// m_phase combines the timer's phase with the note's own conditions: a blink kind is set and today
// lies in the period. It returns true, and repaints, only when that combined state changes.
bool CTagWnd::SetBlinkPhase(bool phase, const QDate& today)
{
    const bool on = m_note.blink != 0 && phase && tag::InBlinkPeriod(m_note, today);
    if (on == m_phase)
        return false;
    m_phase = on;
    update();
    return true;
}

bool CTagWnd::Save()
{
    return m_host.SaveNote(m_note);
}

void CTagWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, sidebar::FromColorRef(m_note.background));
    // Kind 1 blinks by leaving the text out during the on phase.
    if (!(m_phase && m_note.blink == 1)) {
        const int inset = sidebar::Scale(3, m_host.DotsPerInch());
        p.setFont(m_font);
        p.setPen(sidebar::FromColorRef(m_note.textColour));
        p.drawText(r.adjusted(inset, inset, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   m_note.text);
    }
    // Kind 2 inverts the finished picture by XOR with white: black on yellow becomes white on
    // blue. The normal mode is restored before the border is drawn, so the border keeps its
    // colour.
    if (m_phase && m_note.blink == 2) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(r, Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The side that touches the main window stays open.
    p.setPen(kBorder);
    const int right = r.width() - 1, bottom = r.height() - 1;
    p.drawLine(0, 0, right, 0);
    p.drawLine(0, bottom, right, bottom);
    if (m_note.rightEdge)
        p.drawLine(right, 0, right, bottom);
    else
        p.drawLine(0, 0, 0, bottom);
}

void CTagWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The starting place is stored even in read-only state, because the double click handler puts
    // the note back to it.
    m_pressEdge = m_note.rightEdge;
    m_pressPosition = m_note.position;
    if (m_host.ReadOnly())
        return;
    m_dragging = true;
    // The reference rectangle and the grab point are fixed for the whole drag, so the note stays
    // under the pointer at the height where it was taken.
    m_dragReference = m_host.ReferenceRect();
    m_grabOffsetY = event->position().toPoint().y();
}

void CTagWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const tag::DragPlace place =
        tag::DragNote(m_dragReference, size(), event->globalPosition().toPoint(), m_grabOffsetY);
    // The copy follows the pointer at once, but is not saved until the button is released.
    m_note.rightEdge = place.rightEdge;
    m_note.position = uint32_t(place.position);
    move(place.topLeft);
    update();
}

void CTagWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        // A plain click leaves side and position unchanged and causes no save.
        if (m_note.rightEdge != m_pressEdge || m_note.position != m_pressPosition)
            Save();
        return;
    }
    if (event->button() == Qt::RightButton && !m_dragging) {
        std::unique_ptr<QMenu> menu = MakeMenu();
        int chosen = 0;
        // exec() blocks until the menu closes, so the local `chosen` outlives the handler. It
        // stays 0 when the menu is dismissed, hence no command may have the number 0.
        connect(menu.get(), &QMenu::triggered, menu.get(),
                [&chosen](QAction* a) { chosen = a->data().toInt(); });
        menu->exec(event->globalPosition().toPoint());
        menu.reset();
        if (chosen)
            RunCommand(chosen);
    }
}

void CTagWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Clearing this makes the release that follows the double click do nothing.
    m_dragging = false;
    // The double click's first press may have started a drag: the note goes back where it was.
    const bool moved = m_note.rightEdge != m_pressEdge || m_note.position != m_pressPosition;
    m_note.rightEdge = m_pressEdge;
    m_note.position = m_pressPosition;
    Place(m_host.ReferenceRect());
    update();
    // The first release may already have saved the moved place, so the restored one has to be
    // saved over it.
    if (moved && !m_host.ReadOnly())
        Save();
    m_host.OpenNoteEntry(m_note.date);
}

// Each action carries its command in data(), which the release handler reads. Entries that change
// the note are disabled in read-only state; opening and moving the sidebar stay available.
std::unique_ptr<QMenu> CTagWnd::MakeMenu()
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("付箋Wnd"));
    QFont font(QStringLiteral("Meiryo"));
    font.setPointSize(9);
    menu->setFont(font);
    const bool writable = !m_host.ReadOnly();
    auto add = [&menu](int command, const QString& text, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(command);
        a->setEnabled(enabled);
    };
    add(kOpenEntry, QStringLiteral("この日記を開く"), true);
    add(kRemove, QStringLiteral("剥がす"), writable);
    add(kMoveSidebar, QStringLiteral("サイドバーをこの日に移動"), true);
    menu->addSeparator();
    add(kSettings, QStringLiteral("付箋の詳細設定"), writable);
    menu->addSeparator();
    for (int style = 1; style <= 10; ++style) {
        // No data is set here, so the style item must itself carry the number RunCommand()
        // expects, kFirstStyle + style - 1.
        auto* item = new sidebar::CStyleMenuItem(style, menu.get());
        item->setEnabled(writable);
        menu->addAction(item);
    }
    return menu;
}

// Read-only is tested again here, so a changing command is refused even if it did not come from an
// enabled menu entry. Removing returns straight after the host call and does not use the note
// again.
void CTagWnd::RunCommand(int command)
{
    switch (command) {
    case kOpenEntry:
        m_host.OpenNoteEntry(m_note.date);
        return;
    case kRemove:
        if (!m_host.ReadOnly())
            m_host.RemoveNote(m_note.date);
        return;
    case kMoveSidebar:
        m_host.MoveSidebarTo(m_note.date);
        return;
    case kSettings:
        if (!m_host.ReadOnly())
            m_host.EditNote(*this);
        return;
    default:
        break;
    }
    if (command >= kFirstStyle && command <= kLastStyle && !m_host.ReadOnly()) {
        // Command 33021 gives style 1 and 33030 gives style 10. A style replaces just the two
        // colours; text, font and blinking stay.
        const sidebar::DateStyle style = sidebar::StyleAt(command - kFirstStyle + 1);
        m_note.textColour = sidebar::ToColorRef(style.text);
        m_note.background = sidebar::ToColorRef(style.background);
        Resize();
        m_host.NoteResized();
        Save();
        update();
        ApplyOpacity();
    }
}
