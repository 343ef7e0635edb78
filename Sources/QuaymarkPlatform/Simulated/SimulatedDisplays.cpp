#include "Simulated/SimulatedDisplays.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

QList<Display> SimulatedDisplays::displays() const
{
    QList<Display> result;
    for (const auto& display : m_desktop.state().displays)
        result.append(display.display);
    return result;
}

std::optional<Display> SimulatedDisplays::primaryDisplay() const
{
    if (const auto* display = m_desktop.primaryDisplay())
        return display->display;
    return std::nullopt;
}

QPointF SimulatedDisplays::pointerLocation() const
{
    return m_desktop.state().pointerLocation;
}

unsigned SimulatedDisplays::pressedMouseButtons() const
{
    return m_desktop.state().pressedMouseButtons;
}

} // namespace quaymark::platform
