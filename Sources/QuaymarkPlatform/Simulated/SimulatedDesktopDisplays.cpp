#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <algorithm>

namespace quaymark::platform {

void SimulatedDesktop::setDisplays(QList<SimulatedDisplay> displays)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (displays.isEmpty())
        return;
    const FocusSnapshot before = focusSnapshot();
    std::stable_partition(displays.begin(), displays.end(), [](const SimulatedDisplay& d) { return d.display.isPrimary; });
    m_state.displays = std::move(displays);
    // Windows of Spaces that went away move to the primary display's current Space.
    const auto spaces = m_windowServer->spaces();
    for (auto& window : m_state.windows) {
        if (window.space != 0 && std::none_of(spaces.cbegin(), spaces.cend(), [&](const Space& s) { return s.id == window.space; }))
            window.space = primaryDisplay()->currentSpace;
    }
    Q_EMIT m_displays->screenParametersChanged();
    windowListChanged();
    announceFocusChanges(before);
}

bool SimulatedDesktop::switchSpace(quint32 displayId, quint64 space)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    for (auto& display : m_state.displays) {
        if (display.display.id != displayId)
            continue;
        if (std::none_of(display.spaces.cbegin(), display.spaces.cend(), [&](const Space& s) { return s.id == space; }))
            return false;
        if (display.currentSpace == space)
            return true;
        const FocusSnapshot before = focusSnapshot();
        display.currentSpace = space;
        Q_EMIT m_windowServer->activeSpaceChanged();
        windowListChanged();
        postWindowServerEvent(WindowServerEventKind::spaceCurrentChanged);
        postWindowServerEvent(WindowServerEventKind::activeSpaceChanged);
        announceFocusChanges(before);
        return true;
    }
    return false;
}

void SimulatedDesktop::movePointer(const QPointF& appKitLocation)
{
    QPointF from;
    QRectF primary;
    {
        const auto guard = lock();
        from = m_state.pointerLocation;
        m_state.pointerLocation = appKitLocation;
        if (const auto* display = primaryDisplay())
            primary = display->display.frame;
    }
    // A move with no event, as a warp: an area the pointer monitor watches still hears of it.
    m_eventMonitor->pointerPlaced(ScreenGeometry::toTopLeft(from, primary), ScreenGeometry::toTopLeft(appKitLocation, primary));
}

void SimulatedDesktop::setPressedMouseButtons(unsigned buttons)
{
    const auto guard = lock();
    m_state.pressedMouseButtons = buttons;
}

void SimulatedDesktop::setLastWindowEvent(std::optional<WindowEvent> event)
{
    const auto guard = lock();
    m_state.lastWindowEvent = event;
}

void SimulatedDesktop::setKeyWindowDisplay(std::optional<quint32> displayID)
{
    const auto guard = lock();
    m_state.keyWindowDisplay = displayID;
}

} // namespace quaymark::platform
