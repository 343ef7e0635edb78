#pragma once

#include "App/AppDelegate.hpp"
#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include <functional>

namespace quaymark::testing {

// Opens the running program's Quick Settings drawer as its shortcut does, every drawer's animation
// off; its view once shown, or none where it did not open.
inline SettingsDrawerView* openQuickSettingsByShortcut(AppDelegate& delegate,
                                                       const std::function<bool(const std::function<bool()>&)>& runUntil)
{
    ShortcutsWiring* shortcuts = ShortcutsWiring::shared();
    HoverDrawerInstances* drawers = delegate.mainPanel() ? delegate.mainPanel()->hoverDrawers() : nullptr;
    if (!shortcuts || !drawers)
        return nullptr;
    for (auto* owner : drawers->owners())
        owner->drawer().animationsAllowed = [] { return false; };
    shortcuts->openers().click(DrawerShortcutKind::settings);
    SettingsDrawerController& drawer = drawers->settings();
    if (!runUntil([&] { return drawer.isVisible() && drawer.contentHost(); }))
        return nullptr;
    return drawer.contentHost()->findChild<SettingsDrawerView*>();
}

} // namespace quaymark::testing
