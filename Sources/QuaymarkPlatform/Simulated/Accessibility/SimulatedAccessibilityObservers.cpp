#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

int SimulatedAccessibilityObserver::registrationCount() const
{
    if (!m_accessibility)
        return 0;
    const auto guard = m_accessibility->m_desktop.lock();
    return int(m_registrations.size());
}

int SimulatedAccessibility::createdObserverCount(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    return m_createdObservers.value(pid);
}

int SimulatedAccessibility::subscribedObserverCount(qint32 pid) const
{
    const auto guard = m_desktop.lock();
    int count = 0;
    for (const auto& observer : m_observers)
        if (observer && observer->pid() == pid && observer->registrationCount() > 0)
            ++count;
    return count;
}

} // namespace quaymark::platform
