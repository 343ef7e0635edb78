#pragma once

#include "Foundation/Clock.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quaymark {

// The last Automation answer per target application, so that a burst of readers starts at most
// one child process per target: an answer is trusted for 10 s, no new probe starts within 2 s of
// the last one, and a reader without a trusted answer waits up to 1.7 s for a probe already
// running. Any thread; the probe and the waits run outside the lock.
class AutomationPermissionProbeCache {
public:
    static constexpr Duration recentProbeWindow = seconds(2.0);
    static constexpr Duration confirmedWindow = seconds(10.0);
    static constexpr Duration runningProbeWait = seconds(1.7);
    // How many targets the cache remembers; the oldest checked one goes first.
    static constexpr qsizetype maximumEntries = 256;

    using Probe = std::function<TCCPermissionStatus()>;

    // `probe` runs at most once, only when `allowsProbe` and no recent or running probe answers.
    TCCPermissionStatus status(const QString& target, const QDateTime& now, bool allowsProbe, const Probe& probe);
    void record(TCCPermissionStatus status, const QString& target, const QDateTime& now);
    void invalidate(const QString& target);

    // For tests and diagnostics: whether a probe of the target is running.
    bool isProbing(const QString& target) const;

private:
    struct Entry {
        TCCPermissionStatus status = TCCPermissionStatus::unknown;
        QDateTime confirmedAt;
        QDateTime checkedAt;
    };
    struct Group {
        bool left = false;
        std::condition_variable done;
    };

    TCCPermissionStatus recentStatus(const QString& target, const QDateTime& now) const; // under the lock
    void bound(); // under the lock

    mutable std::mutex m_lock;
    QHash<QString, Entry> m_entries;
    QHash<QString, std::shared_ptr<Group>> m_inFlight;
    QHash<QString, quint64> m_revisions;
};

} // namespace quaymark
