#pragma once

#include "Settings/AppSettings.hpp"

#include <optional>

namespace quaymark {

// What the panel controller needs of the central state. The central state implements it; tests
// hand in their own.
class PanelControllerState {
public:
    virtual ~PanelControllerState() = default;

    virtual const AppSettings& settings() const = 0;
    // Saves the display the pinned panel is locked to (none: unlocked).
    virtual void setPinnedScreenID(std::optional<quint32> displayID) = 0;
    // Re-probes the browser permissions of the running applications (a hidden panel appears).
    virtual void refreshBrowserProgramAccess() = 0;
    // Refreshes what the panel shows, after its first paint.
    virtual void refreshPanelContent(bool refreshBadges) = 0;
    // The panel went away: the browser-tab shortcuts have no target any more.
    virtual void clearBrowserTabShortcutTarget() = 0;
};

} // namespace quaymark
