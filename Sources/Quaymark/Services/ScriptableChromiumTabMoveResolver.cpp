#include "Services/ScriptableChromiumTabMoveResolver.hpp"

#include <cmath>

namespace quaymark {

namespace scriptable_chromium_move_detail {

constexpr double boundsTolerance = 4;

bool sameBounds(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) <= boundsTolerance && std::abs(a.y() - b.y()) <= boundsTolerance
        && std::abs(a.width() - b.width()) <= boundsTolerance && std::abs(a.height() - b.height()) <= boundsTolerance;
}

const ScriptableChromiumWindowIdentity* onlyWindowWithBounds(const QRectF& frame,
                                                              const QList<ScriptableChromiumWindowIdentity>& snapshots)
{
    const ScriptableChromiumWindowIdentity* found = nullptr;
    for (const auto& window : snapshots) {
        if (!sameBounds(window.bounds, frame))
            continue;
        if (found)
            return nullptr;
        found = &window;
    }
    return found;
}

const ScriptableChromiumTabIdentity* tabWithID(const QString& tabID, const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                               const ScriptableChromiumWindowIdentity** window = nullptr)
{
    for (const auto& candidate : snapshots) {
        for (const auto& tab : candidate.tabs) {
            if (tab.tabID == tabID) {
                if (window)
                    *window = &candidate;
                return &tab;
            }
        }
    }
    return nullptr;
}

QList<ScriptableChromiumTabIdentity> tabsWithout(const ScriptableChromiumWindowIdentity& window, const QString& tabID)
{
    QList<ScriptableChromiumTabIdentity> others;
    for (const auto& tab : window.tabs) {
        if (tab.tabID != tabID)
            others.append(tab);
    }
    return others;
}

BrowserAccessibilityTabLocator locator(const GenericTabInfo& tab)
{
    return {tab.ownerPID, tab.windowID, tab.windowFrame, tab.index, tab.title, tab.url};
}

BrowserAccessibilityTabLocator locator(const ScriptableChromiumTabIdentity& tab, const WindowInfo& window)
{
    return {window.ownerPID, window.id, window.frame, tab.index - 1, tab.title,
            tab.url.isEmpty() ? std::nullopt : std::optional(tab.url)};
}

} // namespace scriptable_chromium_move_detail


std::optional<ScriptableChromiumResolvedMove>
ScriptableChromiumTabMoveResolver::resolve(const GenericTabInfo& source, const WindowInfo& destinationWindow,
                                           const std::optional<GenericTabInfo>& target, BrowserTabDropPosition position,
                                           const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                           const QList<WindowInfo>& windows)
{
    if (!windows.contains(destinationWindow))
        return std::nullopt;
    const auto stableTabID = ScriptableChromiumTabIdentityService::stableTabID(source, snapshots);
    const auto* destination = scriptable_chromium_move_detail::onlyWindowWithBounds(destinationWindow.frame, snapshots);
    if (!stableTabID || !destination)
        return std::nullopt;
    const auto* sourceTab = scriptable_chromium_move_detail::tabWithID(*stableTabID, snapshots);
    if (!sourceTab)
        return std::nullopt;
    const auto others = scriptable_chromium_move_detail::tabsWithout(*destination, *stableTabID);

    int expectedIndex = int(others.size()) + 1;
    if (position != BrowserTabDropPosition::end) {
        if (!target)
            return std::nullopt;
        const auto targetID = ScriptableChromiumTabIdentityService::stableTabID(*target, snapshots);
        if (!targetID)
            return std::nullopt;
        int at = -1;
        for (int i = 0; i < others.size(); ++i) {
            if (others[i].tabID == *targetID)
                at = i;
        }
        if (at < 0)
            return std::nullopt;
        expectedIndex = position == BrowserTabDropPosition::before ? at + 1 : at + 2;
    }

    ScriptableChromiumResolvedMove move;
    move.request.source = scriptable_chromium_move_detail::locator(source);
    move.request.destinationWindow = destinationWindow;
    if (target)
        move.request.target = scriptable_chromium_move_detail::locator(*target);
    move.request.position = position;
    move.request.destinationIndex = expectedIndex - 1;
    move.request.verification = BrowserAccessibilityTabMoveVerification::caller;
    move.request.capability = BrowserTabMoveCapability::chromium;
    move.stableTabID = *stableTabID;
    move.stableDestinationWindowID = destination->windowID;
    move.expectedIndex = expectedIndex;
    move.expectedTitle = sourceTab->title;
    move.expectedURL = sourceTab->url;
    return move;
}

std::optional<BrowserAccessibilityTabMoveRequest>
ScriptableChromiumTabMoveResolver::followUpReorder(const ScriptableChromiumResolvedMove& move,
                                                   const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                   const WindowInfo& destinationWindow)
{
    const ScriptableChromiumWindowIdentity* window = nullptr;
    const auto* tab = scriptable_chromium_move_detail::tabWithID(move.stableTabID, snapshots, &window);
    if (!tab || window->windowID != move.stableDestinationWindowID || tab->index == move.expectedIndex
        || move.expectedIndex < 1)
        return std::nullopt;
    const auto others = scriptable_chromium_move_detail::tabsWithout(*window, move.stableTabID);
    BrowserAccessibilityTabMoveRequest request;
    request.source = scriptable_chromium_move_detail::locator(*tab, destinationWindow);
    request.destinationWindow = destinationWindow;
    const int at = move.expectedIndex - 1;
    if (at < others.size()) {
        request.target = scriptable_chromium_move_detail::locator(others[at], destinationWindow);
        request.position = BrowserTabDropPosition::before;
    } else {
        request.position = BrowserTabDropPosition::end;
    }
    request.destinationIndex = at;
    request.verification = BrowserAccessibilityTabMoveVerification::caller;
    request.capability = BrowserTabMoveCapability::chromium;
    return request;
}

} // namespace quaymark
