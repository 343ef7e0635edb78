#include "Services/GenericBrowserTabMover.hpp"

#include "Services/ScriptableChromiumTabMoveResolver.hpp"

namespace quaymark {

namespace generic_browser_tab_mover_detail {

BrowserAccessibilityTabLocator locator(const GenericTabInfo& tab)
{
    return {tab.ownerPID, tab.windowID, tab.windowFrame, tab.index, tab.title, tab.url};
}

// None when the move cannot be tracked.
std::optional<bool> trackedMove(const GenericBrowserTabMove& move, const GenericBrowserTabMoveSteps& steps)
{
    using namespace GenericBrowserTabMover;
    if (!steps.isAutomationAllowed || !steps.isAutomationAllowed() || !steps.snapshot)
        return std::nullopt;
    const auto snapshot = steps.snapshot();
    if (!snapshot)
        return std::nullopt;
    const auto resolved = ScriptableChromiumTabMoveResolver::resolve(move.source, move.destinationWindow, move.target,
                                                                     move.position, *snapshot, move.windows);
    if (!resolved)
        return std::nullopt;

    const bool canVerify = !move.destinationWindow.bundleIdentifier.value_or(QString()).isEmpty()
        && resolved->expectedIndex >= 1 && steps.verify;
    const ScriptableChromiumTabIdentityService::MoveExpectation expectation{
        resolved->stableTabID, resolved->stableDestinationWindowID, resolved->expectedIndex, resolved->expectedTitle,
        resolved->expectedURL};
    const auto verify = [&](Duration deadline) { return canVerify && steps.verify(expectation, deadline); };

    const bool firstMoved = isSuccess(steps.move(resolved->request));
    if (verify(firstMoved ? verifyAfterMove : verifyAfterUnconfirmedMove))
        return true;
    const auto fresh = steps.snapshot();
    const auto reorder = fresh ? ScriptableChromiumTabMoveResolver::followUpReorder(*resolved, *fresh, move.destinationWindow)
                               : std::nullopt;
    if (reorder && isSuccess(steps.move(*reorder)))
        return verify(verifyAfterReorder);
    return firstMoved && verify(verifyAfterReorder);
}

} // namespace generic_browser_tab_mover_detail

bool GenericBrowserTabMover::isSuccess(const BrowserTabMoveResult& result)
{
    return result.kind == BrowserTabMoveResult::Kind::moved || result.kind == BrowserTabMoveResult::Kind::reopened;
}

BrowserAccessibilityTabMoveRequest GenericBrowserTabMover::plainRequest(const GenericBrowserTabMove& move)
{
    using generic_browser_tab_mover_detail::locator;
    BrowserAccessibilityTabMoveRequest request;
    request.source = locator(move.source);
    request.destinationWindow = move.destinationWindow;
    if (move.target)
        request.target = locator(*move.target);
    request.position = move.position;
    request.destinationIndex = move.destinationIndex;
    request.verification = BrowserAccessibilityTabMoveVerification::accessibility;
    request.capability = move.capability;
    return request;
}

bool GenericBrowserTabMover::run(const GenericBrowserTabMove& move, const GenericBrowserTabMoveSteps& steps)
{
    if (!steps.move)
        return false;
    if (move.capability == BrowserTabMoveCapability::chromium && !move.isDirect) {
        if (const auto tracked = generic_browser_tab_mover_detail::trackedMove(move, steps))
            return *tracked;
    }
    return isSuccess(steps.move(plainRequest(move)));
}

} // namespace quaymark
