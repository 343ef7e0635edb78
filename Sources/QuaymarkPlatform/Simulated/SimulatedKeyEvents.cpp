#include "Simulated/SimulatedKeyEvents.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

SimulatedKeyEvents::SimulatedKeyEvents(SimulatedDesktop& desktop) : m_desktop(desktop) {}

bool SimulatedKeyEvents::post(const KeyEvent& event, std::optional<qint32> targetPid)
{
    m_posted.append({event, targetPid});
    Q_EMIT eventPosted(event);
    const quint64 command = static_cast<quint64>(KeyModifier::Command);
    if (event.isKeyDown && event.virtualKey == VirtualKey::W && (event.flags & command) == command) {
        const auto pid = targetPid ? targetPid : m_desktop.frontmostPid();
        if (pid) {
            if (const auto* window = m_desktop.focusedWindow(*pid))
                m_desktop.closeWindow(window->number);
        }
    } else if (event.isKeyDown && event.flags != 0) {
        // Other key equivalents run the application's menu command for them.
        if (const auto pid = targetPid ? targetPid : m_desktop.frontmostPid())
            m_desktop.performKeyEquivalent(*pid, event.virtualKey, event.flags);
    }
    return true;
}

} // namespace quaymark::platform
