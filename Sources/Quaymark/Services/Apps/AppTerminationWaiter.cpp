#include "Services/Apps/AppTerminationWaiter.hpp"

#include "Foundation/Scheduler.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/Workspace.hpp"

namespace quaymark {

QSet<QString> AppTerminationWaiter::matchingIDs(const std::optional<QString>& bundleIdentifier,
                                                const std::optional<QUrl>& bundleURL, std::optional<qint32> pid)
{
    QSet<QString> keys;
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        keys.insert(QStringLiteral("bundle:") + *bundleIdentifier);
    if (bundleURL)
        keys.insert(QStringLiteral("path:") + standardizedPath(*bundleURL));
    if (pid)
        keys.insert(QStringLiteral("pid:") + QString::number(*pid));
    return keys;
}

namespace {

bool anyRunningMatches(const platform::Workspace& workspace, const QSet<QString>& keys)
{
    for (const auto& application : workspace.runningApplications()) {
        const auto own = AppTerminationWaiter::matchingIDs(
            application.hasBundleIdentifier() ? std::optional(application.bundleIdentifier) : std::nullopt,
            application.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(application.bundlePath)),
            application.pid);
        if (own.intersects(keys))
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<bool> AppTerminationWaiter::waitUntilStopped(std::shared_ptr<const platform::Workspace> workspace,
                                                         Scheduler& scheduler, QSet<QString> keys, Duration timeout)
{
    const Clock& clock = scheduler.clock();
    const Duration deadline = clock.monotonic() + timeout;
    while (workspace && anyRunningMatches(*workspace, keys)) {
        const Duration left = deadline - clock.monotonic();
        if (left <= Duration(0))
            co_return false;
        co_await scheduler.delay(pollInterval);
    }
    co_return true;
}

} // namespace quaymark
