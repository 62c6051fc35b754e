/*
 * Builds the sidebar's popup menus from a snapshot of state passed in by the caller. Every item
 * made here carries its command number in its data, and choosing one only triggers the action;
 * running the command is left to whoever shows the menu. Attachment menus put their own items in
 * front of the same day items. Style entries are widget actions that paint themselves and so must
 * also trigger and close the menu themselves. Each menu is built afresh and handed over to the
 * caller, with its enabled and ticked states fixed at that moment.
 */
#include "sidebar/SidebarMenus.h"

#include "sidebar/CalendarModel.h"
#include "sidebar/SidebarLook.h"

#include <QMouseEvent>
#include <QPainter>

namespace sidebar
{
namespace
{
// The command goes into data(), where FindCommand looks for it; the returned action belongs to the
// menu, so callers only adjust it.
QAction* Add(QMenu& menu, int command, const QString& text, bool enabled = true)
{
    QAction* a = menu.addAction(text);
    a->setData(command);
    a->setEnabled(enabled);
    return a;
}

// Draws one style entry and turns a click into its action. It keeps a reference to the action,
// which must therefore outlive the widget.
class StyleItemWidget : public QWidget
{
public:
    StyleItemWidget(CStyleMenuItem& action, QWidget* parent) : QWidget(parent), m_action(action)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setMinimumSize(120, fontMetrics().height() + 8);
        setObjectName(QStringLiteral("style%1").arg(action.StyleIndex()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const DateStyle style = StyleAt(m_action.StyleIndex());
        // An outline drawn with a one-pixel pen reaches one pixel past its rectangle on the right
        // and bottom. The larger insets there leave even margins: 2 at the sides, 1 above and
        // below.
        const QRect r = rect().adjusted(2, 1, -3, -2);
        p.fillRect(r, style.background);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(r);
        if (underMouse()) {
            p.setPen(Qt::black);
            p.drawRect(r.adjusted(2, 2, -2, -2));
        }
        p.setPen(style.text);
        p.drawText(r, Qt::AlignCenter, m_action.text());
    }
    // The inner frame depends on underMouse(), so entering and leaving must each cause a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A press that is dragged off the item before release chooses nothing.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
            return;
        m_action.trigger(); // the menu sees it through its triggered() signal
        // The click is handled here and not by QMenu, so the popup has to be closed explicitly;
        // the nearest QMenu among the parents is the one showing this item.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                menu->close();
                break;
            }
    }

private:
    CStyleMenuItem& m_action;
};

// Shared tail of the three day menus. Opening, deleting and sticking need an existing row, while
// colours and styles need only a writable store. "On this day" and the link copy are offered in
// any state.
void AddDayItems(QMenu& menu, const DayMenuState& s)
{
    Add(menu, cmd::OpenDay, QStringLiteral("開く(&O)"), s.rowExists);
    Add(menu, cmd::DeleteDay, QStringLiteral("日記を削除(&D)"), s.rowExists && s.writable);
    Add(menu, cmd::OnThisDay, QStringLiteral("この日の日記(&Y)"));
    menu.addSeparator();
    // At most one of this pair is enabled, by whether a note is already stuck; without a row or
    // write access both are off.
    Add(menu, cmd::StickDay, QStringLiteral("付箋を貼る(&F)"), s.rowExists && s.writable && !s.hasStickyNote);
    Add(menu, cmd::UnstickDay, QStringLiteral("付箋を剥がす(&R)"),
        s.rowExists && s.writable && s.hasStickyNote);
    menu.addSeparator();
    Add(menu, cmd::CopyDayLink, QStringLiteral("日記リンク文字列をコピー(&L)"));
    menu.addSeparator();
    Add(menu, cmd::Colours, QStringLiteral("色の設定(&C)..."), s.writable);
    for (int i = 0; i < kStyleCount; ++i) {
        // addAction() does not take ownership of an existing action, so the menu is made its
        // parent to have it deleted along with the menu.
        auto* item = new CStyleMenuItem(i, &menu);
        item->setEnabled(s.writable);
        menu.addAction(item);
    }
}
} // namespace

CStyleMenuItem::CStyleMenuItem(int styleIndex, QObject* parent) : QWidgetAction(parent), m_style(styleIndex)
{
    setText(styleIndex == 0 ? QStringLiteral("スタイルなし") : QStringLiteral("スタイル%1").arg(styleIndex));
    // Style ids are consecutive: style 10 gives 33020 + 10 = 33030.
    setData(cmd::StyleNone + styleIndex);
}

// Qt calls this when the action is put into a menu; the given parent lets the widget find that
// menu again on a click.
QWidget* CStyleMenuItem::createWidget(QWidget* parent)
{
    return new StyleItemWidget(*this, parent);
}

