#pragma once

#include "Foundation/Clock.hpp"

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
// applications stays the same.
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

private:
    std::shared_ptr<platform::Workspace> m_workspace;
    std::optional<QString> m_ownBundleIdentifier;
    const Clock& m_clock;

    QMutex m_lock;
    qsizetype m_cachedRunningCount = -1;
    QList<Entry> m_cache;
    std::optional<Duration> m_cachedAt;
};

} // namespace quaymark
