#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"

#include "Platform/Platform.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Services/Panel/HoverDrawerController.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Support/Panel/EdgeStrips.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <cmath>

namespace quaymark {

using namespace AppKitRect;

bool EdgeHoverPanelActionProtectionState::isProtected(const QPointF& p, const QDateTime& now)
{
    if (!anchor)
        return false;
    if (deadline) {
        if (now < *deadline)
            return true;
        clear();
        return false;
    }
    if (std::abs(p.x() - anchor->x()) > 2 || std::abs(p.y() - anchor->y()) > 2)
        deadline = now.addMSecs(300);
    return true;
}

EdgeHoverMonitor::EdgeHoverMonitor(PanelController& panel, QuaymarkWindowInteractionCoordinator& windowInteraction,
                                   QObject* parent)
    : QObject(parent), m_panel(panel), m_events(platform::Platform::shared().eventMonitor), m_windowInteraction(&windowInteraction)
{
    isMouseInQuaymarkWindow = [this](const QPointF& mouse) {
        const auto primary = m_panel.displays().primaryDisplay();
        const QPointF topLeft = primary ? platform::ScreenGeometry::toTopLeft(mouse, primary->frame) : mouse;
        for (auto* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !widget->isMinimized() && widget->objectName() != QLatin1String(EdgeStrips::windowName)
                && OwnWindowFrames::outline(*widget).contains(topLeft.toPoint()))
                return true;
        return false;
    };
    isMouseOnOpenMenu = [this](const QPointF& mouse) {
        if (!OpenMenus::isAnyOpen())
            return false;
        const auto primary = m_panel.displays().primaryDisplay();
        const QPointF topLeft = primary ? platform::ScreenGeometry::toTopLeft(mouse, primary->frame) : mouse;
        return OpenMenus::contains(topLeft.toPoint());
    };
    isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
}

EdgeHoverMonitor::~EdgeHoverMonitor()
{
    for (const auto id : m_observers)
        NotificationCenter::shared().removeObserver(id);
    if (m_showObserver)
        m_panel.notifications().removeObserver(*m_showObserver);
    if (m_hideObserver)
        m_panel.notifications().removeObserver(*m_hideObserver);
    stopWatchingArrivals();
    if (m_globalMouseMonitor && m_globalMonitorOwner)
        m_globalMonitorOwner->removeMonitor(*m_globalMouseMonitor);
    if (m_hasLocalMouseMonitor && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool EdgeHoverMonitor::isInEdgeBand(const QPointF& p, const QRectF& f, double triggerWidth)
{
    return AppKitRect::contains(f, p) && p.x() <= minX(f) + triggerWidth && p.y() >= minY(f) + kBandVerticalMargin
           && p.y() < maxY(f) - kBandVerticalMargin;
}

void EdgeHoverMonitor::start(PanelControllerState* state)
{
    m_state = state;
    m_activeEdgeScreenFrame.reset();
    m_panelActionProtection.clear();
    m_notchHoverSession.clear();
    installNotchObserversIfNeeded();
    refreshNotchSetting();
    Scheduler& scheduler = m_panel.scheduler();
    m_timer = ScheduledTask(&scheduler, scheduler.every(kTickInterval, this, [this] { tick(); }));
    stopWatchingArrivals();
    m_tickAsleep = false;
    m_lastRest.reset();
    m_restCheck = {};
    installPointerMonitors();
    updateEdgeStrips();
    if (!m_showObserver)
        m_showObserver = m_panel.notifications().observe(PanelController::didShowNotification, this,
                                                         [this](const Notification&) { wakeTick(); });
    // Hidden while its shown tick rested without a look: the tick decides how the hidden panel's
    // edge is watched.
    if (!m_hideObserver)
        m_hideObserver = m_panel.notifications().observe(PanelController::didHideNotification, this, [this](const Notification&) {
            if (hearsCrossings() && restsWithoutALook())
                wakeTick();
        });
    if (!m_arrivalScreensObserver)
        m_arrivalScreensObserver = connect(&m_panel.displays(), &platform::Displays::screenParametersChanged, this, [this] {
            if (m_watchesArrivals && !watchEdgeArrivals())
                wakeTick();
            else if (restsWithoutALook())
                wakeTick();
        });
}

bool EdgeHoverMonitor::hearsCrossings() const
{
    return m_ownWindowsHearCrossings && m_globalMonitorOwner && m_globalMonitorOwner->reportsEveryPointerMove();
}

bool EdgeHoverMonitor::tickMaySleep() const
{
    if (!m_globalMouseMonitor || !m_globalMonitorOwner || !m_globalMonitorOwner->reportsEveryPointerMove())
        return false;
    if (panelIsShown() || m_notchHoverSession.isActive() || m_panelActionProtection.anchor)
        return false;
    for (const auto& entry : m_drawers)
        if (entry.drawer->isVisible())
            return false;
    return !(m_panel.gestureApplicationDrawerIsVisible && m_panel.gestureApplicationDrawerIsVisible());
}

void EdgeHoverMonitor::updateEdgeStrips()
{
    if (!m_state || !OwnWindowPlacement::needsEdgeStrips())
        return;
    if (!m_strips)
        m_strips = std::make_unique<EdgeStrips>(kBandVerticalMargin);
    const AppSettings& settings = m_state->settings();
    m_strips->update(isSide(settings.displayPosition), settings.triggerWidth);
}

QList<QRectF> EdgeHoverMonitor::edgeBandAreas() const
{
    QList<QRectF> areas;
    if (!m_state || !isSide(m_state->settings().displayPosition))
        return areas;
    const double triggerWidth = m_state->settings().triggerWidth;
    const auto primary = m_panel.displays().primaryDisplay();
    for (const auto& display : m_panel.displays().displays()) {
        const QRectF& f = display.frame;
        const double height = f.height() - 2 * kBandVerticalMargin;
        if (height <= 0)
            continue;
        // The band's points from the left edge to triggerWidth, both ends included.
        const QRectF band(minX(f), minY(f) + kBandVerticalMargin, std::floor(triggerWidth) + 1, height);
        areas << (primary ? platform::ScreenGeometry::toTopLeft(band, primary->frame) : band);
    }
    return areas;
}

bool EdgeHoverMonitor::watchEdgeArrivals()
{
    if (!m_globalMonitorOwner || !m_state)
        return false;
    // A pointer resting in a band while the panel stays hidden would enter a window mapped under it
    // at once, wake the tick and have the window mapped again as it slept: the look stays then.
    const QPointF mouse = m_panel.displays().pointerLocation();
    const auto screen = screenContaining(mouse);
    if (screen && isInEdgeBand(mouse, screen->frame, m_state->settings().triggerWidth)) {
        stopWatchingArrivals();
        return false;
    }
    const QList<QRectF> areas = edgeBandAreas();
    m_watchesArrivals = !areas.isEmpty() && m_globalMonitorOwner->watchPointerArrivals(areas);
    return m_watchesArrivals;
}

void EdgeHoverMonitor::stopWatchingArrivals()
{
    if (!m_watchesArrivals)
        return;
    m_watchesArrivals = false;
    if (m_globalMonitorOwner)
        m_globalMonitorOwner->watchPointerArrivals({});
}

void EdgeHoverMonitor::wakeTick()
{
    if (!m_tickAsleep || !m_state)
        return;
    stopWatchingArrivals();
    m_tickAsleep = false;
    m_lastRest.reset();
    m_restCheck = {};
    Scheduler& scheduler = m_panel.scheduler();
    m_timer = ScheduledTask(&scheduler, scheduler.every(kTickInterval, this, [this] { tick(); }));
}

EdgeHoverMonitor::Rest EdgeHoverMonitor::restAt(const QPointF& mouse) const
{
    Rest rest;
    rest.pointer = mouse;
    rest.reach = m_panel.reach();
    rest.reasons = m_panel.displayReasons();
    for (const auto& entry : m_drawers)
        if (entry.drawer->isVisible())
            // The keep-open test alone: the drawer's hit test with no close to schedule would
            // cancel the close its pointer's leaving scheduled, on every tick, and the drawer
            // would never close.
            rest.drawersHolding.append(entry.holds ? entry.holds(mouse) : entry.drawer->shouldKeepOpen(mouse));
    rest.applicationDrawerHolds = applicationDrawerHolds && applicationDrawerHolds(mouse);
    rest.gestureDrawerVisible = m_panel.gestureApplicationDrawerIsVisible && m_panel.gestureApplicationDrawerIsVisible();
    rest.pending = !m_windowInteraction->activeWindowIDs.isEmpty() || m_windowInteraction->waitsForQuaymarkSurfaceReturn
                   || m_notchHoverSession.isActive() || m_panelActionProtection.anchor.has_value();
    return rest;
}

bool EdgeHoverMonitor::restIsQuiet(const Rest& rest)
{
    // A drawer the pointer left waits for its close, which a block may hold back.
    return !rest.pending && !rest.gestureDrawerVisible && !rest.drawersHolding.contains(false);
}

void EdgeHoverMonitor::checkRest()
{
    if (m_tickAsleep && !panelIsShown()) {
        // A warped pointer sends no raw move: the hidden panel's edge is looked at here.
        ++m_restCheckCount;
        const QPointF mouse = m_panel.displays().pointerLocation();
        const auto screen = screenContaining(mouse);
        const AppSettings& settings = m_state->settings();
        if (screen && isSide(settings.displayPosition) && isInEdgeBand(mouse, screen->frame, settings.triggerWidth)) {
            wakeTick();
            showPanelAtEdgeIfNeeded();
            return;
        }
        // Hidden while the shown panel's tick rested: from here on the monitor may hear of the
        // pointer's arrival instead.
        if (m_globalMonitorOwner && m_globalMonitorOwner->reportsEveryPointerMove() && watchEdgeArrivals())
            m_restCheck = {};
        return;
    }
    if (!m_tickAsleep || !m_lastRest) {
        m_restCheck = {};
        return;
    }
    ++m_restCheckCount;
    if (!(restAt(m_panel.displays().pointerLocation()) == *m_lastRest))
        wakeTick();
}

void EdgeHoverMonitor::installPointerMonitors()
{
    // Pointer events over other programs' windows come from the platform's global monitor. On
    // the real displays (QtDisplays) nothing delivers those, so there the tick is what finds the
    // pointer in the band outside our own windows.
    if (!m_globalMouseMonitor && m_events) {
        QPointer<EdgeHoverMonitor> self(this);
        m_globalMouseMonitor = m_events->addGlobalMonitor(kPointerEventMask, [self](const platform::GlobalEvent&) {
            if (!self)
                return;
            self->wakeTick();
            self->showPanelAtEdgeIfNeeded();
        });
        if (m_globalMouseMonitor)
            m_globalMonitorOwner = m_events;
    }
    // Over our own windows: every pointer move, with or without a button held, and drags.
    if (!m_hasLocalMouseMonitor && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_hasLocalMouseMonitor = true;
    }
}

bool EdgeHoverMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // A move reaches the window first and then its widgets; the window sees each one once.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseMove || type == QEvent::DragMove) && watched->isWindowType()) {
        wakeTick();
        showPanelAtEdgeIfNeeded();
    } else if ((type == QEvent::Enter || type == QEvent::Leave) && watched->isWindowType()) {
        // The pointer came into or left one of the program's windows, by a move or a warp.
        wakeTick();
    }
    return false;
}

void EdgeHoverMonitor::armPanelActionProtection()
{
    m_panelActionProtection.anchor = m_panel.displays().pointerLocation();
    m_panelActionProtection.deadline.reset();
}

void EdgeHoverMonitor::addDrawer(HoverDrawerController* drawer, std::function<bool(const QPointF&)> holds)
{
    removeDrawer(drawer);
    m_drawers.append({drawer, std::move(holds)});
    connect(drawer, &QObject::destroyed, this, [this, drawer] { removeDrawer(drawer); });
    connect(drawer, &HoverDrawerController::shown, this, [this] { wakeTick(); });
    // A drawer gone from under a resting pointer may leave the panel with nothing holding it.
    connect(drawer, &HoverDrawerController::closed, this, [this] {
        if (hearsCrossings())
            wakeTick();
    });
}

void EdgeHoverMonitor::removeDrawer(HoverDrawerController* drawer)
{
    m_drawers.removeIf([drawer](const SupervisedDrawer& entry) { return entry.drawer == drawer; });
}

bool EdgeHoverMonitor::panelIsShown() const
{
    return m_panel.isShown();
}

std::optional<platform::Display> EdgeHoverMonitor::screenContaining(const QPointF& point) const
{
    for (const auto& display : m_panel.displays().displays())
        if (AppKitRect::contains(display.frame, point))
            return display;
    return std::nullopt;
}

bool EdgeHoverMonitor::showAtEdgeIfInBand(const QPointF& mouse, const platform::Display& screen)
{
    const AppSettings& settings = m_state->settings();
    if (!isSide(settings.displayPosition) || !isInEdgeBand(mouse, screen.frame, settings.triggerWidth))
        return false;
    // Shown already; a panel whose window went behind the controller's back (the window manager
    // closed it) still holds the reason and is shown again.
    if (m_panel.displayReasons().contains(PanelDisplayReason::edgeHover()) && m_activeEdgeScreenFrame == screen.frame
        && panelIsShown())
        return true;
    m_activeEdgeScreenFrame = screen.frame;
    m_panel.show(PanelDisplayReason::edgeHover(), screen, false, true, true);
    return true;
}

// No dwell, no look at the program's windows in use, the drawers or the buttons: a drag that
// reaches the band opens the panel too.
void EdgeHoverMonitor::showPanelAtEdgeIfNeeded()
{
    if (!m_state)
        return;
    const QPointF mouse = m_panel.displays().pointerLocation();
    updateNotchHover(mouse, m_panel.scheduler().clock().now());
    if (const auto screen = screenContaining(mouse))
        showAtEdgeIfInBand(mouse, *screen);
}

std::optional<bool> EdgeHoverMonitor::superviseGestureDrawer(bool nearPanel, bool appHolds)
{
    if (!m_panel.displayReasons().contains(PanelDisplayReason::gestureApplicationDrawer()))
        return false;
    const bool drawerVisible = m_panel.gestureApplicationDrawerIsVisible && m_panel.gestureApplicationDrawerIsVisible();
    if (drawerVisible && !nearPanel && !appHolds && m_panel.displays().pressedMouseButtons() != 0) {
        m_panel.centeredCoordinator().preservesGestureDrawerSessionAfterClose = false;
        if (m_panel.endGestureApplicationDrawerSession)
            m_panel.endGestureApplicationDrawerSession();
        m_panel.hide(PanelDisplayReason::edgeHover(), true, false);
        m_panel.hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
        // The drawer is gone: the next spread shows the desktop, not a close of it.
        if (m_panel.clearApplicationDrawerGestureFlag)
            m_panel.clearApplicationDrawerGestureFlag();
        return std::nullopt;
    }
    return drawerVisible;
}

void EdgeHoverMonitor::tick()
{
    if (!m_state)
        return;
    ++m_tickCount;
    if (!panelIsShown()) {
        m_panelActionProtection.clear();
        if (m_windowInteraction->activeWindowIDs.isEmpty())
            m_windowInteraction->waitsForQuaymarkSurfaceReturn = false;
    }
    updateEdgeStrips();
    const QPointF mouse = m_panel.displays().pointerLocation();
    const auto sleepsAfter = qScopeGuard([this, mouse] {
        if (m_tickAsleep)
            return;
        if (tickMaySleep()) {
            m_tickAsleep = true;
            m_timer = {};
            m_lastRest.reset();
            // Where the monitor hears of the pointer arriving in the bands, a warp included,
            // nothing needs to look while the panel is hidden.
            if (watchEdgeArrivals())
                return;
            Scheduler& scheduler = m_panel.scheduler();
            // On whole seconds, in the wake-up of the central state's refresh tick.
            m_restCheck = ScheduledTask(&scheduler, scheduler.everyCoarse(kRestCheckInterval, this, [this] { checkRest(); }));
            return;
        }
        if (!m_globalMouseMonitor || !m_globalMonitorOwner || !m_globalMonitorOwner->reportsEveryPointerMove()
            || !panelIsShown()) {
            m_lastRest.reset();
            return;
        }
        // Shown: the same look twice with nothing pending, and the next would decide the same.
        Rest rest = restAt(mouse);
        const bool same = m_lastRest && *m_lastRest == rest;
        m_lastRest = std::move(rest);
        if (!same || !restIsQuiet(*m_lastRest))
            return;
        m_tickAsleep = true;
        m_timer = {};
        // Where the program's windows hear the pointer come and go, a warp included, nothing
        // looks while it rests: their enter and leave events wake the tick.
        if (hearsCrossings())
            return;
        Scheduler& scheduler = m_panel.scheduler();
        // On whole seconds, in the wake-up of the central state's refresh tick.
        m_restCheck = ScheduledTask(&scheduler, scheduler.everyCoarse(kRestCheckInterval, this, [this] { checkRest(); }));
    });
    const QDateTime now = m_panel.scheduler().clock().now();
    const bool notchActive = updateNotchHover(mouse, now);
    const bool isProtected = m_panelActionProtection.isProtected(mouse, now);

    const auto screen = screenContaining(mouse);
    if (!screen)
        return;
    if (!isApplicationActive() && m_windowInteraction->activeWindowIDs.isEmpty())
        m_windowInteraction->waitsForQuaymarkSurfaceReturn = false;
    if (!m_windowInteraction->activeWindowIDs.isEmpty())
        return;
    if (m_windowInteraction->waitsForQuaymarkSurfaceReturn) {
        if (!isMouseInQuaymarkWindow(mouse))
            return;
        m_windowInteraction->waitsForQuaymarkSurfaceReturn = false;
    }

    const bool panelHolds = AppKitRect::contains(m_panel.reach(), mouse);
    const bool nearPanel = panelIsShown() && panelHolds;
    const bool appHolds = applicationDrawerHolds && applicationDrawerHolds(mouse);
    const std::optional<bool> gestureHold = superviseGestureDrawer(nearPanel, appHolds);
    if (!gestureHold)
        return;

    // A menu reaching past the panel or a drawer keeps them while the pointer is on it.
    const bool menuHolds = isMouseOnOpenMenu && isMouseOnOpenMenu(mouse);
    bool drawerHolds = appHolds || menuHolds;
    const auto drawers = m_drawers;
    for (const auto& entry : drawers) {
        HoverDrawerController* drawer = entry.drawer;
        const bool holds = entry.holds ? entry.holds(mouse) : drawer->contains(mouse, true);
        if (drawer->isVisible() && !holds && !drawer->isAutoCloseBlocked())
            drawer->scheduleCloseIfNeeded();
        drawerHolds = drawerHolds || holds;
    }

    if (showAtEdgeIfInBand(mouse, *screen))
        return;
    // The gesture-opened drawer keeps the panel, the edge screen and the protection as they are.
    if (*gestureHold)
        return;

    if (panelHolds || drawerHolds || notchActive || isProtected)
        return;
    m_panel.hide();
    m_activeEdgeScreenFrame.reset();
    m_panelActionProtection.clear();
}

} // namespace quaymark
