#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Workspace/RunningApplication.hpp"

#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Workspace;
}

// The ordinary running applications (Dock icon and menu bar), other than this program, in the
// workspace's order. The last answer is kept for up to 10 s while the number of running
// applications stays the same, and for as long as the workspace answers with the very list it
// read last (the same shared list: nothing changed). An answer equal to the last is the last one
// again, shared with it.
class RegularRunningApps {
public:
    struct Entry {
        qint32 processID = 0;
        std::optional<QString> bundleIdentifier;
        std::optional<QUrl> bundleURL;
        std::optional<QString> name;
        bool operator==(const Entry&) const = default;
    };

    static constexpr Duration cacheLifetime = seconds(10);

    RegularRunningApps(std::shared_ptr<platform::Workspace> workspace, std::optional<QString> ownBundleIdentifier,
                       const Clock& clock = SystemClock::shared());

    // Reads the workspace: call it where the workspace may be read (the main thread).
    QList<Entry> current();
    // How many times current() built its answer anew.
    quint64 rebuilds() const { return m_rebuilds; }

private:
    std::shared_ptr<platform::Workspace> m_workspace;
    std::optional<QString> m_ownBundleIdentifier;
    const Clock& m_clock;

    QMutex m_lock;
    qsizetype m_cachedRunningCount = -1;
    QList<Entry> m_cache;
    QList<platform::RunningApplication> m_cachedApplications;
    quint64 m_rebuilds = 0;
    std::optional<Duration> m_cachedAt;
};

} // namespace quaymark
