/*
 * Paints the tab strip and turns mouse input on it into tab, pin and close actions. The tab list,
 * the current tab, the scroll position and the double-press timer live in the host; the band
 * itself keeps the hover and the state of one press. Painting and hit testing walk the tabs alike,
 * from the first visible one at x 4 until one no longer fits whole. A press records what it hit, a
 * move may reorder, and the release decides between closing, pinning and the menu.
 */
#include "diary/CTabBand.h"

#include "diary/CDiaryManager.h"
#include "diary/CMarluneDoc.h"
#include "diary/CMarluneView.h"
#include "diary/CTabBtn.h"
#include "diary/IDiaryHost.h"
#include "res/CommandIds.h"
#include "store/CDiaryStore.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionTab>

QFont CTabBand::CaptionFont()
{
    QFont font(QStringLiteral("Meiryo"));
    font.setPointSizeF(8.5);
    return font;
}

CTabBand::CTabBand(CMarluneDoc& doc, IDiaryHost& host, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_host(host)
{
    setObjectName(QStringLiteral("tabBand"));
    setFont(CaptionFont());
    setFixedHeight(kHeight);
    setMouseTracking(true);
    m_left = new CTabBtn(CTabBtn::ScrollLeft, this);
    m_right = new CTabBtn(CTabBtn::ScrollRight, this);
    m_close = new CTabBtn(CTabBtn::Close, this);
    connect(m_left, &CTabBtn::Triggered, this, &CTabBand::ScrollLeft);
    connect(m_right, &CTabBtn::Triggered, this, &CTabBand::ScrollRight);
    connect(m_close, &CTabBtn::Triggered, this, [this] { m_doc.CloseDiary(); });
}

void CTabBand::resizeEvent(QResizeEvent*)
{
    // Each button is 13 wide, so measured from the right end they cover 47 to 34, 34 to 21 and 20
    // to 7, all inside kButtonsWidth. A wider button needs new offsets here.
    const int y = (kHeight - m_left->height()) / 2;
    m_left->move(width() - 47, y);
    m_right->move(width() - 34, y);
    m_close->move(width() - 20, y);
}

// Adds up widths from the first visible tab and gives up at the first that would cross
// TabsWidth(), so a cut tab counts as not visible. In a band 300 wide, tabs of 100 start at 4 and
// 104; the third would end at 304, past 250, and yields -1. Tabs scrolled off to the left yield -1
// too.
int CTabBand::TabLeft(int index) const
{
    int x = 4;
    for (int i = m_host.FirstVisibleTab(); i < m_host.TabCount(); ++i) {
        const int w = m_host.Tab(i).width;
        if (x + w > TabsWidth())
            return -1;
        if (i == index)
            return x;
        x += w;
    }
    return -1;
}

// Must keep the start and the stop rule of TabLeft() and paintEvent(), or clicks would land on a
// different tab from the one drawn.
int CTabBand::TabAt(int x) const
{
    int left = 4;
    for (int i = m_host.FirstVisibleTab(); i < m_host.TabCount(); ++i) {
        const int w = m_host.Tab(i).width;
        if (left + w > TabsWidth())
            return -1;
        if (x >= left && x < left + w)
            return i;
        left += w;
    }
    return -1;
}

void CTabBand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 255));
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, height() - 1, width(), height() - 1);
    int x = 4;
    for (int i = m_host.FirstVisibleTab(); i < m_host.TabCount(); ++i) {
        const DiaryTab tab = m_host.Tab(i);
        if (x + tab.width > TabsWidth())
            break;
        const QRect r(x, 2, tab.width, height() - 2);
        QStyleOptionTab opt;
        opt.initFrom(this);
        opt.rect = r;
        opt.shape = QTabBar::RoundedNorth;
        opt.position = QStyleOptionTab::Middle;
        if (i == m_host.CurrentTab())
            opt.state |= QStyle::State_Selected;
        style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
        int textLeft = r.left() + 6;
        if (tab.pinned) {
            // The pin: a head and a needle, 10 x 7.
            const QRect pin(textLeft, r.center().y() - 3, 10, 7);
            p.setPen(QColor(60, 60, 60));
            p.setBrush(QColor(220, 60, 60));
            p.drawEllipse(QRect(pin.left(), pin.top(), 6, 6));
            p.drawLine(pin.left() + 5, pin.top() + 3, pin.right(), pin.top() + 3);
            textLeft += 12;
        }
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(textLeft, r.top(), r.right() - kCloseMark - textLeft, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, tab.caption);
        if (i == m_hover) {
            const QRect mark(r.right() - kCloseMark + 3, r.center().y() - 3, 7, 7);
            p.setPen(QPen(QColor(90, 90, 90), 1.5));
            p.drawLine(mark.topLeft(), mark.bottomRight());
            p.drawLine(mark.topRight(), mark.bottomLeft());
        }
        x += tab.width;
    }
}

