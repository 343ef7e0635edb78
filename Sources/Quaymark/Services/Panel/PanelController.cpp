#include "Services/Panel/PanelController.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Support/QuaymarkDebug.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QGuiApplication>
#include <QPointer>

namespace quaymark {

using platform::Display;
using ReasonKind = PanelDisplayReason::Kind;

namespace {
PanelController* g_sharedPanelController = nullptr;
}

PanelController* PanelController::shared()
{
    return g_sharedPanelController;
}

void PanelController::installShared(PanelController* controller)
{
    g_sharedPanelController = controller;
}

PanelController::PanelController(platform::Displays& displays, Scheduler& scheduler, PanelWindowFactory makeWindow,
                                 NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_displays(displays), m_scheduler(scheduler), m_notifications(notifications),
      m_makeWindow(std::move(makeWindow))
{
    m_keepsPanelsOpen = QuaymarkDebug::keepsPanelsOpen();
    connect(&m_displays, &platform::Displays::screenParametersChanged, this, &PanelController::followDisplayChange);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                handleApplicationResignedActive();
        });
    }
}

PanelController::~PanelController()
{
    if (g_sharedPanelController == this)
        g_sharedPanelController = nullptr;
    m_panel.reset();
    delete m_pendingContent;
}

void PanelController::configure(PanelControllerState* state)
{
    m_state = state;
    m_centeredCoordinator.setState(state);
    m_centeredCoordinator.synchronizeMode();
    addPanelObservers();
    if (m_panel)
        return;
    buildPanel();
}

void PanelController::buildPanel()
{
    // The motion profiles are read once, with the window.
    PanelRevealMotion::profiles();
    m_panel = m_makeWindow();
    PanelWindow* panel = m_panel.get();
    panel->setLevel(PanelWindow::kFloatingLevel);
    panel->setInteractionAction([this] { finishPanelAnimationForInteraction(); });
    // After the click's own handling; in the centred layout the drawer belongs to the panel's
    // presentation and a click into the panel keeps it.
    panel->setLeftClickAction([this] {
        if (usesCenteredQuickDrawerLayout())
            return;
        QMetaObject::invokeMethod(this, [this] { closeApplicationDrawerForGesturePanelClick(); }, Qt::QueuedConnection);
    });
    panel->setBrowserTabShortcutTargetClearAction([this] {
        if (m_state)
            m_state->clearBrowserTabShortcutTarget();
    });
    panel->setPaintedAction([this] { Q_EMIT panelPainted(); });
    panel->setResignedKeyAction([this] { handlePanelResignedKey(); });
    if (m_pendingContent)
        panel->setContentView(std::exchange(m_pendingContent, nullptr));
    updateFrame();
}

void PanelController::setContentView(QWidget* content)
{
    if (m_panel) {
        m_panel->setContentView(content);
        return;
    }
    delete m_pendingContent;
    m_pendingContent = content;
}

std::optional<Display> PanelController::resolve(const std::optional<Display>& screen) const
{
    if (!screen)
        return std::nullopt;
    for (const auto& display : m_displays.displays())
        if (display.id == screen->id)
            return display;
    return std::nullopt;
}

std::optional<Display> PanelController::interactionScreen() const
{
    return QuaymarkScreenSelection::interaction(m_displays, m_scheduler.clock().monotonic());
}

std::optional<Display> PanelController::screenIntersecting(const QRectF& frame) const
{
    const auto displays = m_displays.displays();
    for (const auto& display : displays)
        if (display.frame.intersects(frame))
            return display;
    if (auto primary = m_displays.primaryDisplay())
        return primary;
    if (!displays.isEmpty())
        return displays.first();
    return std::nullopt;
}

bool PanelController::hasPreviewWindow() const
{
    for (const auto& reason : m_displayReasons)
        if (reason.kind == ReasonKind::previewWindow)
            return true;
    return false;
}

bool PanelController::isShown() const
{
    return !m_displayReasons.isEmpty() && m_panel && m_panel->isOnScreen();
}

void PanelController::applyLevelRule()
{
    if (!m_panel)
        return;
    m_panel->setLevel(hasPreviewWindow() || m_lowersForExternalWindow ? PanelWindow::kNormalLevel
                                                                      : PanelWindow::kFloatingLevel);
}


