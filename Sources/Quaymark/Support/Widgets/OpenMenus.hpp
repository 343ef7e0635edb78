#pragma once

#include <QApplication>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace quaymark {

// The program's open pop-up menus. While one is open the drawers beside the panel keep what they
// show, and a drawer window brought to the front puts the menu back above it.
namespace OpenMenus {

// Whether a pop-up menu of the program is on screen.
inline bool isAnyOpen()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
}

// Whether a point of the screen (Qt's global coordinates) lies on an open pop-up menu of the
// program: the active one or a menu it was opened from.
inline bool contains(const QPoint& global)
{
    for (QWidget* menu = QApplication::activePopupWidget(); qobject_cast<QMenu*>(menu); menu = menu->parentWidget())
        if (menu->isVisible() && menu->frameGeometry().contains(global))
            return true;
    return false;
}

// Raises the open pop-up menus (a submenu after the menus it opened from) above the program's
// other windows.
inline void raiseAbove()
{
    QList<QWidget*> chain;
    for (QWidget* menu = QApplication::activePopupWidget(); qobject_cast<QMenu*>(menu); menu = menu->parentWidget())
        chain.prepend(menu);
    for (QWidget* menu : std::as_const(chain))
        if (menu->isVisible())
            menu->raise();
}

} // namespace OpenMenus
} // namespace quaymark
