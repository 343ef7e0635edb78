#pragma once

#include "Platform/System/PreferenceDomains.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include <memory>

namespace quaymark {

// Whether the user's preferences switch the game-controller pane on ("showGCPrefsPane" of
// "com.apple.GameController" is a true Boolean). A missing domain or another type: off.
bool showsGameControllerPane(const platform::PreferenceDomains& preferences);
// The game-controller tile's settings id; without preferences (the user's own desktop) the tile
// is offered where the desktop's settings program has that page.
inline constexpr const char* gameControllerSettingsID = "com.apple.Game-Controller-Settings.extension";

// The catalogue's environment over the desktop's settings program (anything with
// `supports(settingsID)` and `hasLegacyPane(name)`) and the preference store; the mouse is asked
// from the kernel's input device list. Either may be empty: then nothing of it is installed. A
// settings program with `isLoaded()` makes the offered tiles wait for its index.
template <class Panes>
SettingsDrawerCatalog::Environment settingsDrawerCatalogEnvironment(std::shared_ptr<Panes> panes,
                                                                    std::shared_ptr<platform::PreferenceDomains> preferences)
{
    SettingsDrawerCatalog::Environment environment = SettingsDrawerCatalog::machineEnvironment();
    if (panes) {
        environment.supports = [panes](const QString& settingsID) { return panes->supports(settingsID); };
        environment.hasLegacyPane = [panes](const QString& name) { return panes->hasLegacyPane(name); };
        if constexpr (requires { panes->isLoaded(); })
            environment.isReady = [panes] { return panes->isLoaded(); };
        if constexpr (requires { panes->hasHome(); })
            environment.hasSettingsProgram = [panes] { return panes->hasHome(); };
        if constexpr (requires { panes->judgesAnchoredIDs(); })
            if (panes->judgesAnchoredIDs())
                environment.supportsAnchored = [panes](const QString& settingsID) { return panes->supports(settingsID); };
    }
    if (preferences)
        environment.showsGameControllerPane = [preferences] { return showsGameControllerPane(*preferences); };
    else if (panes)
        environment.showsGameControllerPane = [panes] { return panes->supports(QLatin1String(gameControllerSettingsID)); };
    return environment;
}

} // namespace quaymark
