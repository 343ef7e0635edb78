#include "Services/AppUninstall/AppUninstallDirectRun.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Services/AppUninstall/AppUninstallService.hpp"

#include <qcoro/qcorofuture.h>

namespace quaymark::AppUninstallDirectRun {

QList<AppUninstallItem> prunedNestedItems(const QList<AppUninstallItem>& items)
{
    return AppUninstallService::prunedNestedItems(items);
}

bool existsAtPath(const QString& path)
{
    return AppUninstallService::fileExistsOrSymlink(path);
}

QCoro::Task<AppUninstallRunResult> moveItemsToTrash(std::shared_ptr<platform::FileRecycler> recycler,
                                                    std::shared_ptr<SerialQueue> queue, QList<AppUninstallItem> items,
                                                    AppUninstallWindowFlow::ItemFinished onItemFinished)
{
    QList<AppUninstallFailure> failures;
    // A named list: the loop suspends, and a temporary must not end with the first suspension.
    const QList<AppUninstallItem> targets = prunedNestedItems(items);
    for (const AppUninstallItem& item : targets) {
        std::optional<AppUninstallFailure> failure;
        if (existsAtPath(item.path)) {
            const QString path = item.path;
            // Named first: a temporary in the awaited expression would outlive the suspension.
            QFuture<platform::RecycleOutcome> moving = queue->submit([recycler, path] { return recycler->recycle(QStringList{path}); });
            const platform::RecycleOutcome outcome = co_await moving;
            if (existsAtPath(item.path)) {
                AppUninstallFailure failed;
                failed.id = item.id;
                failed.path = item.path;
                failed.message = AppUninstallService::failureMessage(std::nullopt, outcome.error.value_or(QString()));
                if (outcome.permissionDenied)
                    failed.requiredPermission = AppUninstallPermissionRequirement::fullDiskAccess;
                failure = failed;
                failures.append(failed);
            }
        }
        if (onItemFinished)
            onItemFinished(item, failure);
    }
    co_return failures;
}

} // namespace quaymark::AppUninstallDirectRun
