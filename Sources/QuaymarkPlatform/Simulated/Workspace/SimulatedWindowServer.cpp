#include "Simulated/Workspace/SimulatedWindowServer.hpp"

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

// --- listing across Spaces -----------------------------------------------------------------

namespace {

// The desktop's windows by number, for asking about many at once.
QHash<quint32, const SimulatedWindow*> simulatedWindowServerIndex(const SimulatedDesktopState& state)
{
    QHash<quint32, const SimulatedWindow*> index;
    index.reserve(state.windows.size());
    for (const auto& window : state.windows)
        index.insert(window.number, &window);
    return index;
}

} // namespace

WindowServerState SimulatedWindowServer::state(const SimulatedWindow& window) const
{
    namespace bits = window_server_bits;
    WindowServerState result;
    result.level = window.layer;
    // An ordered-out window is on no Space.
    if (window.isVisible) {
        result.spaceTypeMask = bits::userSpaceType;
        for (const auto& display : m_desktop.state().displays) {
            for (const Space& space : display.spaces) {
                if (space.id == window.space && space.type == SpaceType::Fullscreen)
                    result.spaceTypeMask = bits::fullscreenSpaceType;
            }
        }
        if (window.isFullscreen)
            result.spaceTypeMask = bits::fullscreenSpaceType;
    }
    if (window.layer == 0 && window.role == QLatin1String("AXWindow") && window.subrole == QLatin1String("AXStandardWindow"))
        result.tags |= bits::documentTag;
    if (window.isMinimized)
        result.tags |= bits::minimizedTag;
    return result;
}

std::optional<QList<quint32>> SimulatedWindowServer::windowNumbers(const QList<quint64>& spaceIDs) const
{
    const auto guard = m_desktop.lock();
    if (!m_available || !m_spaceListingAvailable)
        return std::nullopt;
    QList<quint32> result;
    for (const auto& window : m_desktop.state().windows) {
        if (window.space == 0 || spaceIDs.contains(window.space))
            result.append(window.number);
    }
    return result;
}

std::optional<QHash<quint32, WindowServerState>> SimulatedWindowServer::windowStates(const QList<quint32>& numbers) const
{
    const auto guard = m_desktop.lock();
    if (!m_available || !m_windowStatesAvailable)
        return std::nullopt;
    const auto index = simulatedWindowServerIndex(m_desktop.state());
    QHash<quint32, WindowServerState> result;
    for (const quint32 number : numbers) {
        if (const auto* window = index.value(number))
            result.insert(number, state(*window));
    }
    return result;
}

QList<WindowServerWindow> SimulatedWindowServer::windowDescriptions(const QList<quint32>& numbers) const
{
    const auto guard = m_desktop.lock();
    QList<WindowServerWindow> result;
    if (!m_available)
        return result;
    const auto index = simulatedWindowServerIndex(m_desktop.state());
    result.reserve(numbers.size());
    for (const quint32 number : numbers) {
        if (const auto* window = index.value(number))
            result.append(record(*window));
    }
    return result;
}

} // namespace quaymark::platform
