#pragma once

#include "Support/Menus/ActionMenu.hpp"

#include "Shortcuts/ShortcutItem.hpp"

#include <QPoint>

#include <memory>

class QMenu;
class QWidget;

namespace quaymark {

class ShortcutActions;

// The menu of a shortcut tile, built afresh for each opening: Edit (not for the Trash), Delete,
// Options (Keep in Dock, Pin in Quick Apps, Show in Finder for a local file), New Shortcut; and
// the web shortcut's menu of the window-preview drawer. The items act through the actions while
// they exist. Main thread.
namespace ShortcutContextMenu {

inline const QString objectName = QStringLiteral("shortcutContextMenu");

ActionMenu make(const ShortcutItem& shortcut, const std::shared_ptr<ShortcutActions>& actions);
ActionMenu webShortcutDrawerMenu(const ShortcutItem& shortcut, const std::shared_ptr<ShortcutActions>& actions);

// Shows the tile's menu at a point of `view`, tracked: the panel and its drawers stay while it is
// open. A menu of this kind still open is closed first, so one right-click shows one menu.
// Returns the Qt menu (deleted once it closed).
QMenu* present(const ShortcutItem& shortcut, const std::shared_ptr<ShortcutActions>& actions, QWidget* view, QPoint point);

} // namespace ShortcutContextMenu

} // namespace quaymark
