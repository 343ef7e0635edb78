#pragma once

// A right click through the started program's real X server for the menu it opens, and an entry
// of an open menu chosen with the pointer.
#include "Quaymark/App/X11StartupUser.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace quaymark::testing {

// A right click through the server at that point of the screen, the pointer moved there along
// a path: the menu it opened once it shows, or none. Guarded: a menu that closes on its own
// goes with its actions.
// The click goes where the program's frame and the server's window agree and rest; a click
// that opened nothing (on a busy machine, once in a while) is made again, twice at most, and
// says what it met.
inline QPointer<QMenu> rightClickForMenu(X11StartupUser& user, QWidget* widget, QPoint point)
{
    QPointer<QMenu> menu;
    const QPointer<QWidget> target(widget);
    for (int attempt = 0; attempt < 3 && target; ++attempt) {
        // Where the server cannot tell the window's place, the click goes where the program
        // shows the point, once it has the pointer's motion there.
        const bool clicked = user.clickOn(target, point, 3);
        if (!clicked && target) {
            user.moveOnto(target->mapToGlobal(point));
            user.click(3);
        }
        if (user.stepUntil([&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            }, 10000))
            return menu;
        const QPoint global = target ? target->mapToGlobal(point) : QPoint();
        const QWidget* under = QApplication::widgetAt(global);
        qWarning("rightClickForMenu: no menu after the click at %d,%d (%s, pointer at %d,%d over %s)", global.x(), global.y(),
                 clicked ? "the program had the release" : "clicked where the program shows it", QCursor::pos().x(), QCursor::pos().y(),
                 under ? under->metaObject()->className() : "no widget");
    }
    return nullptr;
}

// That entry chosen with the pointer in the open menu, or in a submenu reached through its entry:
// onto the submenu's entry, then across to it at that height and down to the choice; whether the
// click closed the menus.
inline bool chooseInOpenMenu(X11StartupUser& user, const QPointer<QMenu>& menu, QAction* chosen)
{
    if (!menu || !chosen)
        return false;
    QAction* through = nullptr;
    if (!menu->actions().contains(chosen))
        for (QAction* action : menu->actions())
            if (!through && action->menu() && action->menu()->actions().contains(chosen))
                through = action;
    if (!through && !menu->actions().contains(chosen))
        return false;
    const QPointer<QAction> choice = chosen;
    if (through) {
        user.moveAlong(menu->mapToGlobal(menu->actionGeometry(through).center()));
        const QPointer<QMenu> submenu = menu ? through->menu() : nullptr;
        if (!user.stepUntil([&] { return submenu && submenu->isVisible(); }))
            return false;
        const QPoint target = submenu->mapToGlobal(submenu->actionGeometry(choice).center());
        user.moveAlong(QPoint(target.x(), QCursor::pos().y()));
        if (!submenu || !choice)
            return false;
        user.moveAlong(submenu->mapToGlobal(submenu->actionGeometry(choice).center()));
    } else {
        user.moveAlong(menu->mapToGlobal(menu->actionGeometry(chosen).center()));
    }
    if (!menu)
        return false;
    user.click();
    return user.stepUntil([] { return QApplication::activePopupWidget() == nullptr; });
}

} // namespace quaymark::testing
