#pragma once

#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Services/Browsers/Chromium/ScriptableChromiumTabIdentityService.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// A tab move of a scriptable Chromium browser, tied to the browser's own ids so that it can be
// checked afterwards: the tab's id, the destination window's id and the 1-based position the
// tab must have there, with the title and address it is known by. Valid only for the snapshot it
// was made from: the ids survive reordering, the positions do not.
struct ScriptableChromiumResolvedMove {
    BrowserAccessibilityTabMoveRequest request; // in snapshot positions
    QString stableTabID;
    QString stableDestinationWindowID;
    int expectedIndex = 0; // from 1
    QString expectedTitle;
    QString expectedURL; // empty when the tab has none
    bool operator==(const ScriptableChromiumResolvedMove&) const = default;
};

// Pure: never guesses. Every ambiguity (two windows alike, two tabs alike) gives no answer.
namespace ScriptableChromiumTabMoveResolver {

// None whenever the move cannot be pinned down uniquely in the snapshot, crosses between a normal
// and a private window, or would leave the tab where it is. `windows`: the browser's window-server
// windows.
std::optional<ScriptableChromiumResolvedMove> resolve(const GenericTabInfo& source, const WindowInfo& destinationWindow,
                                                      const std::optional<GenericTabInfo>& target,
                                                      BrowserTabDropPosition position,
                                                      const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                      const QList<WindowInfo>& windows);

// The one corrective move inside the destination window when the tab landed there at another
// place; none when it stands right, the window is gone, or the tab is not found exactly once.
std::optional<BrowserAccessibilityTabMoveRequest> followUpReorder(const ScriptableChromiumResolvedMove& move,
                                                                  const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                                  const WindowInfo& destinationWindow);

// The snapshot window of a window-server window: the only one with its bounds (within 4 points),
// else among those (or all) the only one whose active tab bears the window's cleaned title.
std::optional<ScriptableChromiumWindowIdentity> uniqueIdentityWindow(const WindowInfo& window,
                                                                    const QList<ScriptableChromiumWindowIdentity>& snapshots);
// The snapshot tab of an accessibility tab: the one at its place when it matches (same address,
// or without one the same cleaned title), else the only one that matches.
std::optional<ScriptableChromiumTabIdentity> uniqueIdentityTab(const GenericTabInfo& tab,
                                                              const QList<ScriptableChromiumTabIdentity>& tabs);

} // namespace ScriptableChromiumTabMoveResolver
} // namespace quaymark
