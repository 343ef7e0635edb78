#include "Platform/Workspace/EventMonitor.hpp"

#include <algorithm>

namespace quaymark::platform {

std::optional<EventMonitor::Token> SimulatedEventMonitor::addGlobalMonitor(quint64 mask, Handler handler)
{
    if (m_refuses || !handler)
        return std::nullopt;
    const Token token = m_next++;
    m_monitors.push_back(Monitor{token, mask, std::move(handler)});
    return token;
}

void SimulatedEventMonitor::removeMonitor(Token token)
{
    std::erase_if(m_monitors, [token](const Monitor& m) { return m.token == token; });
}

void SimulatedEventMonitor::send(const GlobalEvent& event)
{
    const quint64 bit = eventMask(event.type);
    // A handler may add or remove monitors; deliver to the ones present now.
    const std::vector<Monitor> monitors = m_monitors;
    for (const Monitor& m : monitors) {
        if (m.mask & bit)
            m.handler(event);
    }
}

bool SimulatedEventMonitor::watchPointerArrivals(const QList<QRectF>& areas)
{
    if (!m_watchesArrivals)
        return false;
    m_arrivalAreas = areas;
    return true;
}

void SimulatedEventMonitor::pointerPlaced(const QPointF& from, const QPointF& to)
{
    const auto inArea = [this](const QPointF& point) {
        return std::any_of(m_arrivalAreas.cbegin(), m_arrivalAreas.cend(), [&](const QRectF& area) { return area.contains(point); });
    };
    if (inArea(to) && !inArea(from))
        send(GlobalEvent{GlobalEventType::MouseMoved});
}

} // namespace quaymark::platform
