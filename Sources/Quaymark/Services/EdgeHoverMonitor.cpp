#include "Services/EdgeHoverMonitor.hpp"

#include "Platform/ScreenGeometry.hpp"
#include "Services/HoverDrawerController.hpp"
#include "Services/PanelController.hpp"
#include "Services/PanelControllerState.hpp"
#include "Support/PanelCompositionLayout.hpp"

#include <QApplication>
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

EdgeHoverMonitor::EdgeHoverMonitor(PanelController& panel, QObject* parent) : QObject(parent), m_panel(panel)
{
    isMouseInQuaymarkWindow = [this](const QPointF& mouse) {
        const auto primary = m_panel.displays().primaryDisplay();
        const QPointF topLeft = primary ? platform::ScreenGeometry::toTopLeft(mouse, primary->frame) : mouse;
        for (auto* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && !widget->isMinimized() && widget->frameGeometry().contains(topLeft.toPoint()))
                return true;
        return false;
    };
    isApplicationActive = [] { return QApplication::activeWindow() != nullptr; };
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
    Scheduler& scheduler = m_panel.scheduler();
    m_timer = ScheduledTask(&scheduler, scheduler.every(kTickInterval, this, [this] { tick(); }));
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
}

void EdgeHoverMonitor::removeDrawer(HoverDrawerController* drawer)
{
    m_drawers.removeIf([drawer](const SupervisedDrawer& entry) { return entry.drawer == drawer; });
}

bool EdgeHoverMonitor::panelIsShown() const
{
    return m_panel.isShown();
}

void EdgeHoverMonitor::showAtEdge(const QRectF& screenFrame, quint32 displayID)
{
    m_activeEdgeScreenFrame = screenFrame;
    std::optional<platform::Display> screen;
    for (const auto& display : m_panel.displays().displays())
        if (display.id == displayID)
            screen = display;
    m_panel.show(PanelDisplayReason::edgeHover(), screen, false, true, true);
}

void EdgeHoverMonitor::tick()
{
    if (!m_state)
        return;
    if (!panelIsShown()) {
        m_panelActionProtection.clear();
        if (m_windowInteraction.activeWindowIDs.isEmpty())
            m_windowInteraction.waitsForQuaymarkSurfaceReturn = false;
    }
    const QPointF mouse = m_panel.displays().pointerLocation();
    const QDateTime now = m_panel.scheduler().clock().now();
    const bool notchActive = false; // the notch path comes with notch hover
    const bool isProtected = m_panelActionProtection.isProtected(mouse, now);

    std::optional<platform::Display> screen;
    for (const auto& display : m_panel.displays().displays())
        if (AppKitRect::contains(display.frame, mouse)) {
            screen = display;
            break;
        }
    if (!screen)
        return;
    if (!isApplicationActive() && m_windowInteraction.activeWindowIDs.isEmpty())
        m_windowInteraction.waitsForQuaymarkSurfaceReturn = false;
    if (!m_windowInteraction.activeWindowIDs.isEmpty())
        return;
    if (m_windowInteraction.waitsForQuaymarkSurfaceReturn) {
        if (!isMouseInQuaymarkWindow(mouse))
            return;
        m_windowInteraction.waitsForQuaymarkSurfaceReturn = false;
    }

    bool drawerHolds = false;
    const auto drawers = m_drawers;
    for (const auto& entry : drawers) {
        HoverDrawerController* drawer = entry.drawer;
        const bool holds = entry.holds ? entry.holds(mouse) : drawer->contains(mouse, true);
        if (drawer->isVisible() && !holds && !drawer->isAutoCloseBlocked())
            drawer->scheduleCloseIfNeeded();
        drawerHolds = drawerHolds || holds;
    }

    const AppSettings settings = m_state->settings();
    if (isSide(settings.displayPosition) && isInEdgeBand(mouse, screen->frame, settings.triggerWidth)) {
        if (m_panel.displayReasons().contains(PanelDisplayReason::edgeHover()) && m_activeEdgeScreenFrame == screen->frame)
            return;
        showAtEdge(screen->frame, screen->id);
        return;
    }

    const bool panelHolds = AppKitRect::contains(m_panel.reach(), mouse);
    if (panelHolds || drawerHolds || notchActive || isProtected)
        return;
    m_panel.hide();
    m_activeEdgeScreenFrame.reset();
    m_panelActionProtection.clear();
}

} // namespace quaymark
