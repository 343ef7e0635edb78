#pragma once

#include "Models/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/GenericTabInfo.hpp"
#include "Models/WindowInfo.hpp"
#include "Services/ScriptableChromiumTabIdentityService.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// A tab move of a scriptable Chromium browser, tied to the browser's own ids so that it can be
// checked afterwards: the tab's id, the destination window's id and the 1-based position the
// tab must have there, with the title and address it is known by.
struct ScriptableChromiumResolvedMove {
    BrowserAccessibilityTabMoveRequest request;
    QString stableTabID;
    QString stableDestinationWindowID;
    int expectedIndex = 0; // from 1
    QString expectedTitle;
    QString expectedURL;
    bool operator==(const ScriptableChromiumResolvedMove&) const = default;
};

namespace ScriptableChromiumTabMoveResolver {

// None when the source tab, the destination window (by its bounds, among the application's
// windows) or, for before and after, the target tab cannot be found in the snapshot.
std::optional<ScriptableChromiumResolvedMove> resolve(const GenericTabInfo& source, const WindowInfo& destinationWindow,
                                                      const std::optional<GenericTabInfo>& target,
                                                      BrowserTabDropPosition position,
                                                      const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                      const QList<WindowInfo>& windows);

// A move inside the destination window that puts the tab at its expected position; none when the
// tab is not in the destination window or already stands there.
std::optional<BrowserAccessibilityTabMoveRequest> followUpReorder(const ScriptableChromiumResolvedMove& move,
                                                                  const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                                  const WindowInfo& destinationWindow);

} // namespace ScriptableChromiumTabMoveResolver
} // namespace quaymark
