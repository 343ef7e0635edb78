#pragma once

#include <QRectF>

namespace quaymark {

// Where a context menu with submenus opens so that it and its widest submenu fit to the right of
// the anchor on the screen. Only the horizontal position ever moves. Screen coordinates.
namespace AppContextMenuAnchor {

// Room kept for a submenu even when every submenu is narrower, and the gap beside the menu.
inline constexpr double kMinimumSubmenuWidth = 240;
inline constexpr double kSubmenuGap = 4;
// The menu keeps this far from the visible frame's edges.
inline constexpr double kScreenInset = 8;

// The anchor's x for a menu of `menuWidth` whose widest submenu is `submenuWidth` (0 or less: no
// submenu, x stays). On a screen too narrow for the menu, the visible frame's left edge plus 8.
double adjustedX(double x, double menuWidth, double submenuWidth, const QRectF& visibleFrame);

} // namespace AppContextMenuAnchor
} // namespace quaymark
