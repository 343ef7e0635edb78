#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quaymark {

// Whether the processes of an application are gone, by identity keys ("bundle:", "path:", "pid:").
class AppTerminationWaiter {
public:
    static constexpr Duration pollInterval = seconds(0.2);

    AppTerminationWaiter() = delete;

    static QSet<QString> matchingIDs(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL,
                                     std::optional<qint32> pid);
    static QSet<QString> matchingIDs(const platform::RunningApplication& application);
    // Only the "pid:" keys of the given processes: matches them and no later instance.
    static QSet<QString> pidIDs(const QList<qint32>& pids);

    // True when a running process of the workspace carries one of the keys.
    static bool hasRunningApplication(const platform::Workspace& workspace, const QSet<QString>& matching);

    // Tests at once, then every pollInterval until nothing matches or the timeout (on the
    // monotonic clock) has passed; `done` gets true when nothing matches any more. Never blocks:
    // the pauses are the scheduler's. Nothing is called once `context` is gone; the workspace
    // outlives the context.
    static void waitUntilStopped(const platform::Workspace& workspace, Scheduler& scheduler, QSet<QString> matching,
                                 Duration timeout, QObject* context, std::function<void(bool stopped)> done);
};

} // namespace quaymark
