#include "Simulated/Settings/SimulatedAutomationConsent.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

namespace quaymark::platform {

SimulatedAutomationConsent::SimulatedAutomationConsent(SimulatedDesktop& desktop) : m_desktop(desktop) {}

SimulatedAutomationConsent::~SimulatedAutomationConsent()
{
    std::lock_guard guard(m_lock);
    m_closing = true;
    m_answered.notify_all();
}

int SimulatedAutomationConsent::requestAutomation(const QString& targetBundleIdentifier)
{
    bool running = false;
    for (const RunningApplication& app : m_desktop.workspace().runningApplications())
        running = running || (app.hasBundleIdentifier() && app.bundleIdentifier == targetBundleIdentifier);
    if (!running)
        return applicationNotRunning;
    switch (m_desktop.permissions().automationStatus(targetBundleIdentifier)) {
    case PermissionStatus::Allowed:
        return noError;
    case PermissionStatus::Denied:
        return notPermitted;
    case PermissionStatus::NotDetermined:
    case PermissionStatus::Unknown:
        break;
    }
    std::unique_lock guard(m_lock);
    if (m_closing)
        return wouldRequireConsent;
    if (!m_pending.contains(targetBundleIdentifier)) {
        if (m_pending.size() >= maximumPrompts)
            return wouldRequireConsent;
        m_pending.append(targetBundleIdentifier);
    }
    guard.unlock();
    Q_EMIT promptsChanged();
    guard.lock();
    const bool answered = m_answered.wait_for(guard, m_promptTimeout, [&] {
        return m_closing || m_answers.contains(targetBundleIdentifier);
    });
    if (!answered || m_closing) {
        m_pending.removeAll(targetBundleIdentifier);
        guard.unlock();
        Q_EMIT promptsChanged();
        return wouldRequireConsent;
    }
    // Every request waiting on the same prompt hears its answer; the last one clears it.
    const bool allow = m_answers.value(targetBundleIdentifier);
    if (!m_pending.contains(targetBundleIdentifier))
        m_answers.remove(targetBundleIdentifier);
    return allow ? noError : notPermitted;
}

QStringList SimulatedAutomationConsent::pendingPrompts() const
{
    std::lock_guard guard(m_lock);
    return m_pending;
}

bool SimulatedAutomationConsent::answer(const QString& targetBundleIdentifier, bool allow)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_pending.removeOne(targetBundleIdentifier))
            return false;
    }
    // The grant first, so a reader woken by the answer sees it.
    m_desktop.setAutomationPermission(targetBundleIdentifier, allow ? PermissionStatus::Allowed : PermissionStatus::Denied);
    {
        std::lock_guard guard(m_lock);
        m_answers.insert(targetBundleIdentifier, allow);
        m_answered.notify_all();
    }
    Q_EMIT promptsChanged();
    return true;
}

void SimulatedAutomationConsent::setPromptTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard guard(m_lock);
    m_promptTimeout = timeout;
}

} // namespace quaymark::platform
