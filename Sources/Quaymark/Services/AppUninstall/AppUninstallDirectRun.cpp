#include "Services/AppUninstall/AppUninstallDirectRun.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/System/FileRecycler.hpp"

#include <QFile>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <sys/stat.h>

namespace quaymark::AppUninstallDirectRun {

namespace {

bool directRunIsInside(const QString& path, const QString& folder)
{
    if (path == folder)
        return false;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    return path.startsWith(prefix);
}

QString directRunFailureText(const std::optional<QString>& error)
{
    const QString detail = error.value_or(QString()).trimmed();
    if (detail.isEmpty())
        return QuaymarkL10n::string(QStringLiteral("uninstall.move.failure"), QStringLiteral("Couldn't move the item to Trash."));
    return QuaymarkL10n::format(QStringLiteral("uninstall.move.failure.detail"), QStringLiteral("Couldn't move to Trash: %@"), detail);
}

} // namespace

QList<AppUninstallItem> prunedNestedItems(const QList<AppUninstallItem>& items)
{
    QList<AppUninstallItem> ordered = items;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AppUninstallItem& a, const AppUninstallItem& b) { return a.path.size() < b.path.size(); });
    QList<AppUninstallItem> kept;
    for (const AppUninstallItem& item : std::as_const(ordered)) {
        const bool nested = std::any_of(kept.begin(), kept.end(), [&](const AppUninstallItem& folder) {
            return directRunIsInside(item.path, folder.path);
        });
        if (!nested)
            kept.append(item);
    }
    return kept;
}

bool existsAtPath(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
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
                failed.message = directRunFailureText(outcome.error);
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
