#include "Services/AppUninstall/AppUninstallService.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallProtection.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanTask.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quaymark {

namespace {

class AppUninstallFileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "quaymark.uninstall.file"; }
    std::string message(int code) const override
    {
        return code == int(AppUninstallFileError::locked) ? "The file is locked" : "Unknown uninstall file error";
    }
};

// The item's own immutable or append-only attribute, read without following a final link.
bool uninstallItemIsLocked(const QString& path)
{
    struct statx attributes {};
    const QByteArray native = NativePath::toNative(path);
    if (statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &attributes) != 0)
        return false;
    const quint64 locking = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    return (attributes.stx_attributes & attributes.stx_attributes_mask & locking) != 0;
}

// Whether the user may take the entry out of its folder: write and search rights on the folder,
// and, in a sticky folder, ownership of the folder or the entry.
bool uninstallItemIsDeletable(const QString& path, uid_t effectiveUserID)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray nativeFolder = NativePath::toNative(folder);
    if (access(nativeFolder.constData(), W_OK | X_OK) != 0)
        return false;
    struct stat folderStatus {};
    if (stat(nativeFolder.constData(), &folderStatus) != 0)
        return false;
    if ((folderStatus.st_mode & S_ISVTX) == 0 || effectiveUserID == 0 || folderStatus.st_uid == effectiveUserID)
        return true;
    struct stat itemStatus {};
    const QByteArray native = NativePath::toNative(path);
    return lstat(native.constData(), &itemStatus) == 0 && itemStatus.st_uid == effectiveUserID;
}

QString uninstallHelperFailureText()
{
    return QuaymarkL10n::string(QStringLiteral("uninstall.helper.failure"),
                                QStringLiteral("The background uninstall service couldn't move the item to Trash."));
}

} // namespace

const std::error_category& appUninstallFileCategory()
{
    static const AppUninstallFileCategory category;
    return category;
}

std::error_code make_error_code(AppUninstallFileError error)
{
    return {int(error), appUninstallFileCategory()};
}

AppUninstallScanStream::AppUninstallScanStream(AppUninstallTarget target, AppUninstallRoots roots, AppUninstallScanStages stages,
                                               QObject* parent)
    : QObject(parent), m_task(new AppUninstallScanTask(std::move(target), std::move(roots), std::move(stages), this))
{
    connect(m_task, &AppUninstallScanTask::updated, this, [this](const AppUninstallScanUpdate& update) {
        if (!update.isFinished) {
            Q_EMIT updated(update);
            return;
        }
        AppUninstallScanUpdate last = update;
        last.status = QuaymarkL10n::string(QStringLiteral("uninstall.scan.complete"), QStringLiteral("Scan Complete"));
        Q_EMIT updated(last);
    });
}

AppUninstallScanStream::~AppUninstallScanStream()
{
    m_task->cancel();
}

void AppUninstallScanStream::start()
{
    m_task->start();
}

bool AppUninstallScanStream::isRunning() const
{
    return m_task->isRunning();
}