void CTabBand::ScrollLeft()
{
    // A call that arrives while the host is still changing the first tab returns at once, so
    // scrolling cannot nest.
    if (m_scrolling)
        return;
    m_scrolling = true;
    if (m_host.FirstVisibleTab() > 0)
        m_host.SetFirstVisibleTab(m_host.FirstVisibleTab() - 1);
    m_scrolling = false;
    m_doc.Manager().RepaintTabBands();
}

void CTabBand::ScrollRight()
{
    if (m_scrolling)
        return;
    m_scrolling = true;
    int total = 0;
    for (int i = m_host.FirstVisibleTab(); i < m_host.TabCount(); ++i)
        total += m_host.Tab(i).width;
    if (total > TabsWidth() && m_host.FirstVisibleTab() < m_host.TabCount() - 1)
        m_host.SetFirstVisibleTab(m_host.FirstVisibleTab() + 1);
    m_scrolling = false;
    m_doc.Manager().RepaintTabBands();
}

// A current tab left of the view becomes the first one; one to the right is reached by dropping
// tabs on the left one at a time. The loop ends at the latest when the current tab is itself the
// first, even if it is too wide to fit.
void CTabBand::EnsureCurrentVisible()
{
    const int current = m_host.CurrentTab();
    if (current < 0)
        return;
    if (current < m_host.FirstVisibleTab())
        m_host.SetFirstVisibleTab(current);
    // A band that is not laid out yet has no width to fit into.
    while (width() > kButtonsWidth && TabLeft(current) < 0 && m_host.FirstVisibleTab() < current)
        m_host.SetFirstVisibleTab(m_host.FirstVisibleTab() + 1);
}

void CTabBand::TogglePin(int index)
{
    if (index < 0 || index >= m_host.TabCount())
        return;
    // A copy taken before the change, so tab.pinned still holds the old state and both calls below
    // receive the same new one.
    const DiaryTab tab = m_host.Tab(index);
    m_host.SetTabPinned(index, !tab.pinned);
    if (CMarluneDoc* doc = m_doc.Manager().Find(tab.date))
        doc->SetKeepOpen(!tab.pinned);
    m_doc.Manager().RepaintTabBands();
}

void CTabBand::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    CDiaryManager& manager = m_doc.Manager();
    m_moved = false;
    m_pinToggledOnPress = false;
    // While tabs are hidden on the left, the narrow margin acts as a scroll button and also
    // activates the tab it uncovers. In TabAt() x 4 already belongs to the first tab; here the
    // margin takes it over.
    if (event->button() == Qt::LeftButton && pos.x() <= 4 && m_host.FirstVisibleTab() > 0) {
        ScrollLeft();
        manager.ActivateTab(m_host.FirstVisibleTab());
        return;
    }
    const int index = TabAt(pos.x());
    m_pressed = index;
    if (index < 0)
        return;
    // Read before SetCurrentTab() below: the release must know whether the tab was current before
    // the press, so that the click which activates a tab does not also toggle its pin.
    m_pressedWasCurrent = index == m_host.CurrentTab();
    if (event->button() == Qt::LeftButton) {
        // Qt's default mouseDoubleClickEvent() calls this handler, so the second press of a quick
        // pair arrives here too.
        if (m_pressedWasCurrent && m_host.TabPressPending()) {
            TogglePin(index); // a double press
            // Keeps the release of this press from toggling the pin back.
            m_pinToggledOnPress = true;
            return;
        }
        m_host.StartTabPressTimer();
        // A press on the close mark activates nothing: the activation could close the window that
        // holds this band (an unpinned one) and move the tabs, so the release would miss the mark.
        if (!m_pressedWasCurrent && !OnCloseMark(index, pos.x())) {
            m_host.SetCurrentTab(index);
            manager.ActivateTab(index);
        }
    } else if (event->button() == Qt::RightButton) {
        m_host.SetCurrentTab(index);
        manager.ActivateTab(index);
    }
}

