#include "Services/AppLibrary/AppTerminationWaiter.hpp"

#include "Models/AppLibrary/ApplicationIdentityKeys.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

namespace keys = application_identity_keys;

QSet<QString> AppTerminationWaiter::matchingIDs(const std::optional<QString>& bundleIdentifier,
                                                const std::optional<QUrl>& bundleURL, std::optional<qint32> pid)
{
    QSet<QString> ids;
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        ids.insert(keys::bundleKey(*bundleIdentifier));
    if (bundleURL)
        ids.insert(keys::pathKey(*bundleURL));
    if (pid)
        ids.insert(keys::pidKey(*pid));
    return ids;
}

QSet<QString> AppTerminationWaiter::matchingIDs(const platform::RunningApplication& application)
{
    return matchingIDs(application.bundleIdentifier,
                       application.bundlePath.isEmpty() ? std::nullopt : std::optional(QUrl::fromLocalFile(application.bundlePath)),
                       application.pid);
}

QSet<QString> AppTerminationWaiter::pidIDs(const QList<qint32>& pids)
{
    QSet<QString> ids;
    for (const qint32 pid : pids)
        ids.insert(keys::pidKey(pid));
    return ids;
}

bool AppTerminationWaiter::hasRunningApplication(const platform::Workspace& workspace, const QSet<QString>& matching)
{
    if (matching.isEmpty())
        return false;
    for (const platform::RunningApplication& application : workspace.runningApplications())
        if (matchingIDs(application).intersects(matching))
            return true;
    return false;
}

void AppTerminationWaiter::waitUntilStopped(const platform::Workspace& workspace, Scheduler& scheduler,
                                            QSet<QString> matching, Duration timeout, QObject* context,
                                            std::function<void(bool)> done)
{
    if (!hasRunningApplication(workspace, matching)) {
        done(true);
        return;
    }
    if (timeout <= Duration(0)) {
        done(false);
        return;
    }
    struct Wait {
        const platform::Workspace& workspace;
        Scheduler& scheduler;
        QSet<QString> matching;
        Duration deadline;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void(bool)> done;
        void poll(const std::shared_ptr<Wait>& self)
        {
            scheduler.after(pollInterval, context, [self] {
                if (self->hasContext && !self->context)
                    return;
                const bool running = hasRunningApplication(self->workspace, self->matching);
                if (running && self->scheduler.clock().monotonic() < self->deadline)
                    self->poll(self);
                else
                    self->done(!running);
            });
        }
    };
    auto wait = std::make_shared<Wait>(Wait{workspace, scheduler, std::move(matching), scheduler.clock().monotonic() + timeout,
                                            context, context != nullptr, std::move(done)});
    wait->poll(wait);
}

} // namespace quaymark
