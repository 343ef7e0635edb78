#include "Services/BrowserTabPreviewDrawerController.hpp"

namespace quaymark {

HoverDrawerController::Configuration
BrowserTabPreviewDrawerController::configuration(const HoverDrawerOwnerEnvironment& environment)
{
    auto c = anchoredPreviewConfiguration();
    c.drawerID = drawerID;
    c.defersFrameUpdatesWhileOpening = true;
    c.didShowNotification = didShowNotification;
    c.didFinishCloseNotification = didFinishCloseNotification;
    c.settingsShortcutAction = environment.openSettings;
    return c;
}

BrowserTabPreviewDrawerController::BrowserTabPreviewDrawerController(const HoverDrawerOwnerEnvironment& environment,
                                                                     QObject* parent)
    : HoverDrawerOwner(configuration(environment), environment, parent)
{
    drawer().isAutoCloseBlocked = [this] { return holdsOpen; };
    // Its own transit test: the visible preview grown by the tolerance, or the hovered row.
    registerTransitTest([this](QPointF mouse) {
        const HoverDrawerController& d = drawer();
        if (!d.isVisible() || d.isClosing())
            return false;
        const double o = d.configuration().hoverOutset;
        if (AppKitRect::contains(AppKitRect::grown(d.frame(), o), mouse))
            return true;
        const auto anchor = d.anchorFrame();
        return anchor && AppKitRect::contains(AppKitRect::grown(*anchor, o), mouse);
    });
}

void BrowserTabPreviewDrawerController::installSession(BrowserTabPreviewRecording& recorder, Scheduler& scheduler,
                                                       bool recordingEffective)
{
    m_session = std::make_unique<BrowserTabPreviewSessionModel>(recorder, scheduler, recordingEffective);
    m_placement = std::make_unique<BrowserTabPreviewDrawerPlacementModel>();
    m_feedback = std::make_unique<BrowserTabPreviewActionFeedbackModel>(scheduler);
}

void BrowserTabPreviewDrawerController::hoverTab(const BrowserTabPreviewTarget& target, bool isHovering,
                                                 const std::optional<QRectF>& rowFrame)
{
    if (!isHovering || !m_session)
        return;
    m_placement->beginHover(rowFrame);
    m_feedback->clear();
    const auto& shown = m_session->target();
    if (shown && BrowserTabPreviewCache::logicalIdentity(shown->key) == BrowserTabPreviewCache::logicalIdentity(target.key))
        m_session->updateTarget(target);
    else
        m_session->select(target);
}

void BrowserTabPreviewDrawerController::closeDrawer()
{
    hoverTask.cancel();
    drawer().hidePanel(true, true);
}

void BrowserTabPreviewDrawerController::closeWithMainPanel()
{
    hoverTask.cancel();
    if (m_session)
        m_session->close();
    if (m_feedback)
        m_feedback->clear();
    holdsOpen = false;
    drawer().hidePanel(true, false);
}

} // namespace quaymark
