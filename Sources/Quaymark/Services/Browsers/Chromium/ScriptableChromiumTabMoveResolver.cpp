#include "Services/Browsers/Chromium/ScriptableChromiumTabMoveResolver.hpp"

#include "Models/TabMoves/BrowserTabMoveRequest.hpp"
#include "Services/Browsers/Chromium/ChromeWindowMatchingPolicy.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <cmath>

namespace quaymark {

namespace scriptable_chromium_move_detail {

constexpr double boundsTolerance = 4;

bool sameBounds(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) <= boundsTolerance && std::abs(a.y() - b.y()) <= boundsTolerance
        && std::abs(a.width() - b.width()) <= boundsTolerance && std::abs(a.height() - b.height()) <= boundsTolerance;
}

const ScriptableChromiumTabIdentity* activeTab(const ScriptableChromiumWindowIdentity& window)
{
    for (const auto& tab : window.tabs)
        if (tab.index == window.activeTabIndex)
            return &tab;
    return nullptr;
}

bool tabMatches(const GenericTabInfo& tab, const ScriptableChromiumTabIdentity& candidate)
{
    if (tab.url && !tab.url->isEmpty())
        return candidate.url == *tab.url;
    return GenericTabDisplayTitle::cleaned(candidate.title) == GenericTabDisplayTitle::cleaned(tab.title);
}

BrowserAccessibilityTabLocator locator(const GenericTabInfo& tab, int index)
{
    return {tab.ownerPID, tab.windowID, tab.windowFrame, index, tab.title, tab.url};
}

std::optional<QString> urlOrNone(const QString& url)
{
    return url.isEmpty() ? std::nullopt : std::optional(url);
}

} // namespace scriptable_chromium_move_detail

std::optional<ScriptableChromiumWindowIdentity>
ScriptableChromiumTabMoveResolver::uniqueIdentityWindow(const WindowInfo& window,
                                                        const QList<ScriptableChromiumWindowIdentity>& snapshots)
{
    using namespace scriptable_chromium_move_detail;
    QList<ScriptableChromiumWindowIdentity> byBounds;
    for (const auto& candidate : snapshots)
        if (sameBounds(candidate.bounds, window.frame))
            byBounds.append(candidate);
    if (byBounds.size() == 1)
        return byBounds.front();
    const QString title = ChromeWindowMatchingPolicy::cleanTitle(window.title);
    if (title.isEmpty())
        return std::nullopt;
    std::optional<ScriptableChromiumWindowIdentity> found;
    for (const auto& candidate : byBounds.isEmpty() ? snapshots : byBounds) {
        const auto* active = activeTab(candidate);
        if (!active || ChromeWindowMatchingPolicy::cleanTitle(active->title) != title)
            continue;
        if (found)
            return std::nullopt;
        found = candidate;
    }
    return found;
}

std::optional<ScriptableChromiumTabIdentity>
ScriptableChromiumTabMoveResolver::uniqueIdentityTab(const GenericTabInfo& tab, const QList<ScriptableChromiumTabIdentity>& tabs)
{
    using scriptable_chromium_move_detail::tabMatches;
    if (tab.index >= 0 && tab.index < tabs.size() && tabMatches(tab, tabs[tab.index]))
        return tabs[tab.index];
    std::optional<ScriptableChromiumTabIdentity> found;
    for (const auto& candidate : tabs) {
        if (!tabMatches(tab, candidate))
            continue;
        if (found)
            return std::nullopt;
        found = candidate;
    }
    return found;
}