void CTabBand::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int over = TabAt(pos.x());
    if (over != m_hover) {
        m_hover = over;
        update();
    }
    if (!(event->buttons() & Qt::LeftButton) || m_pressed < 0 || !m_pressedWasCurrent)
        return;
    // Dragging the current tab moves it to the place under the pointer.
    const int current = m_host.CurrentTab();
    // With tab 2 current and the pointer over tab 1, tab 2 moves to place 1 and the current index
    // becomes 1, so the next move continues from there. m_moved then makes the release do nothing.
    if (over >= 0 && over != current) {
        m_host.MoveTab(current, over);
        m_host.SetCurrentTab(over);
        m_moved = true;
        m_doc.Manager().RepaintTabBands();
    }
}

void CTabBand::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int index = TabAt(pos.x());
    const int pressed = m_pressed;
    m_pressed = -1;
    if (m_moved || index < 0 || index != pressed)
        return;
    if (event->button() == Qt::RightButton) {
        // The right press has already activated this tab, and ShowTabMenu() relies on that: it
        // works on the manager's active document.
        m_doc.Manager().SaveAllModified();
        ShowTabMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton || m_pinToggledOnPress)
        return;
    if (OnCloseMark(index, pos.x())) {
        if (CMarluneDoc* doc = m_doc.Manager().Find(m_host.Tab(index).date))
            doc->CloseDiary();
        return;
    }
    if (m_pressedWasCurrent)
        TogglePin(index);
}

bool CTabBand::OnCloseMark(int index, int x) const
{
    // No upper bound is tested, as the callers pass an x that TabAt() placed in this tab. A tab at
    // 104 with width 100 has its mark from x 190 on.
    const int left = TabLeft(index);
    return left >= 0 && x >= left + m_host.Tab(index).width - kCloseMark;
}

void CTabBand::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void CTabBand::ShowTabMenu(const QPoint& global)
{
    CDiaryManager& manager = m_doc.Manager();
    CMarluneDoc* doc = manager.Active();
    if (!doc)
        return;
    const bool readOnly = CMarluneDoc::StoreReadOnly(m_host.Store());
    const bool pinned = doc->KeepOpen();
    const bool note = m_host.HasStickyNote(doc->Date());
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("tabMenu"));
    auto add = [&](int id, const QString& text, bool enabled = true) {
        QAction* a = menu.addAction(text, this, [&manager, id] { manager.HandleCommand(id); });
        a->setEnabled(enabled);
    };
    add(Cmd::TogglePin, pinned ? QStringLiteral("ピンを外す(&S)") : QStringLiteral("ピン止めする(&S)"));
    menu.addSeparator();
    add(Cmd::CloseEntry, QStringLiteral("閉じる(&C)\tCtrl+F4"));
    add(Cmd::CloseOthers, QStringLiteral("このタブ以外をすべて閉じる(&R)"));
    menu.addSeparator();
    add(Cmd::SaveUnderDate, QStringLiteral("日付を変えて保存(&A)"), !readOnly);
    add(Cmd::DeleteEntry, QStringLiteral("日記を削除(&D)"), !readOnly);
    menu.addSeparator();
    // At most one of these two is enabled: neither in a read-only store, otherwise the one that
    // fits the note's present state.
    add(Cmd::StickyOn, QStringLiteral("付箋を貼る(&T)"), !readOnly && !note);
    add(Cmd::StickyOff, QStringLiteral("付箋を剥がす(&P)"), !readOnly && note);
    add(Cmd::Attach, QStringLiteral("ファイル・画像の添付(&A)"), !readOnly);
    add(Cmd::CopyDiaryLink, QStringLiteral("日記リンク文字列をコピー(&L)"));
    add(Cmd::MoveSidebar, QStringLiteral("サイドバーをこの日に移動(&E)"));
    menu.exec(global);
}