std::unique_ptr<QMenu> MakeDayMenu(DayMenuKind kind, const DayMenuState& s)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(kind == DayMenuKind::Picture ? QStringLiteral("SidebarPic")
                        : kind == DayMenuKind::File  ? QStringLiteral("SidebarFile")
                                                     : QStringLiteral("日付Wnd"));
    // Attachment items come first; the day items after the separator still act on the whole day.
    if (kind != DayMenuKind::Day) {
        const bool picture = kind == DayMenuKind::Picture;
        Add(*menu, cmd::OpenDayEntry, QStringLiteral("日記を開く(&O)"));
        // Left out altogether, not greyed, when the internal viewer is off.
        if (picture && s.internalViewer)
            Add(*menu, cmd::PictureInApp, QStringLiteral("画像をアプリで開く(&A)"));
        Add(*menu, cmd::CopyAttachment,
            picture ? QStringLiteral("画像のコピー(&C)") : QStringLiteral("ファイルのコピー(&C)"));
        if (picture) {
            Add(*menu, cmd::CopyPictureLink, QStringLiteral("画像リンク文字列をコピー(&K)"));
            menu->addSeparator();
            Add(*menu, cmd::RotateRight, QStringLiteral("右に90度回転"), s.writable);
            Add(*menu, cmd::RotateLeft, QStringLiteral("左に90度回転"), s.writable);
            Add(*menu, cmd::Rotate180, QStringLiteral("180度回転"), s.writable);
        }
        menu->addSeparator();
    }
    AddDayItems(*menu, s);
    return menu;
}

std::unique_ptr<QMenu> MakeMonthNoteMenu(const DayMenuState& s)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("日付Wnd月"));
    // Stays enabled without a row, unlike the day menu's open item; deleting and sticking do need
    // the row.
    Add(*menu, cmd::OpenMonthNote, QStringLiteral("開く(&O)"));
    Add(*menu, cmd::DeleteMonthNote, QStringLiteral("削除(&D)"), s.rowExists && s.writable);
    menu->addSeparator();
    Add(*menu, cmd::StickMonth, QStringLiteral("付箋を貼る(&F)"),
        s.rowExists && s.writable && !s.hasStickyNote);
    Add(*menu, cmd::UnstickMonth, QStringLiteral("付箋を剥がす(&R)"),
        s.rowExists && s.writable && s.hasStickyNote);
    menu->addSeparator();
    Add(*menu, cmd::CopyMonthLink, QStringLiteral("日記リンク文字列をコピー(&L)"));
    return menu;
}

// rowExists is not consulted here: deleting and sticking depend on write access and the sticky
// state alone.
std::unique_ptr<QMenu> MakeYearNoteMenu(const DayMenuState& s)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("日付Wnd年"));
    Add(*menu, cmd::OpenYearNote, QStringLiteral("開く(&O)"));
    Add(*menu, cmd::DeleteYearNote, QStringLiteral("削除(&D)"), s.writable);
    menu->addSeparator();
    Add(*menu, cmd::StickYear, QStringLiteral("付箋を貼る(&F)"), s.writable && !s.hasStickyNote);
    Add(*menu, cmd::UnstickYear, QStringLiteral("付箋を剥がす(&R)"), s.writable && s.hasStickyNote);
    menu->addSeparator();
    Add(*menu, cmd::CopyYearLink, QStringLiteral("日記リンク文字列をコピー(&L)"));
    return menu;
}

std::unique_ptr<QMenu> MakeMonthChoiceMenu(int calendarMonth)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("月選択"));
    Add(*menu, cmd::MonthMenuOpen, QStringLiteral("月ノートを開く(&O)"));
    Add(*menu, cmd::ThisMonth, QStringLiteral("今月(&T)"));
    menu->addSeparator();
    for (int m = 1; m <= 12; ++m) {
        // Month ids are consecutive, so December is 32907 + 12 - 1 = 32918.
        QAction* a = Add(*menu, cmd::Month1 + m - 1, QStringLiteral("%1月").arg(m));
        a->setCheckable(true);
        // A value outside 1..12 leaves every month unticked.
        a->setChecked(m == calendarMonth);
    }
    menu->addSeparator();
    Add(*menu, cmd::YearMonthDialog, QStringLiteral("年月の指定(&S)..."));
    return menu;
}

std::unique_ptr<QMenu> MakeYearChoiceMenu(int shownYear)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("年選択"));
    Add(*menu, cmd::YearMenuOpen, QStringLiteral("年ノートを開く(&O)"));
    Add(*menu, cmd::ThisYear, QStringLiteral("今年(&T)"));
    // The ids stand for positions, not years, so the code that runs a choice must add
    // YearItemIndex() to this same base. With a base of 2000, id 32968 at position 11 means 2011.
    const int base = calendar::YearMenuBase(shownYear);
    const auto& items = cmd::YearItems();
    for (size_t k = 0; k < items.size(); ++k) {
        const int year = base + int(k);
        QAction* a = Add(*menu, items[k], QStringLiteral("%1年").arg(year));
        a->setCheckable(true);
        a->setChecked(year == shownYear);
    }
    return menu;
}

// Depth first in menu order, returning the first match; an action's own number is tested before
// its submenu is entered.
QAction* FindCommand(QMenu& menu, int command)
{
    for (QAction* a : menu.actions()) {
        // An action without data reads as 0, so separators are ruled out explicitly.
        if (a->data().toInt() == command && !a->isSeparator())
            return a;
        if (a->menu())
            if (QAction* inner = FindCommand(*a->menu(), command))
                return inner;
    }
    return nullptr;
}

} // namespace sidebar
