#include "Simulated/Workspace/SimulatedDisplays.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

QList<Display> SimulatedDisplays::displays() const
{
    const auto guard = m_desktop.lock();
    QList<Display> result;
    for (const auto& display : m_desktop.state().displays)
        result.append(display.display);
    return result;
}

std::optional<Display> SimulatedDisplays::primaryDisplay() const
{
    const auto guard = m_desktop.lock();
    if (const auto* display = m_desktop.primaryDisplay())
        return display->display;
    return std::nullopt;
}

QPointF SimulatedDisplays::pointerLocation() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().pointerLocation;
}

unsigned SimulatedDisplays::pressedMouseButtons() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().pressedMouseButtons;
}

std::optional<WindowEvent> SimulatedDisplays::lastWindowEvent() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().lastWindowEvent;
}

std::optional<quint32> SimulatedDisplays::keyWindowDisplay() const
{
    const auto guard = m_desktop.lock();
    return m_desktop.state().keyWindowDisplay;
}

} // namespace quaymark::platform
