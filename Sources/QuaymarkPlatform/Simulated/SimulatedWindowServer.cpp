#include "Simulated/SimulatedWindowServer.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

WindowServerWindow SimulatedWindowServer::record(const SimulatedWindow& window) const
{
    WindowServerWindow result;
    result.number = window.number;
    result.layer = window.layer;
    result.ownerPid = window.ownerPid;
    if (const auto* app = m_desktop.runningApplication(window.ownerPid))
        result.ownerName = app->info.name;
    if (m_desktop.state().permissions.screenRecording == PermissionStatus::Allowed)
        result.title = window.title;
    result.bounds = window.bounds;
    result.isOnScreen = m_desktop.isWindowOnScreen(window);
    result.alpha = window.alpha;
    result.space = window.space;
    return result;
}

std::optional<QList<WindowServerWindow>> SimulatedWindowServer::windowList(WindowListOptions options) const
{
    const auto guard = m_desktop.lock();
    if (!m_available)
        return std::nullopt;
    QList<WindowServerWindow> result;
    for (const auto& window : m_desktop.state().windows) {
        if (options.testFlag(WindowListOption::OnScreenOnly) && !m_desktop.isWindowOnScreen(window))
            continue;
        if (options.testFlag(WindowListOption::ExcludeDesktopElements) && window.layer <= desktopElementLayerLimit)
            continue;
        result.append(record(window));
    }
    return result;
}

std::optional<WindowServerWindow> SimulatedWindowServer::window(quint32 number) const
{
    const auto guard = m_desktop.lock();
    if (!m_available)
        return std::nullopt;
    if (const auto* window = m_desktop.window(number))
        return record(*window);
    return std::nullopt;
}

QList<Space> SimulatedWindowServer::spaces() const
{
    const auto guard = m_desktop.lock();
    QList<Space> result;
    for (const auto& display : m_desktop.state().displays)
        result.append(display.spaces);
    return result;
}

std::optional<quint64> SimulatedWindowServer::currentSpace(quint32 displayId) const
{
    const auto guard = m_desktop.lock();
    for (const auto& display : m_desktop.state().displays) {
        if (display.display.id == displayId)
            return display.currentSpace;
    }
    return std::nullopt;
}

} // namespace quaymark::platform
