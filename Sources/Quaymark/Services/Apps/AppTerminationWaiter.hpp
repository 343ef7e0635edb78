#pragma once

#include "Foundation/Clock.hpp"

#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quaymark {

class Scheduler;

namespace platform {
class Workspace;
}

// Waits until an application has stopped: no running process (of any activation policy) shares an
// identity key with it any more.
class AppTerminationWaiter {
public:
    static constexpr Duration pollInterval = Duration(200);

    // Every key that applies: "bundle:<id>" for a non-empty identifier, "path:<standardised path>"
    // for a bundle URL, "pid:<decimal>" for a process.
    static QSet<QString> matchingIDs(const std::optional<QString>& bundleIdentifier,
                                     const std::optional<QUrl>& bundleURL, std::optional<qint32> pid);

    // Main thread. Checks at once and then every 0.2 s on the scheduler; true as soon as nothing
    // matches, false when the time-out passed first. Suspends between checks, never blocks.
    static QCoro::Task<bool> waitUntilStopped(std::shared_ptr<const platform::Workspace> workspace, Scheduler& scheduler,
                                              QSet<QString> keys, Duration timeout);
};

} // namespace quaymark
