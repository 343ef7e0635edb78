#include "Models/TabMoves/BrowserTabMoveRequest.hpp"

#include <algorithm>

namespace quaymark {

QString BrowserTabMoveSource::tabID() const
{
    if (const auto* tab = chromeTab())
        return tab->id;
    return genericTab()->id;
}

QString BrowserTabMoveDestination::id() const
{
    if (const auto* chrome = chromeWindow())
        return QStringLiteral("chrome:") + chrome->windowTabs.chromeWindowID;
    const auto& window = genericWindow()->window;
    return QStringLiteral("generic:%1:%2").arg(window.ownerPID).arg(window.id);
}

namespace {

std::optional<BrowserTabMovePlan> chromePlan(const ChromeTabInfo& source, const BrowserTabMoveDestination::Chrome& destination)
{
    const auto& window = destination.windowTabs;
    BrowserTabMovePlan plan;
    plan.sourceIndex = source.index - 1;
    if (destination.targetTab) {
        if (destination.targetTab->chromeWindowID != window.chromeWindowID)
            return std::nullopt;
        plan.targetIndex = destination.targetTab->index - 1;
    }
    plan.count = int(window.tabs.size());
    plan.isSameWindow = source.chromeWindowID == window.chromeWindowID;
    return plan;
}

std::optional<BrowserTabMovePlan> genericPlan(const GenericTabInfo& source, const BrowserTabMoveDestination::Generic& destination)
{
    const auto& window = destination.window;
    const auto& windowTabs = destination.windowTabs;
    if (source.ownerPID != window.ownerPID || source.ownerPID != windowTabs.ownerPID
        || source.isPrivate != windowTabs.isPrivate || source.bundleIdentifier != window.bundleIdentifier)
        return std::nullopt;
    BrowserTabMovePlan plan;
    plan.sourceIndex = source.index;
    if (const auto& target = destination.targetTab) {
        if (target->ownerPID != source.ownerPID || target->windowID != window.id
            || target->bundleIdentifier != window.bundleIdentifier)
            return std::nullopt;
        plan.targetIndex = target->index;
    }
    plan.count = std::max(1, int(windowTabs.allTabs().size()));
    plan.isSameWindow = source.windowID == window.id;
    return plan;
}

} // namespace

std::optional<BrowserTabMovePlan> BrowserTabMoveRequest::plan() const
{
    if (const auto* tab = source.chromeTab()) {
        if (const auto* window = destination.chromeWindow())
            return chromePlan(*tab, *window);
        return std::nullopt;
    }
    if (const auto* window = destination.genericWindow())
        return genericPlan(*source.genericTab(), *window);
    return std::nullopt;
}

std::optional<int> BrowserTabMoveRequest::insertionSlot(const BrowserTabMovePlan& plan, BrowserTabDropPosition position)
{
    int slot = 0;
    switch (position) {
    case BrowserTabDropPosition::before:
        if (!plan.targetIndex)
            return std::nullopt;
        slot = *plan.targetIndex;
        break;
    case BrowserTabDropPosition::after:
        if (!plan.targetIndex)
            return std::nullopt;
        slot = *plan.targetIndex + 1;
        break;
    case BrowserTabDropPosition::end:
        slot = plan.count;
        break;
    }
    return std::min(plan.count, std::max(slot, 0));
}

std::optional<int> BrowserTabMoveRequest::destinationIndex(const BrowserTabMovePlan& plan, BrowserTabDropPosition position)
{
    const auto slot = insertionSlot(plan, position);
    if (!slot)
        return std::nullopt;
    int index = *slot;
    if (plan.isSameWindow && plan.sourceIndex < index)
        --index;
    const int upper = std::max(0, plan.isSameWindow ? plan.count - 1 : plan.count);
    index = std::clamp(index, 0, upper);
    if (plan.isSameWindow && index == plan.sourceIndex)
        return std::nullopt;
    return index;
}

std::optional<int> BrowserTabMoveRequest::insertionSlot() const
{
    const auto p = plan();
    if (!p)
        return std::nullopt;
    return insertionSlot(*p, position);
}

std::optional<int> BrowserTabMoveRequest::destinationIndex() const
{
    const auto p = plan();
    if (!p)
        return std::nullopt;
    return destinationIndex(*p, position);
}

} // namespace quaymark
