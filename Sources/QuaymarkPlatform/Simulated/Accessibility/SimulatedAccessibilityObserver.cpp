// The simulated accessibility observer: the notifications a client registered for, per element.

#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

SimulatedAccessibilityObserver::SimulatedAccessibilityObserver(SimulatedAccessibility& accessibility, qint32 pid)
    : m_accessibility(&accessibility), m_pid(pid)
{
    const auto guard = accessibility.m_desktop.lock();
    accessibility.m_observers.append(this);
}

SimulatedAccessibilityObserver::~SimulatedAccessibilityObserver()
{
    if (m_accessibility) {
        const auto guard = m_accessibility->m_desktop.lock();
        m_accessibility->m_observers.removeAll(this);
    }
}

std::expected<void, AccessibilityError> SimulatedAccessibilityObserver::addNotification(const AccessibilityElement& element,
                                                                                       const QString& notification)
{
    if (!m_accessibility)
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto guard = m_accessibility->m_desktop.lock();
    if (!m_accessibility->isProcessTrusted())
        return std::unexpected(AccessibilityError::ApiDisabled);
    if (element.pid != m_pid || !m_accessibility->resolve(element))
        return std::unexpected(AccessibilityError::IllegalArgument);
    if (notification.isEmpty())
        return std::unexpected(AccessibilityError::NotificationUnsupported);
    const auto key = std::make_pair(element.token, notification);
    if (m_registrations.contains(key))
        return std::unexpected(AccessibilityError::NotificationAlreadyRegistered);
    m_registrations.insert(key);
    return {};
}

std::expected<void, AccessibilityError> SimulatedAccessibilityObserver::removeNotification(const AccessibilityElement& element,
                                                                                          const QString& notification)
{
    if (!m_accessibility)
        return std::unexpected(AccessibilityError::InvalidElement);
    const auto guard = m_accessibility->m_desktop.lock();
    if (!m_registrations.remove(std::make_pair(element.token, notification)))
        return std::unexpected(AccessibilityError::NotificationNotRegistered);
    return {};
}

void SimulatedAccessibilityObserver::deliver(const AccessibilityElement& element, const AccessibilityElement& application,
                                             const QString& notification)
{
    if (m_registrations.contains(std::make_pair(element.token, notification))
        || m_registrations.contains(std::make_pair(application.token, notification)))
        Q_EMIT notified(element, notification);
}

} // namespace quaymark::platform
