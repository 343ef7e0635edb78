// The simulated window server's events and its front-process-with-window operation.

#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <algorithm>

namespace quaymark::platform {

void SimulatedWindowServer::requestWindowNotifications(const QSet<quint32>& windowNumbers)
{
    const auto guard = m_desktop.lock();
    m_requestedWindows = windowNumbers;
    ++m_requestCount;
}

QSet<quint32> SimulatedWindowServer::requestedWindowNotifications() const
{
    const auto guard = m_desktop.lock();
    return m_requestedWindows;
}

void SimulatedWindowServer::post(const WindowServerEvent& event)
{
    {
        const auto guard = m_desktop.lock();
        if (!m_available || (isWindowSpecific(event.kind) && !m_requestedWindows.contains(event.windowNumber)))
            return;
    }
    Q_EMIT windowServerEvent(event);
}

bool SimulatedWindowServer::frontProcessWithWindow(qint32 pid, quint32 windowNumber)
{
    const auto guard = m_desktop.lock();
    if (!m_available)
        return false;
    const auto* window = m_desktop.window(windowNumber);
    const auto* app = m_desktop.runningApplication(pid);
    if (!window || !app || window->ownerPid != pid)
        return false;
    if (app->info.isHidden)
        m_desktop.setHidden(pid, false);
    if (!m_desktop.isOnCurrentSpace(*window)) {
        const quint64 space = window->space;
        for (const auto& display : m_desktop.state().displays) {
            if (std::any_of(display.spaces.cbegin(), display.spaces.cend(), [&](const Space& s) { return s.id == space; })) {
                m_desktop.switchSpace(display.display.id, space);
                break;
            }
        }
    }
    m_desktop.raiseWindow(windowNumber, false);
    m_desktop.activate(pid, ActivationOption::None);
    return true;
}

} // namespace quaymark::platform
