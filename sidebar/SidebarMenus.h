// The popup menus of the day list and the calendar. Each action carries its command number in
// data(); the eleven style items are drawn in their own colours.
#pragma once

#include <QMenu>
#include <QWidgetAction>
#include <memory>

namespace sidebar
{

// What the menus enable: a menu offers only what applies to the date it was opened on.
struct DayMenuState {
    bool rowExists = true;
    bool writable = true;
    bool hasStickyNote = false;
    bool internalViewer = true;
};

enum class DayMenuKind { Day, Picture, File };
// "日付Wnd" (with "SidebarPic"/"SidebarFile" items in front for an attachment).
std::unique_ptr<QMenu> MakeDayMenu(DayMenuKind kind, const DayMenuState& state);
// "日付Wnd月" and "日付Wnd年".
std::unique_ptr<QMenu> MakeMonthNoteMenu(const DayMenuState& state);
std::unique_ptr<QMenu> MakeYearNoteMenu(const DayMenuState& state);
// "月選択" with `calendarMonth` ticked.
std::unique_ptr<QMenu> MakeMonthChoiceMenu(int calendarMonth);
// "年選択": 35 years from calendar::YearMenuBase(shownYear), the shown year ticked.
std::unique_ptr<QMenu> MakeYearChoiceMenu(int shownYear);

// The action of `command` in `menu` (searching submenus), or null.
QAction* FindCommand(QMenu& menu, int command);

// A style item: painted in the style's colours, with an inner black frame while it is hovered.
class CStyleMenuItem : public QWidgetAction
{
    Q_OBJECT
public:
    CStyleMenuItem(int styleIndex, QObject* parent);
    int StyleIndex() const { return m_style; }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    int m_style;
};

} // namespace sidebar
