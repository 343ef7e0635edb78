#pragma once

#include <QPointF>

#include <functional>

class QMenu;
class QWidget;

namespace quaymark {

// How the panel's tiles, rows and menu buttons put a context menu on screen. The point comes in
// the coordinates of the view it comes with. A shown menu is deleted once it closed.

// The point at which the menu opens: moved left when the menu and its widest submenu would not
// fit to the right of it on its screen. A view outside any window, a point on no screen and a menu
// without submenus leave it as it is, bit for bit.
QPointF adjustedAppContextMenuAnchorPoint(QMenu& menu, QWidget* view, QPointF preferredPoint);

// Pops the menu up with its top-left corner at the adjusted point, untracked. Returns at once;
// `closed` runs once after the menu went, chosen or not (also when it was deleted with its view).
void popUpAppContextMenu(QMenu* menu, QWidget* view, QPointF point, std::function<void()> closed = {});

// The tracked form: the panel, the window-preview and tab-preview drawers stay open while the menu
// is, and it closes itself 80 ms after the pointer left it. The menu shows on the next turn;
// `closed` runs after it went and the protections were lifted.
void presentQuaymarkTrackedMenu(QMenu* menu, QWidget* view, QPointF point, std::function<void()> closed = {});

// The tracked sequence without the tab-preview drawer's part (the menu buttons): the coordinator
// was begun by the caller; this ends it after the menu went. `view` gone by the next turn: the
// coordinator ends and `closed` runs without a menu.
void presentTrackedMenuAfterBegin(QMenu* menu, QWidget* view, QPointF point, std::function<void()> closed);

} // namespace quaymark
