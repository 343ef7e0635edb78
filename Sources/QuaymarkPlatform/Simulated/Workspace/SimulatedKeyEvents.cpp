#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Accessibility/SimulatedTabStripActions.hpp"

namespace quaymark::platform {

SimulatedKeyEvents::SimulatedKeyEvents(SimulatedDesktop& desktop) : m_desktop(desktop) {}

bool SimulatedKeyEvents::post(const KeyEvent& event, std::optional<qint32> targetPid)
{
    const auto guard = m_desktop.lock();
    if (m_failsToPost)
        return false;
    m_posted.append({event, targetPid});
    Q_EMIT eventPosted(event);
    const auto receiver = targetPid ? targetPid : m_desktop.frontmostPid();
    // The tab strip first: an open tab menu takes Escape, and a browser may leave a command unanswered.
    if (receiver && m_desktop.tabStrip().key(event, *receiver))
        return true;
    if (receiver && m_desktop.browserBehavior().handleKey(*receiver, event))
        return true;
    const quint64 command = static_cast<quint64>(KeyModifier::Command);
    if (event.isKeyDown && event.virtualKey == VirtualKey::W && (event.flags & command) == command) {
        const auto pid = targetPid ? targetPid : m_desktop.frontmostPid();
        if (pid) {
            if (const auto* window = m_desktop.focusedWindow(*pid))
                m_desktop.closeWindow(window->number);
        }
    }
    if (const auto pid = targetPid ? targetPid : m_desktop.frontmostPid())
        m_desktop.pressKeyEquivalent(*pid, event);
    return true;
}

} // namespace quaymark::platform
