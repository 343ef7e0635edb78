#pragma once

#include "Services/Browsers/BrowserTabShortcutAction.hpp"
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
    // Whether a browser tab in the panel is the target of the tab keys; a state that selects no
    // tab leaves the keys unanswered.
    virtual bool hasBrowserTabShortcutSelection() const { return false; }
    // A tab key pressed while the panel shows and a tab is the target.
    virtual void performPanelBrowserTabShortcut(BrowserTabShortcutAction /*action*/) {}
};

} // namespace quaymark
