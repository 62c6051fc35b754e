// The frame's menus (one while no entry is open, one while entries are open) and its accelerator
// table, as data: the frame builds its menu bar and shortcuts from these tables.
#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

struct MenuItem {
    enum Kind { Command, Separator, Submenu, RecentSubmenu };
    Kind kind = Command;
    int id = 0;
    QString text;
    std::vector<MenuItem> children; // for Submenu
};

struct MenuPopup {
    QString title;
    std::vector<MenuItem> items;
};

// The menu while no entry is open (`entriesOpen` false) or while one is.
std::vector<MenuPopup> MainMenu(bool entriesOpen);
// The text of the recent-entries submenu, which the frame refills before each menu opens.
QString RecentSubmenuTitle();
// The text of the format-bar item, which plain-text mode removes.
inline constexpr int kFormatBarPopup = 3;

struct Accelerator {
    int id;
    QKeySequence keys;
};
const std::vector<Accelerator>& AcceleratorTable();
