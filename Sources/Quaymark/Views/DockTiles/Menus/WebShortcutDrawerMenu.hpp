#pragma once

#include "Support/Menus/ActionMenu.hpp"

#include <functional>

namespace quaymark {

// The menu of a web shortcut in the shortcuts widget's drawer: Edit, Delete, the Options submenu
// with its two placements, New Shortcut. It knows nothing of shortcuts: the widget gives what
// each item does. Main thread.
namespace WebShortcutDrawerMenu {

// `isPinned`: the shortcut is pinned in Quick Apps rather than kept in the Dock.
ActionMenu make(bool isPinned, std::function<void()> edit, std::function<void()> remove, std::function<void(bool)> setKeptInDock,
                std::function<void(bool)> setPinned, std::function<void()> newShortcut);

} // namespace WebShortcutDrawerMenu

} // namespace quaymark
