#include "Services/Apps/RegularRunningApps.hpp"

#include "Platform/Workspace/Workspace.hpp"

#include <QMutexLocker>

namespace quaymark {

RegularRunningApps::RegularRunningApps(std::shared_ptr<platform::Workspace> workspace,
                                       std::optional<QString> ownBundleIdentifier, const Clock& clock)
    : m_workspace(std::move(workspace)), m_ownBundleIdentifier(std::move(ownBundleIdentifier)), m_clock(clock)
{
}

QList<RegularRunningApps::Entry> RegularRunningApps::current()
{
    const auto applications = m_workspace->runningApplications();
    const Duration now = m_clock.monotonic();
    {
        QMutexLocker locker(&m_lock);
        if (applications.size() == m_cachedRunningCount && m_cachedAt && now - *m_cachedAt < cacheLifetime)
            return m_cache;
        // The very list read last time gives the same answer: nothing is rebuilt.
        if (m_cachedAt && applications.isSharedWith(m_cachedApplications)) {
            m_cachedAt = now;
            return m_cache;
        }
    }

    QList<Entry> entries;
    for (const auto& application : applications) {
        if (application.activationPolicy != platform::ActivationPolicy::Regular)
            continue;
        const auto bundleIdentifier = application.hasBundleIdentifier()
            ? std::optional<QString>(application.bundleIdentifier)
            : std::nullopt;
        if (bundleIdentifier == m_ownBundleIdentifier)
            continue;
        entries.append(Entry{
            application.pid, bundleIdentifier,
            application.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(application.bundlePath)),
            application.name.isEmpty() ? std::nullopt : std::optional(application.name)});
    }

    QMutexLocker locker(&m_lock);
    // An equal answer keeps the one given before, so callers can tell it unchanged by sharing.
    if (entries != m_cache)
        m_cache = entries;
    m_cachedApplications = applications;
    m_cachedRunningCount = applications.size();
    m_cachedAt = now;
    ++m_rebuilds;
    return m_cache;
}

} // namespace quaymark
