#include "Services/AppUninstall/Run/AppUninstallBatch.hpp"
#include "Foundation/NativePath.hpp"

#include "AppTrashHelperConstants.hpp"
#include "AppTrashHelperMessage.hpp"

#include <QFile>
#include <QHash>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quaymark {

bool AppUninstallBatchEnvironment::anyRequiresHelper(const QList<AppUninstallItem>& items) const
{
    return std::any_of(items.cbegin(), items.cend(), [this](const AppUninstallItem& item) { return requiresHelperFirst(item); });
}

bool AppUninstallBatchEnvironment::requiresHelperFirst(const AppUninstallItem& item) const
{
    return requiresHelper ? requiresHelper(item) : AppUninstallService::requiresPrivilegedHelperFirst(item, geteuid());
}

namespace AppUninstallService {

QList<QuaymarkPermission> requiredPermissions(const QList<AppUninstallItem>& items, const AppUninstallBatchEnvironment& batch)
{
    if (batch.anyRequiresHelper(items))
        return {QuaymarkPermission::appBackgroundActivity(), QuaymarkPermission::fullDiskAccess()};
    return {QuaymarkPermission::fullDiskAccess()};
}

QList<QList<AppUninstallItem>> mergedByFileIdentity(const QList<AppUninstallItem>& items)
{
    QList<QList<AppUninstallItem>> groups;
    QHash<QPair<quint64, quint64>, qsizetype> groupOf;
    for (const AppUninstallItem& item : items) {
        struct stat status {};
        const QByteArray native = NativePath::toNative(item.path);
        // A file with several links is several entries: each of them is moved on its own.
        if (lstat(native.constData(), &status) == 0 && status.st_nlink == 1) {
            const QPair<quint64, quint64> identity(quint64(status.st_dev), quint64(status.st_ino));
            const auto found = groupOf.constFind(identity);
            if (found != groupOf.cend()) {
                groups[*found].append(item);
                continue;
            }
            groupOf.insert(identity, groups.size());
        }
        groups.append({item});
    }
    return groups;
}

QCoro::Task<std::expected<QList<AppUninstallFailure>, AppUninstallBatchStop>>
moveItemsToTrash(QList<AppUninstallItem> items, AppUninstallPermissionRequester requestPermission,
                 AppUninstallItemFinished onItemFinished, AppUninstallBatchEnvironment environment)
{
    const QList<QList<AppUninstallItem>> targets = mergedByFileIdentity(prunedNestedItems(items));
    QList<AppUninstallFailure> failures;
    if (targets.isEmpty())
        co_return failures;

    const auto stopForPermission = [&] {
        const bool opened = requestPermission && requestPermission(AppUninstallPermissionRequirement::appBackgroundActivity);
        return std::unexpected(opened ? AppUninstallBatchStop::openedSettings : AppUninstallBatchStop::canceled);
    };
    // The root helper is asked for only when an item is not the user's to move.
    QList<AppUninstallItem> firsts;
    for (const QList<AppUninstallItem>& group : targets)
        firsts.append(group.first());
    const bool needsHelper = environment.anyRequiresHelper(firsts);
    const AppUninstallPermissionState state = environment.permissionState ? environment.permissionState() : AppUninstallPermissionState{};
    if ((needsHelper && !state.isAppBackgroundActivityEnabled) || !state.isFullDiskAccessEffective)
        co_return stopForPermission();
    if (needsHelper) {
        const bool healthy = environment.moves.helper && co_await environment.moves.helper->checkHealth();
        if (!healthy)
            co_return stopForPermission();
        // One question for every item that goes to the helper first, before the first of them
        // moves, in as few records as the wire allows.
        QList<QStringList> questions;
        qsizetype bytes = 0;
        for (const AppUninstallItem& item : firsts) {
            if (!environment.requiresHelperFirst(item) || !fileExistsOrSymlink(item.path))
                continue;
            const qsizetype size = item.path.toUtf8().size() + 4;
            if (questions.isEmpty() || questions.last().size() >= qsizetype(appTrashHelperMaximumQuestionItems)
                || bytes + size > qsizetype(AppTrashHelperConstants::kMaxMessageBytes) - 32) {
                questions.append(QStringList());
                bytes = 0;
            }
            questions.last().append(item.path);
            bytes += size;
        }
        for (const QStringList& paths : questions)
            (void)co_await environment.moves.helper->askAboutItems(paths);
    }

    for (const QList<AppUninstallItem>& group : targets) {
        if (environment.isCancelled && environment.isCancelled())
            co_return std::unexpected(AppUninstallBatchStop::cancelled);
        const AppUninstallItem& item = group.first();
        std::optional<AppUninstallFailure> failure;
        if (fileExistsOrSymlink(item.path))
            failure = co_await moveItemToTrash(item, environment.moves);
        if (failure)
            failures.append(*failure);
        if (onItemFinished)
            onItemFinished(item, failure);
        // The other spellings of the same entry share its end.
        for (qsizetype i = 1; i < group.size(); ++i) {
            std::optional<AppUninstallFailure> same;
            if (fileExistsOrSymlink(group[i].path)) {
                same = failure.value_or(AppUninstallFailure{});
                same->id = group[i].id;
                same->path = group[i].path;
                if (!failure)
                    same->message = failureMessage(std::nullopt, {});
                failures.append(*same);
            }
            if (onItemFinished)
                onItemFinished(group[i], same);
        }
    }
    if (const auto requirement = firstPermissionRequirement(failures); requirement && requestPermission)
        requestPermission(*requirement);
    co_return failures;
}

} // namespace AppUninstallService

} // namespace quaymark
