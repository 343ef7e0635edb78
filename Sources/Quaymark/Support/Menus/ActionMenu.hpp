#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QWidget;

#include <functional>
#include <memory>

namespace quaymark {

struct ActionMenu;

// One entry of a menu built in code. An entry with `run` is an action; one with `submenu` opens
// that menu; one with neither is informational (shown disabled). The handler is owned by the
// entry and goes with the menu it is shown in.
struct ActionMenuItem {
    QString title;
    bool enabled = true;
    bool checked = false;
    bool isSeparator = false;
    int labelNumber = 0; // a tag dot of this colour label; 0: no image
    std::function<void()> run;
    QIcon icon;                                 // none: no image
    std::shared_ptr<const ActionMenu> submenu;  // set: this entry opens it
    bool checkable = false;                     // an on-off switch showing `checked`
    QString systemImageName;                    // a line icon of the program at 16 points (no `icon` set)
    // A live entry: handed the Qt action made for it and the menu it is in, so its title or state
    // can follow something while that menu exists (connections made with the action as context).
    std::function<void(QAction*, QMenu*)> follow;
    // Set: this entry opens a Qt menu the function makes (a menu that fills itself as it loads).
    std::function<QMenu*(QWidget* parent)> makeSubmenu;

    static ActionMenuItem separator()
    {
        ActionMenuItem item;
        item.enabled = false;
        item.isSeparator = true;
        return item;
    }
    static ActionMenuItem action(QString title, std::function<void()> run)
    {
        ActionMenuItem item;
        item.title = std::move(title);
        item.run = std::move(run);
        return item;
    }
    // A disabled entry that only tells something.
    static ActionMenuItem information(QString title)
    {
        ActionMenuItem item;
        item.title = std::move(title);
        item.enabled = false;
        return item;
    }
    static ActionMenuItem opening(std::shared_ptr<const ActionMenu> menu);
};

// A menu the program builds afresh for one showing: its entries own their handlers. The one
// closure-owning menu of the program; `ActionMenuView` shows it as a Qt menu.
struct ActionMenu {
    QString title;
    QList<ActionMenuItem> items;
    // Runs before any action of this menu and of its submenus that set none of their own.
    std::function<void()> beforeEachAction;
    QString objectName; // the Qt menu's, for finding it


    // Appends a separator unless the menu is empty or already ends with one.
    void addSeparatorIfNeeded()
    {
        if (!items.isEmpty() && !items.last().isSeparator)
            items.append(ActionMenuItem::separator());
    }
    // Drops the separators at the end, so the menu never ends with one.
    void removeTrailingSeparators()
    {
        while (!items.isEmpty() && items.last().isSeparator)
            items.removeLast();
    }
};

inline ActionMenuItem ActionMenuItem::opening(std::shared_ptr<const ActionMenu> menu)
{
    ActionMenuItem item;
    item.title = menu ? menu->title : QString();
    item.submenu = std::move(menu);
    return item;
}

} // namespace quaymark
