#include "Simulated/Workspace/SimulatedMouseEvents.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

namespace quaymark::platform {

namespace {

QRectF primaryFrame(const SimulatedDesktop& desktop)
{
    const auto* display = desktop.primaryDisplay();
    return display ? display->display.frame : QRectF();
}

unsigned buttonsAfter(MouseEventType type, unsigned buttons)
{
    const auto left = static_cast<unsigned>(MouseButton::Left);
    const auto right = static_cast<unsigned>(MouseButton::Right);
    switch (type) {
    case MouseEventType::LeftDown:
        return buttons | left;
    case MouseEventType::LeftUp:
        return buttons & ~left;
    case MouseEventType::RightDown:
        return buttons | right;
    case MouseEventType::RightUp:
        return buttons & ~right;
    default:
        return buttons;
    }
}

} // namespace

SimulatedMouseEvents::SimulatedMouseEvents(SimulatedDesktop& desktop) : m_desktop(desktop) {}

bool SimulatedMouseEvents::hasEventSource() const
{
    const auto guard = m_desktop.lock();
    return m_sourceAvailable;
}

std::optional<MouseEvent> SimulatedMouseEvents::makeEvent(MouseEventType type, const QPointF& location) const
{
    const auto guard = m_desktop.lock();
    if (!m_sourceAvailable || m_uncreatable.contains(type))
        return std::nullopt;
    return MouseEvent{type, location};
}

bool SimulatedMouseEvents::post(const MouseEvent& event)
{
    {
        const auto guard = m_desktop.lock();
        m_posted.append(event);
        placePointer(event.location);
        m_desktop.setPressedMouseButtons(buttonsAfter(event.type, m_desktop.state().pressedMouseButtons));
        m_desktop.tabStrip().mouse(event);
    }
    Q_EMIT eventPosted(event);
    return true;
}

std::optional<QPointF> SimulatedMouseEvents::pointerLocation() const
{
    const auto guard = m_desktop.lock();
    if (!m_pointerReadable)
        return std::nullopt;
    return ScreenGeometry::toTopLeft(m_desktop.state().pointerLocation, primaryFrame(m_desktop));
}

void SimulatedMouseEvents::warpPointer(const QPointF& location)
{
    const auto guard = m_desktop.lock();
    m_warps.append(location);
    placePointer(location);
}

void SimulatedMouseEvents::placePointer(const QPointF& location)
{
    m_desktop.movePointer(ScreenGeometry::toAppKit(location, primaryFrame(m_desktop)));
}

void SimulatedMouseEvents::setEventSourceAvailable(bool available)
{
    const auto guard = m_desktop.lock();
    m_sourceAvailable = available;
}

void SimulatedMouseEvents::setUncreatableTypes(QList<MouseEventType> types)
{
    const auto guard = m_desktop.lock();
    m_uncreatable = std::move(types);
}

void SimulatedMouseEvents::setPointerReadable(bool readable)
{
    const auto guard = m_desktop.lock();
    m_pointerReadable = readable;
}

void SimulatedMouseEvents::clear()
{
    const auto guard = m_desktop.lock();
    m_posted.clear();
    m_warps.clear();
}

} // namespace quaymark::platform