void PanelController::show(const PanelDisplayReason& reason, std::optional<Display> screen, bool activate,
                           bool refreshesAfterFirstPaint, bool refreshesBadgesAfterFirstPaint)
{
    const bool wasShown = isShown();
    if (!wasShown)
        m_lowersForExternalWindow = false;
    const bool isNew = !m_displayReasons.contains(reason);
    m_displayReasons.insert(reason);
    if (!wasShown || activate) {
        ++m_presentationGeneration;
        m_activationProtectionDeadline = m_scheduler.clock().monotonic() + activationProtection;
    }

    std::optional<Display> chosen = lockedScreen();
    if (!chosen)
        chosen = resolve(screen) ? resolve(screen) : screen;
    if (!chosen)
        chosen = resolve(m_currentScreen);
    if (!chosen)
        chosen = interactionScreen();
    m_currentScreen = chosen;
    updateFrame();
    applyLevelRule();

    if (!wasShown) {
        if (m_state)
            m_state->refreshBrowserProgramAccess();
    } else if (!isNew && !activate) {
        return;
    }

    switch (reason.kind) {
    case ReasonKind::edgeHover:
        if (activate || wasShown || hasPreviewWindow()) {
            finishPresentationImmediately();
            orderPanel(activate);
        } else {
            revealPanel(activate, false);
        }
        break;
    case ReasonKind::menu:
        revealPanel(activate, true);
        break;
    case ReasonKind::gestureApplicationDrawer:
        finishPresentationImmediately();
        orderPanel(activate);
        if (!wasShown) {
            m_notifications.post(didShowNotification);
            refreshAfterPanelShows(false);
            return;
        }
        break;
    default:
        finishPresentationImmediately();
        orderPanel(activate);
        break;
    }
    if (!wasShown)
        m_notifications.post(didShowNotification);
    if (refreshesAfterFirstPaint)
        refreshAfterPanelShows(refreshesBadgesAfterFirstPaint);
}

void PanelController::hide(const PanelDisplayReason& reason, bool animated, bool animatePanel)
{
    if (reason.kind == ReasonKind::edgeHover && m_keepsPanelsOpen)
        return;
    if (!m_displayReasons.remove(reason))
        return;
    applyLevelRule();
    if (!m_displayReasons.isEmpty())
        return;
    if (m_state)
        m_state->clearBrowserTabShortcutTarget();
    panelLeftScreen();
    closeHoverDrawersImmediately();
    if ((reason.kind == ReasonKind::edgeHover && animated) || animatePanel) {
        concealPanel();
    } else {
        finishPresentationImmediately();
        if (m_panel)
            m_panel->orderOut();
    }
    m_notifications.post(didHideNotification);
}

void PanelController::hide()
{
    if (m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer())) {
        if (gestureApplicationDrawerIsVisible && gestureApplicationDrawerIsVisible()) {
            hide(PanelDisplayReason::edgeHover(), true, false);
            return;
        }
        m_centeredCoordinator.preservesGestureDrawerSessionAfterClose = false;
        if (endGestureApplicationDrawerSession)
            endGestureApplicationDrawerSession();
        hide(PanelDisplayReason::edgeHover(), true, false);
        hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
        // The next gesture opens the drawer again rather than closing a drawer that is gone.
        if (clearApplicationDrawerGestureFlag)
            clearApplicationDrawerGestureFlag();
        return;
    }
    hide(PanelDisplayReason::edgeHover(), true, false);
}

void PanelController::addDisplayReason(const PanelDisplayReason& reason)
{
    m_displayReasons.insert(reason);
    applyLevelRule();
}

void PanelController::orderPanel(bool activate)
{
    if (!m_panel)
        return;
    m_panel->orderFront(activate || m_displayReasons.contains(PanelDisplayReason::menu()));
    clearPanelKeyboardFocus();
}

void PanelController::refreshAfterPanelShows(bool refreshBadges)
{
    if (!m_state)
        return;
    m_scheduler.after(Duration(0), this, [this, refreshBadges] {
        if (m_state && isShown())
            m_state->refreshPanelContent(refreshBadges);
    });
}