std::optional<ScriptableChromiumResolvedMove>
ScriptableChromiumTabMoveResolver::resolve(const GenericTabInfo& source, const WindowInfo& destinationWindow,
                                           const std::optional<GenericTabInfo>& target, BrowserTabDropPosition position,
                                           const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                           const QList<WindowInfo>& windows)
{
    using namespace scriptable_chromium_move_detail;
    if (source.ownerPID != destinationWindow.ownerPID)
        return std::nullopt;
    const WindowInfo* sourceWindow = nullptr;
    for (const auto& window : windows) {
        if (window.id == source.windowID) {
            sourceWindow = &window;
            break;
        }
    }
    if (!sourceWindow || sourceWindow->ownerPID != source.ownerPID)
        return std::nullopt;
    const auto sourceSnapshot = uniqueIdentityWindow(*sourceWindow, snapshots);
    const auto destinationSnapshot = uniqueIdentityWindow(destinationWindow, snapshots);
    if (!sourceSnapshot || !destinationSnapshot || sourceSnapshot->mode != destinationSnapshot->mode)
        return std::nullopt;
    const auto sourceTab = uniqueIdentityTab(source, sourceSnapshot->tabs);
    if (!sourceTab)
        return std::nullopt;
    std::optional<ScriptableChromiumTabIdentity> targetTab;
    if (!target) {
        if (position != BrowserTabDropPosition::end)
            return std::nullopt;
    } else {
        targetTab = uniqueIdentityTab(*target, destinationSnapshot->tabs);
        if (!targetTab)
            return std::nullopt;
    }

    BrowserTabMovePlan plan;
    plan.sourceIndex = sourceTab->index - 1;
    if (targetTab)
        plan.targetIndex = targetTab->index - 1;
    plan.count = int(destinationSnapshot->tabs.size());
    plan.isSameWindow = sourceSnapshot->windowID == destinationSnapshot->windowID;
    const auto index = BrowserTabMoveRequest::destinationIndex(plan, position);
    if (!index)
        return std::nullopt;

    ScriptableChromiumResolvedMove move;
    move.request.source = locator(source, plan.sourceIndex);
    move.request.destinationWindow = destinationWindow;
    if (target)
        move.request.target = locator(*target, *plan.targetIndex);
    move.request.position = position;
    move.request.destinationIndex = *index;
    move.request.verification = BrowserAccessibilityTabMoveVerification::accessibility;
    move.request.capability = BrowserTabMoveCapability::chromium;
    move.stableTabID = sourceTab->tabID;
    move.stableDestinationWindowID = destinationSnapshot->windowID;
    move.expectedIndex = *index + 1;
    move.expectedTitle = sourceTab->title;
    move.expectedURL = sourceTab->url;
    return move;
}

std::optional<BrowserAccessibilityTabMoveRequest>
ScriptableChromiumTabMoveResolver::followUpReorder(const ScriptableChromiumResolvedMove& move,
                                                   const QList<ScriptableChromiumWindowIdentity>& snapshots,
                                                   const WindowInfo& destinationWindow)
{
    using namespace scriptable_chromium_move_detail;
    const ScriptableChromiumWindowIdentity* window = nullptr;
    for (const auto& candidate : snapshots) {
        if (candidate.windowID == move.stableDestinationWindowID) {
            window = &candidate;
            break;
        }
    }
    if (!window)
        return std::nullopt;
    const auto only = [&](auto predicate) -> const ScriptableChromiumTabIdentity* {
        const ScriptableChromiumTabIdentity* found = nullptr;
        for (const auto& tab : window->tabs) {
            if (!predicate(tab))
                continue;
            if (found)
                return nullptr;
            found = &tab;
        }
        return found;
    };
    const auto* moved = only([&](const ScriptableChromiumTabIdentity& tab) { return tab.tabID == move.stableTabID; });
    if (!moved) {
        const QString title = GenericTabDisplayTitle::cleaned(move.expectedTitle);
        moved = only([&](const ScriptableChromiumTabIdentity& tab) {
            return tab.url == move.expectedURL && GenericTabDisplayTitle::cleaned(tab.title) == title;
        });
    }
    if (!moved || moved->index == move.expectedIndex)
        return std::nullopt;
    const ScriptableChromiumTabIdentity* standing = nullptr;
    for (const auto& tab : window->tabs) {
        if (tab.index == move.expectedIndex) {
            standing = &tab;
            break;
        }
    }
    if (!standing || standing->tabID == moved->tabID)
        return std::nullopt;

    const qint32 pid = move.request.source.ownerPID;
    BrowserAccessibilityTabMoveRequest request;
    request.source = {pid, destinationWindow.id, destinationWindow.frame, moved->index - 1, moved->title, urlOrNone(moved->url)};
    request.destinationWindow = destinationWindow;
    request.target = BrowserAccessibilityTabLocator{pid,
                                                    destinationWindow.id,
                                                    destinationWindow.frame,
                                                    move.expectedIndex - 1,
                                                    standing->title,
                                                    urlOrNone(standing->url)};
    request.position = moved->index < move.expectedIndex ? BrowserTabDropPosition::after : BrowserTabDropPosition::before;
    request.destinationIndex = move.expectedIndex - 1;
    request.verification = BrowserAccessibilityTabMoveVerification::accessibility;
    request.capability = BrowserTabMoveCapability::chromium;
    return request;
}

} // namespace quaymark
