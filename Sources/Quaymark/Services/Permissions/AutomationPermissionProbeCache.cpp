#include "Services/Permissions/AutomationPermissionProbeCache.hpp"

#include <limits>

namespace quaymark {

namespace {

// Milliseconds from `earlier` to `now`; a date in the future counts as now.
qint64 elapsed(const QDateTime& earlier, const QDateTime& now)
{
    return earlier.isValid() ? earlier.msecsTo(now) : std::numeric_limits<qint64>::max();
}

} // namespace

TCCPermissionStatus AutomationPermissionProbeCache::recentStatus(const QString& target, const QDateTime& now) const
{
    const auto it = m_entries.constFind(target);
    if (it == m_entries.constEnd() || elapsed(it->confirmedAt, now) >= confirmedWindow.count())
        return TCCPermissionStatus::unknown;
    return it->status;
}

TCCPermissionStatus AutomationPermissionProbeCache::status(const QString& target, const QDateTime& now, bool allowsProbe,
                                                           const Probe& probe)
{
    std::unique_lock lock(m_lock);
    if (const auto it = m_entries.constFind(target);
        it != m_entries.constEnd() && elapsed(it->checkedAt, now) < recentProbeWindow.count())
        return recentStatus(target, now);
    const TCCPermissionStatus before = recentStatus(target, now);
    if (!allowsProbe || !probe)
        return before;
    if (const std::shared_ptr<Group> running = m_inFlight.value(target)) {
        if (before != TCCPermissionStatus::unknown)
            return before;
        if (!running->done.wait_for(lock, runningProbeWait, [&] { return running->left; }))
            return TCCPermissionStatus::unknown;
        return recentStatus(target, now);
    }
    const auto group = std::make_shared<Group>();
    m_inFlight.insert(target, group);
    const quint64 revision = m_revisions.value(target, 0);
    lock.unlock();

    const TCCPermissionStatus answer = probe();

    lock.lock();
    if (m_revisions.value(target, 0) == revision) {
        if (answer != TCCPermissionStatus::unknown || before == TCCPermissionStatus::unknown)
            m_entries.insert(target, Entry{answer, now, now});
        else if (const auto it = m_entries.find(target); it != m_entries.end())
            it->checkedAt = now;
        bound();
    }
    const TCCPermissionStatus result = recentStatus(target, now);
    m_inFlight.remove(target);
    group->left = true;
    lock.unlock();
    group->done.notify_all();
    return result;
}

void AutomationPermissionProbeCache::record(TCCPermissionStatus status, const QString& target, const QDateTime& now)
{
    const std::lock_guard lock(m_lock);
    m_entries.insert(target, Entry{status, now, now});
    ++m_revisions[target];
    bound();
}

void AutomationPermissionProbeCache::invalidate(const QString& target)
{
    const std::lock_guard lock(m_lock);
    m_entries.remove(target);
    ++m_revisions[target];
}

bool AutomationPermissionProbeCache::isProbing(const QString& target) const
{
    const std::lock_guard lock(m_lock);
    return m_inFlight.contains(target);
}

void AutomationPermissionProbeCache::bound()
{
    while (m_entries.size() > maximumEntries) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->checkedAt < oldest->checkedAt)
                oldest = it;
        }
        m_entries.erase(oldest);
    }
    // Counters of targets without an entry or a running probe matter only to a probe that
    // started before; keep them while probes run, and drop the rest when there are too many.
    if (m_revisions.size() > 4 * maximumEntries && m_inFlight.isEmpty()) {
        for (auto it = m_revisions.begin(); it != m_revisions.end();)
            it = m_entries.contains(it.key()) ? std::next(it) : m_revisions.erase(it);
    }
}

} // namespace quaymark
