#include "Services/WindowPreviews/WindowPreviewHoverStateMachine.hpp"

#include "Support/Panel/PanelCompositionLayout.hpp"

namespace quaymark {

WindowPreviewHoverDecision WindowPreviewHoverStateMachine::beginHover(const WindowPreviewHoverTarget& target,
                                                                      bool drawerIsShowing)
{
    if (pendingTarget && pendingTarget->appID == target.appID) {
        pendingTarget = target;
        return WindowPreviewHoverDecision::alreadyPending();
    }
    if (displayedAppID == target.appID && drawerIsShowing) {
        pendingTarget.reset();
        return WindowPreviewHoverDecision::keepDisplayed();
    }
    pendingTarget = target;
    // Here a displayed application is another one (or the drawer is not showing).
    const bool switching = drawerIsShowing && displayedAppID.has_value();
    return WindowPreviewHoverDecision::scheduleCommit(switching ? kSwitchDelay : kOpenDelay);
}

bool WindowPreviewHoverStateMachine::endHover(const QString& appID, const QPointF& mouse)
{
    if (!pendingTarget || pendingTarget->appID != appID)
        return false;
    if (AppKitRect::contains(AppKitRect::grown(pendingTarget->iconFrame, kIconOutset), mouse))
        return false;
    pendingTarget.reset();
    return true;
}

std::optional<QString> WindowPreviewHoverStateMachine::commitPending()
{
    if (!pendingTarget)
        return std::nullopt;
    displayedAppID = pendingTarget->appID;
    const QString committed = pendingTarget->appID;
    pendingTarget.reset();
    return committed;
}

} // namespace quaymark
