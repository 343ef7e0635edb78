#include "Services/Panel/HoverDrawerController.hpp"

#include "Support/QuaymarkScreens.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Services/Panel/DrawerHoverCoordinator.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Support/QuaymarkDebug.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace quaymark {

using namespace AppKitRect;

HoverDrawerController::HoverDrawerController(Configuration configuration, PanelController& mainPanel,
                                             HoverDrawerWindowFactory makeWindow, std::function<QPointF()> mouseLocation,
                                             NotificationCenter* notifications, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_mainPanel(mainPanel),
      m_makeWindow(std::move(makeWindow)), m_mouseLocation(std::move(mouseLocation)),
      m_notifications(notifications ? *notifications : NotificationCenter::shared())
{
    m_keepsPanelsOpen = QuaymarkDebug::keepsPanelsOpen();
    m_mainPanelAlive = &m_mainPanel;
    m_mainPanel.addCompanion(this);
}

HoverDrawerController::~HoverDrawerController()
{
    QuickDrawerSwitch::forget(this);
    if (m_mainPanelAlive)
        m_mainPanel.removeCompanion(this);
    // Nothing runs on behalf of a controller that is going away.
    m_animationCompletion = {};
    stopAnimation();
    m_panel.reset();
}

QPointF HoverDrawerController::pointer() const
{
    return m_mouseLocation ? m_mouseLocation() : m_mainPanel.displays().pointerLocation();
}

bool HoverDrawerController::isVisible() const
{
    return m_panel && m_panel->isOnScreen();
}

QRectF HoverDrawerController::frame() const
{
    return m_panel ? m_frame : QRectF();
}

bool HoverDrawerController::animationsAllowedNow() const
{
    if (animationsAllowed)
        return animationsAllowed();
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

void HoverDrawerController::post(const QString& name)
{
    if (!name.isEmpty())
        m_notifications.post(name);
}

void HoverDrawerController::setWindowFrame(const QRectF& appKitFrame)
{
    m_frame = appKitFrame;
    if (!m_panel)
        return;
    const auto primary = m_mainPanel.displays().primaryDisplay();
    const QRectF primaryFrame = primary ? primary->frame : PanelCompositionLayout::kFallbackVisibleFrame;
    m_panel->setFrame(QuaymarkScreens::windowGeometry(appKitFrame, primaryFrame));
}

void HoverDrawerController::stopAnimation()
{
    if (m_animation) {
        m_animation->stop();
        delete m_animation.data();
    }
    if (auto completion = std::exchange(m_animationCompletion, {}))
        completion();
}

std::function<void()> HoverDrawerController::takeAnimationCompletion()
{
    return std::exchange(m_animationCompletion, {});
}

void HoverDrawerController::animate(const QRectF& from, const QRectF& to, double fromOpacity, double toOpacity,
                                    int milliseconds, QEasingCurve curve, std::function<void()> completion)
{
    stopAnimation();
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setDuration(milliseconds);
    animation->setEasingCurve(curve);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const bool position = m_configuration.animatesPosition;
    const bool opacity = m_configuration.animatesOpacity;
    connect(animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        const double t = value.toDouble();
        if (position)
            setWindowFrame(QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                                  from.width() + (to.width() - from.width()) * t,
                                  from.height() + (to.height() - from.height()) * t));
        if (opacity && m_panel)
            m_panel->setOpacity(fromOpacity + (toOpacity - fromOpacity) * t);
    });
    m_animationCompletion = std::move(completion);
    connect(animation, &QVariantAnimation::finished, this, [this, animation] {
        if (m_animation != animation)
            return;
        if (auto finished = std::exchange(m_animationCompletion, {}))
            finished();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HoverDrawerController::makePanel()
{
    const double h = m_configuration.heightPolicy == HoverDrawerHeightPolicy::followsMainPanel ? mainFrame().height() : 1;
    std::unique_ptr<HoverDrawerWindow> panel = m_makeWindow(m_configuration.cornerRadius);
    panel->setTitle(m_configuration.drawerID);
    panel->setClosingAction([this] { cleanupAfterClose(); });
    panel->setSettingsShortcutAction(m_configuration.settingsShortcutAction);
    panel->setPreservesTextInputFocus(m_configuration.preservesTextInputFocus);
    panel->setTakesKeysOnShow(m_configuration.makesKeyOnShow);
    panel->setTakesKeysOnClick(m_configuration.takesKeysOnClick);
    // A drawer with nothing to type into never takes the keyboard, whatever the window manager's
    // focus rule (its input hint says so).
    if (!m_configuration.makesKeyOnShow && !m_configuration.preservesTextInputFocus)
        panel->setAcceptsFocus(false);
    if (m_configuration.makeRootView)
        panel->setContentView(m_configuration.makeRootView());
    m_panel = std::move(panel);
    setWindowFrame(QRectF(0, 0, m_configuration.initialWidth, std::max(h, m_configuration.minHeight)));
}

void HoverDrawerController::show(std::optional<QPointF> anchorPoint, bool animated, bool takesFocus)
{
    m_pendingAutomaticFrame.reset();
    m_closeTask.cancel();
    // A new presentation: the completions of the one before find a newer generation.
    ++m_presentationGeneration;
    if (m_isClosing && m_panel) {
        stopAnimation();
        m_panel->setOpacity(1);
    }
    m_isClosing = false;
    if (m_configuration.protectsPanelFocusInCenteredMode)
        m_mainPanel.beginCenteredDrawerPresentation(m_configuration.drawerID);
    if (m_configuration.animatesOpacity && m_panel)
        m_panel->setOpacity(1);
    m_anchorFrame = HoverDrawerPlacement::anchorFrame(anchorPoint.value_or(pointer()));
    if (!m_panel)
        makePanel();
    const bool wasVisible = m_panel->isOnScreen();
    post(m_configuration.willShowNotification);
    if (const auto target = targetLayoutFrame())
        applyLayoutFrame(*target, false);
    // Right after another quick drawer began to close this one takes its place without sliding in.
    const bool quick = m_configuration.layoutRole == HoverDrawerLayoutRole::quick
                       && QuickDrawerSwitch::consumeSwitch(m_mainPanel.scheduler().clock());
    showPanel(wasVisible, animated && !quick);
    if (m_configuration.makesKeyOnShow && takesFocus)
        m_panel->makeKey();
    if (auto* hover = DrawerHoverCoordinator::shared())
        hover->setActiveDrawerID(m_configuration.drawerID);
    Q_EMIT shown();
    post(m_configuration.didShowNotification);
    startCloseMonitor();
}

void HoverDrawerController::showPanel(bool wasVisible, bool animated)
{
    if (!m_panel)
        return;
    if (!wasVisible && animated && animationsAllowedNow()) {
        const int generation = m_presentationGeneration;
        const QRectF finalFrame = m_frame;
        m_isOpening = true;
        QRectF start = finalFrame;
        if (m_configuration.animatesPosition)
            start = HoverDrawerPlacement::slideFrame(finalFrame, mainFrame(), m_configuration.openingPresentation, 12);
        setWindowFrame(start);
        if (m_configuration.animatesOpacity)
            m_panel->setOpacity(0);
        m_panel->orderFront();
        animate(start, finalFrame, m_configuration.animatesOpacity ? 0 : 1, 1, kOpenMilliseconds,
                QEasingCurve(QEasingCurve::OutCubic), [this, generation] {
                    if (generation != m_presentationGeneration)
                        return;
                    m_isOpening = false;
                    if (m_panel)
                        m_panel->setOpacity(1);
                    if (auto external = std::exchange(m_pendingExternalFrame, std::nullopt);
                        external && m_configuration.framePolicy == HoverDrawerFramePolicy::externallyManaged)
                        applyExternalFrame(*external);
                    if (auto automatic = std::exchange(m_pendingAutomaticFrame, std::nullopt))
                        applyLayoutFrame(*automatic, true);
                });
        return;
    }
    m_isOpening = false;
    m_pendingExternalFrame.reset();
    m_panel->orderFront();
    m_panel->setOpacity(1);
    if (m_configuration.layoutRole == HoverDrawerLayoutRole::quick && m_mainPanel.usesCenteredQuickDrawerLayout())
        m_mainPanel.moveWindowToRestingFrame();
}

void HoverDrawerController::replaceVisibleContent(std::optional<QPointF> anchorPoint, std::function<void()> update,
                                                  std::function<void()> didReveal)
{
    m_closeTask.cancel();
    m_isClosing = false;
    m_pendingExternalFrame.reset();
    m_pendingAutomaticFrame.reset();
    const int generation = ++m_presentationGeneration;
    m_anchorFrame = HoverDrawerPlacement::anchorFrame(anchorPoint.value_or(pointer()));
    stopCloseMonitor();
    m_animationCompletion = {};
    stopAnimation();
    m_isOpening = false;
    if (m_panel) {
        m_panel->setClosingAction({});
        m_panel->orderOut();
        m_panel.release()->dispose();
    }
    makePanel();
    m_panel->setOpacity(0);
    if (update)
        update();
    QMetaObject::invokeMethod(
        this,
        [this, generation, didReveal = std::move(didReveal)] {
            if (generation != m_presentationGeneration || !m_panel)
                return;
            m_panel->orderFront();
            m_panel->setOpacity(1);
            startCloseMonitor();
            if (didReveal)
                didReveal();
        },
        Qt::QueuedConnection);
}

void HoverDrawerController::hidePanel(bool postsCloseNotification, bool animated)
{
    const bool wasVisible = isVisible();
    const bool wasClosing = m_isClosing;
    if (wasClosing && animated)
        return;
    if (auto* hover = DrawerHoverCoordinator::shared())
        hover->releaseActiveDrawer(m_configuration.drawerID);
    m_closeTask.cancel();
    m_isOpening = false;
    m_pendingExternalFrame.reset();
    m_pendingAutomaticFrame.reset();
    m_scheduledFrame.reset();
    stopCloseMonitor();
    m_anchorFrame.reset();
    m_hasMouseEnteredDrawer = false;
    const bool willAnimate = wasVisible && animated && animationsAllowedNow();
    m_isClosing = willAnimate;
    ++m_presentationGeneration;
    if (wasVisible && postsCloseNotification && !wasClosing) {
        Q_EMIT closed();
        post(m_configuration.didCloseNotification);
    }
    if (willAnimate) {
        const int generation = m_presentationGeneration;
        if (m_configuration.layoutRole == HoverDrawerLayoutRole::quick) {
            QPointer<HoverDrawerController> self(this);
            QuickDrawerSwitch::recordClose(m_mainPanel.scheduler().clock(), this, [self, generation] {
                if (self && self->m_presentationGeneration == generation && self->m_panel)
                    self->m_panel->orderOut();
            });
        }
        const QRectF from = m_frame;
        const QRectF end = m_configuration.animatesPosition
                               ? HoverDrawerPlacement::slideFrame(from, mainFrame(), m_configuration.openingPresentation, 8)
                               : from;
        animate(from, end, 1, m_configuration.animatesOpacity ? 0 : 1, kCloseMilliseconds,
                QEasingCurve(QEasingCurve::InOutCubic), [this, generation] {
                    if (generation != m_presentationGeneration)
                        return;
                    if (m_panel) {
                        m_panel->orderOut();
                        m_panel->setOpacity(1);
                    }
                    // The hidden window keeps the frame it slid to; the next show moves it back.
                    m_isClosing = false;
                    endCenteredDrawerPresentation();
                    post(m_configuration.didFinishCloseNotification);
                });
        return;
    }
    stopAnimation();
    if (m_panel) {
        m_panel->orderOut();
        m_panel->setOpacity(1);
    }
    endCenteredDrawerPresentation();
    m_isClosing = false;
    if (wasVisible)
        post(m_configuration.didFinishCloseNotification);
}

void HoverDrawerController::cleanupAfterClose()
{
    endCenteredDrawerPresentation();
    m_animationCompletion = {};
    stopAnimation();
    if (m_panel) {
        m_panel->setClosingAction({});
        m_panel.release()->dispose();
    }
    m_anchorFrame.reset();
    m_hasMouseEnteredDrawer = false;
    m_closeTask.cancel();
    stopCloseMonitor();
    m_isOpening = false;
    m_isClosing = false;
}

void HoverDrawerController::endCenteredDrawerPresentation()
{
    if (m_configuration.protectsPanelFocusInCenteredMode)
        m_mainPanel.centeredCoordinator().activeDrawerIDs.remove(m_configuration.drawerID);
}

// --- placement -------------------------------------------------------------------------------

std::optional<QRectF> HoverDrawerController::targetLayoutFrame() const
{
    if (m_configuration.framePolicy == HoverDrawerFramePolicy::externallyManaged || !m_panel)
        return std::nullopt;
    const QRectF m = mainFrame();
    const auto screen = m_mainPanel.screenIntersecting(m);
    const QRectF v = screen ? screen->visibleFrame : PanelCompositionLayout::kFallbackVisibleFrame;
    HoverDrawerPlacement::SizingRules rules{m_configuration.width,       m_configuration.minWidth,
                                            m_configuration.minHeight,   m_configuration.panelGap,
                                            m_configuration.layoutRole,  m_configuration.heightPolicy};
    const HoverDrawerPlacement::SizingInputs inputs{m, v, m_frame.height(), m_mainPanel.usesCenteredQuickDrawerLayout()};
    const QSizeF size = HoverDrawerPlacement::size(rules, inputs);
    std::optional<QRectF> result;
    if (m_configuration.layoutRole == HoverDrawerLayoutRole::quick) {
        if (const auto layout = m_mainPanel.prepareQuickDrawerLayout(size, screen, m_configuration.panelGap))
            result = layout->drawerFrame;
    }
    if (!result)
        result = frame(size, m, v);
    if (m_configuration.adjustFrame)
        result = m_configuration.adjustFrame(*result, v);
    return result;
}

QRectF HoverDrawerController::frame(const QSizeF& size, const QRectF& main, const QRectF& visible) const
{
    return HoverDrawerPlacement::besidePanel(size, main, visible, m_configuration.panelGap, m_configuration.layoutRole);
}

void HoverDrawerController::applyLayoutFrame(const QRectF& target, bool animated)
{
    if (!m_panel)
        return;
    if (m_isOpening && (animated || m_pendingAutomaticFrame || m_configuration.animatesPosition)) {
        m_pendingAutomaticFrame = target;
        if (m_configuration.animatesPosition) {
            // The opening slide retargets; the opening's own completion still ends it.
            animate(m_frame, target, m_panel->opacity(), 1, kOpenMilliseconds, QEasingCurve(QEasingCurve::OutCubic),
                    takeAnimationCompletion());
        }
        return;
    }
    if (m_resizeTargetFrame == target && isVisible() && !m_isClosing)
        return;
    const bool hadTarget = m_resizeTargetFrame.has_value();
    bool animate = false;
    if (!hadTarget && m_frame == target)
        return;
    if (hadTarget || animated)
        animate = animationsAllowedNow() && isVisible() && !m_isOpening && !m_isClosing;
    const int generation = ++m_resizeGeneration;
    if (animate) {
        m_resizeTargetFrame = target;
        this->animate(m_frame, target, m_panel->opacity(), m_panel->opacity(), kResizeMilliseconds,
                      QEasingCurve(QEasingCurve::InOutCubic), [this, generation] {
                          if (generation == m_resizeGeneration)
                              m_resizeTargetFrame.reset();
                      });
        return;
    }
    m_resizeTargetFrame.reset();
    if (hadTarget)
        stopAnimation();
    setWindowFrame(target);
}

void HoverDrawerController::updateFrameAfterMainPanelChanged(bool animated)
{
    if (!isVisible())
        return;
    const auto target = targetLayoutFrame();
    if (!target)
        return;
    m_scheduledFrame = target;
    if (animated)
        m_scheduledFrameUpdateAnimates = true;
    if (m_isFrameUpdateScheduled)
        return;
    m_isFrameUpdateScheduled = true;
    m_mainPanel.scheduler().after(Duration(0), this, [this] {
        m_isFrameUpdateScheduled = false;
        const bool animates = std::exchange(m_scheduledFrameUpdateAnimates, false);
        const auto frame = std::exchange(m_scheduledFrame, std::nullopt);
        if (isVisible() && frame)
            applyLayoutFrame(*frame, animates);
    });
}

void HoverDrawerController::applyExternalFrame(const QRectF& target)
{
    if (m_configuration.framePolicy != HoverDrawerFramePolicy::externallyManaged)
        return;
    if (m_isOpening && m_configuration.defersFrameUpdatesWhileOpening) {
        m_pendingExternalFrame = target;
        return;
    }
    if (m_panel)
        setWindowFrame(target);
}

// --- close supervision -----------------------------------------------------------------------

void HoverDrawerController::startCloseMonitor()
{
    if (m_closeMonitor.isPending())
        return;
    Scheduler& scheduler = m_mainPanel.scheduler();
    m_closeMonitor = ScheduledTask(&scheduler, scheduler.every(kMonitorInterval, this, [this] { closeMonitorTick(); }));
}

void HoverDrawerController::stopCloseMonitor()
{
    m_closeMonitor.cancel();
}

void HoverDrawerController::closeMonitorTick()
{
    if (!isVisible()) {
        stopCloseMonitor();
        return;
    }
    if (monitorTickHandler)
        monitorTickHandler();
    if (autoCloseHeld())
        return;
    const bool pressed = m_configuration.keepsOpenWhileMouseIsPressed && m_mainPanel.displays().pressedMouseButtons() != 0;
    if (!pressed && !shouldKeepOpen(pointer())) {
        scheduleCloseIfNeeded();
        return;
    }
    m_closeTask.cancel();
}

void HoverDrawerController::scheduleCloseIfNeeded()
{
    if (m_keepsPanelsOpen || !isVisible() || m_isClosing || m_closeTask.isPending())
        return;
    if (autoCloseHeld())
        return;
    if (shouldKeepOpen(pointer()))
        return;
    Scheduler& scheduler = m_mainPanel.scheduler();
    // Whole milliseconds; a negative or non-finite delay closes on the next turn.
    const double closeDelay = std::isfinite(m_configuration.closeDelay) ? std::max(0.0, m_configuration.closeDelay) : 0.0;
    const auto delay = Duration(static_cast<Duration::rep>(closeDelay * 1000));
    m_closeTask = ScheduledTask(&scheduler, scheduler.after(delay, this, [this] {
        if (!autoCloseHeld() && !shouldKeepOpen(pointer())) {
            hidePanel(true, true);
            return;
        }
        m_closeTask = ScheduledTask();
    }));
}

// A pop-up menu open over the panel holds the drawer as it is, as does the owner's block.
bool HoverDrawerController::autoCloseHeld() const
{
    return OpenMenus::isAnyOpen() || (isAutoCloseBlocked && isAutoCloseBlocked());
}

bool HoverDrawerController::shouldKeepOpen(const QPointF& mouse)
{
    if (!isVisible() || m_isClosing)
        return false;
    if (hoverProtection)
        return hoverProtection(mouse, m_frame);
    const double o = m_configuration.hoverOutset;
    if (AppKitRect::contains(grown(m_frame, o), mouse)) {
        if (m_configuration.makesKeyOnShow && !m_panel->isKey() && AppKitRect::contains(m_frame, mouse)
            && !(isKeyboardHeldInFront && isKeyboardHeldInFront()))
            m_panel->makeKey();
        m_hasMouseEnteredDrawer = true;
        return true;
    }
    if (m_anchorFrame && AppKitRect::contains(grown(*m_anchorFrame, o), mouse))
        return true;
    if (m_hasMouseEnteredDrawer)
        return false;
    return AppKitRect::contains(bridgeFrame(m_frame), mouse);
}

QRectF HoverDrawerController::bridgeFrame(const QRectF& drawerFrame) const
{
    return HoverDrawerPlacement::bridgeFrame(m_anchorFrame, drawerFrame, m_configuration.hoverOutset);
}

bool HoverDrawerController::contains(const QPointF& mouse, bool schedulesCloseWhenOutside)
{
    if (!isVisible())
        return false;
    const QRectF grownFrame = grown(m_frame, m_configuration.hoverOutset);
    const bool keep = shouldKeepOpen(mouse);
    if (keep || !schedulesCloseWhenOutside)
        m_closeTask.cancel();
    else
        scheduleCloseIfNeeded();
    if (AppKitRect::contains(grownFrame, mouse))
        m_hasMouseEnteredDrawer = true;
    return keep;
}

} // namespace quaymark
