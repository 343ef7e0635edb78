#pragma once

#include <functional>
#include <memory>

namespace quaymark {

class DrawerShortcutEvents;
class DrawerShortcutOpeners;
class ShortcutActions;

// What the shortcuts widget's tiles use: the menu actions, the drawer shortcuts' openers and
// events, and the sync of the drawer shortcuts (run whenever the widget comes on screen). Start-up
// installs one set; none before. Main thread.
struct ShortcutTileServices {
    std::shared_ptr<ShortcutActions> actions;
    DrawerShortcutOpeners* openers = nullptr;
    DrawerShortcutEvents* events = nullptr;
    std::function<bool()> syncDrawerShortcuts;

    static const ShortcutTileServices* shared() { return s_installed; }
    // Null removes the installed set.
    static void installShared(const ShortcutTileServices* services) { s_installed = services; }

private:
    static inline const ShortcutTileServices* s_installed = nullptr;
};

} // namespace quaymark
