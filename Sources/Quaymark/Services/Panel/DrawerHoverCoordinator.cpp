#include "Services/Panel/DrawerHoverCoordinator.hpp"

#include "Platform/Workspace/Displays.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
DrawerHoverCoordinator* g_sharedDrawerHoverCoordinator = nullptr;
}

DrawerHoverCoordinator::DrawerHoverCoordinator(Scheduler& scheduler, PointerSource pointer, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_pointer(std::move(pointer))
{
}

DrawerHoverCoordinator::DrawerHoverCoordinator(Scheduler& scheduler, platform::Displays& displays, QObject* parent)
    : DrawerHoverCoordinator(scheduler, [&displays] { return displays.pointerLocation(); }, parent)
{
}

DrawerHoverCoordinator::~DrawerHoverCoordinator()
{
    if (g_sharedDrawerHoverCoordinator == this)
        g_sharedDrawerHoverCoordinator = nullptr;
}

DrawerHoverCoordinator* DrawerHoverCoordinator::shared()
{
    return g_sharedDrawerHoverCoordinator;
}

void DrawerHoverCoordinator::installShared(DrawerHoverCoordinator* coordinator)
{
    g_sharedDrawerHoverCoordinator = coordinator;
}

void DrawerHoverCoordinator::requestOpen(const QString& drawerID, bool onHover, std::optional<Duration> firstHoverDelay,
                                         std::function<void()> action)
{
    if (onHover && m_hoveredDrawerID == drawerID) {
        if (m_switch)
            return; // the same hover-open is already pending
        if (m_activeDrawerID == drawerID)
            return; // that drawer is already open
    }
    m_switch.reset();
    m_hoveredDrawerID.reset();

    if (!onHover) {
        m_activeDrawerID = drawerID;
        if (action)
            action();
        return;
    }

    m_hoveredDrawerID = drawerID;
    Duration delay = firstHoverDelay.value_or(kHoverDelay);
    if (m_activeDrawerID != drawerID && isMouseProtectedByActiveDrawer())
        delay = kSwitchDelay;

    PendingSwitch& pending = m_switch.emplace();
    pending.drawerID = drawerID;
    pending.delay = std::max(delay, Duration(0));
    pending.last = m_pointer ? m_pointer() : QPointF();
    pending.lastMove = uptime();
    pending.action = std::move(action);
    pending.poll = ScheduledTask(&m_scheduler, m_scheduler.after(kPollInterval, this, [this] { pollPendingSwitch(); }));
}

void DrawerHoverCoordinator::pollPendingSwitch()
{
    if (!m_switch)
        return;
    if (m_hoveredDrawerID != m_switch->drawerID) {
        m_switch.reset();
        return;
    }
    const QPointF p = m_pointer ? m_pointer() : QPointF();
    const Duration t = uptime();
    if (std::hypot(p.x() - m_switch->last.x(), p.y() - m_switch->last.y()) > kRestTolerance) {
        m_switch->lastMove = t; // still moving
    } else if (t - m_switch->lastMove >= m_switch->delay) {
        const QString drawerID = m_switch->drawerID;
        std::function<void()> action = std::move(m_switch->action);
        m_switch.reset();
        m_activeDrawerID = drawerID;
        if (action)
            action();
        return;
    }
    m_switch->last = p;
    m_switch->poll = ScheduledTask(&m_scheduler, m_scheduler.after(kPollInterval, this, [this] { pollPendingSwitch(); }));
}

void DrawerHoverCoordinator::cancelPendingSwitch(const std::optional<QString>& drawerID)
{
    if (drawerID && m_hoveredDrawerID != drawerID)
        return;
    m_switch.reset();
    m_hoveredDrawerID.reset();
}

bool DrawerHoverCoordinator::isMouseProtectedByActiveDrawer() const
{
    if (!m_activeDrawerID)
        return false;
    const auto protector = m_transitProtectors.constFind(*m_activeDrawerID);
    if (protector == m_transitProtectors.constEnd() || !*protector)
        return false;
    return (*protector)(m_pointer ? m_pointer() : QPointF());
}

void DrawerHoverCoordinator::releaseActiveDrawer(const QString& drawerID)
{
    if (!m_activeDrawerID || *m_activeDrawerID != drawerID)
        return;
    m_activeDrawerID.reset();
    cancelPendingSwitch(drawerID);
}

void DrawerHoverCoordinator::registerTransitProtector(const QString& drawerID, TransitProtector protector)
{
    m_transitProtectors.insert(drawerID, std::move(protector));
}

void DrawerHoverCoordinator::removeTransitProtector(const QString& drawerID)
{
    m_transitProtectors.remove(drawerID);
}

} // namespace quaymark