namespace AppUninstallService {

bool fileExistsOrSymlink(const QString& path)
{
    return AppUninstallCollector::fileExistsOrSymlink(path);
}

bool isSystemApplication(const QUrl& appURL)
{
    const QString path = standardizedPath(appURL);
    if (path == QStringLiteral("/System/Applications") || path.startsWith(QStringLiteral("/System/Applications/"))
        || path.startsWith(QStringLiteral("/System/Library/")))
        return true;
    // On this system the bundle identifier is the desktop file id.
    const QString name = QFileInfo(path).fileName();
    if (!name.endsWith(QStringLiteral(".desktop")) || name.size() <= 8)
        return false;
    return AppUninstallProtection::isSystemCriticalBundleID(name.chopped(8));
}

std::unique_ptr<AppUninstallScanStream> scanUpdates(const AppUninstallTarget& target, const AppUninstallRoots& roots,
                                                    AppUninstallScanStages stages)
{
    auto stream = std::make_unique<AppUninstallScanStream>(target, roots, std::move(stages));
    stream->start();
    return stream;
}

bool requiresPrivilegedHelperFirst(const AppUninstallItem& item, uid_t effectiveUserID)
{
    const QString path = standardizedPath(item.url);
    if (QFileInfo(path).suffix().toLower() == QStringLiteral("app") && path.startsWith(QStringLiteral("/Applications/")))
        return true;
    struct stat status {};
    const QByteArray native = NativePath::toNative(path);
    if (lstat(native.constData(), &status) == 0 && status.st_uid == 0 && effectiveUserID != 0)
        return true;
    return !uninstallItemIsDeletable(path, effectiveUserID);
}

QCoro::Task<RecycleResult> trashItem(QString path, const AppUninstallMoveEnvironment& environment)
{
    std::shared_ptr<platform::FileRecycler> recycler = environment.recycler;
    auto attempt = [recycler, path] {
        RecycleResult result;
        if (!recycler) {
            result.isSuccess = !fileExistsOrSymlink(path);
            result.message = QString::fromStdString(std::make_error_code(std::errc::function_not_supported).message());
            result.error = std::make_error_code(std::errc::function_not_supported);
            return result;
        }
        const platform::RecycleOutcome outcome = recycler->recycle({path});
        result.isSuccess = !fileExistsOrSymlink(path);
        if (!outcome.error)
            return result;
        result.message = *outcome.error;
        if (uninstallItemIsLocked(path))
            result.error = make_error_code(AppUninstallFileError::locked);
        else if (outcome.errorNumber != 0)
            result.error = std::error_code(outcome.errorNumber, std::generic_category());
        else if (outcome.permissionDenied)
            result.error = std::make_error_code(std::errc::permission_denied);
        result.isPermissionBlocked = result.error ? isPermissionBlockedError(*result.error, result.message)
                                                  : isPermissionBlockedMessage(result.message);
        return result;
    };
    if (!environment.fileQueue)
        co_return attempt();
    co_return co_await environment.fileQueue->submit(std::move(attempt));
}

QCoro::Task<std::optional<AppUninstallFailure>> moveWithHelper(AppUninstallItem item, const AppUninstallMoveEnvironment& environment,
                                                               std::optional<QString> directCause)
{
    AppUninstallHelperResult result;
    result.isConnectionFailure = true;
    if (environment.helper)
        result = co_await environment.helper->trashItem(item.path);
    if (result.success || !fileExistsOrSymlink(item.path))
        co_return std::nullopt;
    if (result.didTimeOut && environment.scheduler
        && co_await waitForLateHelperMove(item.path, kLateHelperMoveAttempts, *environment.scheduler))
        co_return std::nullopt;
    AppUninstallFailure failure;
    failure.id = item.id;
    failure.path = item.path;
    // A helper that never took the request tells nothing of the item: the direct move's cause does.
    if (directCause && result.isConnectionFailure)
        failure.message = *directCause;
    else
        failure.message = result.message.isEmpty() ? uninstallHelperFailureText() : result.message;
    if (!environment.helper || !environment.helper->isEnabled())
        failure.requiredPermission = AppUninstallPermissionRequirement::appBackgroundActivity;
    co_return failure;
}

QCoro::Task<std::optional<AppUninstallFailure>> moveItemToTrash(AppUninstallItem item, const AppUninstallMoveEnvironment& environment)
{
    if (requiresPrivilegedHelperFirst(item, environment.effectiveUserID))
        co_return co_await moveWithHelper(std::move(item), environment);
    const RecycleResult attempt = co_await trashItem(item.path, environment);
    if (attempt.isSuccess || !fileExistsOrSymlink(item.path))
        co_return std::nullopt;
    if (attempt.isPermissionBlocked)
        co_return co_await moveWithHelper(std::move(item), environment, failureMessage(attempt.error, attempt.message));
    AppUninstallFailure failure;
    failure.id = item.id;
    failure.path = item.path;
    failure.message = failureMessage(attempt.error, attempt.message);
    co_return failure;
}

QCoro::Task<bool> waitForLateHelperMove(QString path, int attempts, Scheduler& scheduler)
{
    for (int attempt = 0; attempt < std::max(0, attempts); ++attempt) {
        if (!fileExistsOrSymlink(path))
            co_return true;
        co_await scheduler.delay(kLateHelperMovePause);
    }
    co_return !fileExistsOrSymlink(path);
}

QString failureMessage(const std::optional<std::error_code>& error, const QString& fallback)
{
    if (error) {
        if (*error == std::errc::device_or_resource_busy || *error == std::errc::text_file_busy)
            return QuaymarkL10n::string(QStringLiteral("uninstall.failure.inUse"),
                                        QStringLiteral("The file is in use. Quit the related app and try again."));
        if (*error == make_error_code(AppUninstallFileError::locked))
            return QuaymarkL10n::string(QStringLiteral("uninstall.failure.locked"),
                                        QStringLiteral("The file is locked. Unlock it and try again."));
    }
    const QString trimmed = fallback.trimmed();
    if (!trimmed.isEmpty())
        return QuaymarkL10n::format(QStringLiteral("uninstall.move.failure.detail"), QStringLiteral("Couldn't move to Trash: %@"),
                                    trimmed);
    return QuaymarkL10n::string(QStringLiteral("uninstall.move.failure"), QStringLiteral("Couldn't move the item to Trash."));
}

bool isPermissionBlockedError(const std::error_code& error, const QString& description)
{
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return true;
    return isPermissionBlockedMessage(description);
}

bool isPermissionBlockedMessage(const QString& text)
{
    static const QStringList lowerCaseWords = {
        QStringLiteral("operation not permitted"), QStringLiteral("permission denied"),
        QStringLiteral("don\u2019t have permission"), QStringLiteral("don't have permission"),
        QStringLiteral("not authorized"), QStringLiteral("not permitted"),
    };
    static const QStringList chineseWords = {QStringLiteral("没有权限"), QStringLiteral("不允许"), QStringLiteral("拒绝")};
    const QString lower = text.toLower();
    return std::any_of(lowerCaseWords.cbegin(), lowerCaseWords.cend(), [&](const QString& word) { return lower.contains(word); })
        || std::any_of(chineseWords.cbegin(), chineseWords.cend(), [&](const QString& word) { return text.contains(word); });
}

QList<AppUninstallItem> prunedNestedItems(const QList<AppUninstallItem>& items)
{
    return AppUninstallCollector::pruned(items);
}

std::optional<AppUninstallPermissionRequirement> firstPermissionRequirement(const QList<AppUninstallFailure>& failures)
{
    for (const AppUninstallPermissionRequirement wanted :
         {AppUninstallPermissionRequirement::appBackgroundActivity, AppUninstallPermissionRequirement::fullDiskAccess})
        for (const AppUninstallFailure& failure : failures)
            if (failure.requiredPermission == wanted)
                return wanted;
    return std::nullopt;
}

} // namespace AppUninstallService

} // namespace quaymark