void PanelController::updateFrame()
{
    if (!m_panel || !m_state)
        return;
    std::optional<Display> screen = resolve(m_currentScreen);
    if (!screen)
        screen = interactionScreen();
    if (!screen)
        return;
    const AppSettings settings = m_state->settings();
    const double width = PanelCompositionLayout::panelWidth(settings);
    m_centeredCoordinator.synchronizeMode();
    const QRectF frame = m_centeredCoordinator.mainFrame(screen->visibleFrame, width)
                             .value_or(PanelCompositionLayout::mainFrame(PanelDisplayPosition::side, screen->visibleFrame, width));
    if (frame != m_restingFrame) {
        m_restingFrame = frame;
        finishPresentationImmediately();
        if (m_displayReasons.isEmpty())
            m_panel->orderOut();
    }
    const auto companions = m_companions;
    for (auto* companion : companions)
        companion->mainPanelFrameChanged();
}

void PanelController::followDisplayChange()
{
    updateFrame();
}

void PanelController::synchronizePinnedMode()
{
    if (!m_state)
        return;
    const bool pinned = m_state->settings().displayPosition == PanelDisplayPosition::sidePinned;
    if (pinnedWindowAvoidance)
        pinnedWindowAvoidance(pinned);
    if (pinned) {
        show(PanelDisplayReason::pinned(), m_currentScreen, false, true, true);
        return;
    }
    if (!m_displayReasons.contains(PanelDisplayReason::pinned()))
        return;
    // The panel stays as if the pointer were at the edge; the edge monitor hides it once the
    // pointer is elsewhere.
    m_displayReasons.insert(PanelDisplayReason::edgeHover());
    hide(PanelDisplayReason::pinned(), true, false);
}

std::optional<Display> PanelController::lockedScreen() const
{
    if (!m_state)
        return std::nullopt;
    const AppSettings settings = m_state->settings();
    if (settings.displayPosition != PanelDisplayPosition::sidePinned || !settings.pinnedScreenID)
        return std::nullopt;
    for (const auto& display : m_displays.displays())
        if (display.id == *settings.pinnedScreenID)
            return display;
    return std::nullopt;
}

void PanelController::setLockedScreenID(std::optional<quint32> displayID)
{
    if (m_state)
        m_state->setPinnedScreenID(displayID);
}

void PanelController::toggleScreenLock()
{
    if (!m_state)
        return;
    if (m_state->settings().displayPosition == PanelDisplayPosition::sidePinned && lockedScreen()) {
        setLockedScreenID(std::nullopt);
        return;
    }
    // The screen holding most of the panel's window, else the current one.
    std::optional<Display> screen;
    if (m_panel && !m_restingFrame.isEmpty()) {
        double largest = 0;
        for (const auto& display : m_displays.displays()) {
            const QRectF overlap = display.frame.intersected(m_restingFrame);
            const double area = overlap.width() * overlap.height();
            if (area > largest) {
                largest = area;
                screen = display;
            }
        }
    }
    if (!screen)
        screen = resolve(m_currentScreen);
    setLockedScreenID(screen ? std::optional<quint32>(screen->id) : std::nullopt);
}

bool PanelController::usesCenteredQuickDrawerLayout() const
{
    return m_centeredCoordinator.isCentered();
}

std::optional<PanelCompositionLayout::QuickDrawerLayout>
PanelController::prepareQuickDrawerLayout(const QSizeF& drawerSize, std::optional<Display> screen, double gap)
{
    std::optional<Display> chosen = screen ? screen : resolve(m_currentScreen);
    if (!chosen)
        chosen = interactionScreen();
    if (!chosen || !m_state || !usesCenteredQuickDrawerLayout())
        return std::nullopt;
    m_currentScreen = chosen;
    finishPresentationImmediately();
    return PanelCompositionLayout::quickDrawerLayout(drawerSize, chosen->visibleFrame, m_restingFrame, gap);
}

void PanelController::beginCenteredDrawerPresentation(const QString& drawerID)
{
    if (usesCenteredQuickDrawerLayout())
        m_centeredCoordinator.activeDrawerIDs.insert(drawerID);
}

bool PanelController::isCenteredDrawerPresentationActive() const
{
    return usesCenteredQuickDrawerLayout() && !m_centeredCoordinator.activeDrawerIDs.isEmpty();
}

void PanelController::addCompanion(PanelCompanion* companion)
{
    if (!m_companions.contains(companion))
        m_companions.append(companion);
}

void PanelController::removeCompanion(PanelCompanion* companion)
{
    m_companions.removeAll(companion);
}

} // namespace quaymark
