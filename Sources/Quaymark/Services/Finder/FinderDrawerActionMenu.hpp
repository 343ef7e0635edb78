#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace quaymark {

struct FinderDrawerActionMenu;

// A menu the drawer builds in code: plain items that run a handler, owned with the menu.
struct FinderDrawerActionMenuItem {
    QString title;
    bool enabled = true;
    bool checked = false;
    bool isSeparator = false;
    int labelNumber = 0; // a tag dot of this colour label; 0: no image
    std::function<void()> run;
    bool checkable = false;        // an on-off switch showing `checked`
    QString systemImageName;       // a line icon of the program at 16 points; empty: none
    std::shared_ptr<const FinderDrawerActionMenu> submenu; // set: the item opens this menu

    static FinderDrawerActionMenuItem separator() { return FinderDrawerActionMenuItem{{}, false, false, true, 0, {}}; }
};

struct FinderDrawerActionMenu {
    QString title;
    QList<FinderDrawerActionMenuItem> items;
};

} // namespace quaymark
