#include "Services/Trash/TrashItemActions.hpp"

#include "Files/NoFollowPaths.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Services/Permissions/PermissionErrorClassifier.hpp"
#include "Services/Trash/TrashFinderPutBack.hpp"
#include "Services/Trash/TrashItemPathPolicy.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/Trash/TrashTreeRemoval.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::TrashService {

namespace {

TrashItemActionResult deniedOrFailed(int error)
{
    return PermissionErrorClassifier::isPOSIXAccessDenied(error) ? TrashItemActionResult::fileAccessDenied
                                                                 : TrashItemActionResult::failed;
}

QDateTime modificationDateOf(const struct stat& status)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000,
                                          QTimeZone::utc());
}

} // namespace

QStringList actionDirectories(const TrashItem& item)
{
    QStringList folders{QDir::cleanPath(userTrashDirectory())};
    const QString files = QFileInfo(QDir::cleanPath(item.url.toLocalFile())).path();
    const QString trash = QFileInfo(files).path();
    const QString trashName = QFileInfo(trash).fileName();
    const QString uid = QString::number(::getuid());
    QString top;
    if (trashName == QStringLiteral(".Trash-") + uid)
        top = QFileInfo(trash).path();
    else if (trashName == uid && QFileInfo(QFileInfo(trash).path()).fileName() == QLatin1String(".Trash"))
        top = QFileInfo(QFileInfo(trash).path()).path();
    if (!top.isEmpty()) {
        for (const QString& volumeTrash : platform::FreedesktopTrash::volumeTrashes(top, ::getuid()))
            folders.append(QDir(volumeTrash).filePath(QStringLiteral("files")));
    }
    return folders;
}

TrashPutBackRefusal refusalOf(const platform::PutBackOutcome& outcome)
{
    using Failure = platform::PutBackFailure;
    using Reason = TrashPutBackRefusal::Reason;
    const auto reason = [&] {
        if (outcome.error == EACCES || outcome.error == EPERM || outcome.error == EROFS)
            return Reason::accessDenied;
        switch (outcome.failure) {
        case Failure::informationNotPlain: return Reason::informationNotTrusted;
        case Failure::informationMissing:
        case Failure::informationUnreadable:
        case Failure::informationNamesNoPlace: return Reason::informationUnreadable;
        case Failure::placeInTrash: return Reason::placeInTrash;
        case Failure::destinationFolder: return outcome.error == ENOENT ? Reason::originalFolderGone : Reason::unknown;
        case Failure::move:
            if (outcome.error == EEXIST || outcome.error == ENOTEMPTY)
                return Reason::nameTaken;
            return outcome.error == EXDEV ? Reason::otherFileSystem : Reason::unknown;
        case Failure::none:
        case Failure::notInTrash:
        case Failure::trashFolders: break;
        }
        return Reason::unknown;
    };
    return {reason(), outcome.originalPath};
}

TrashRestoreOutcome restore(const TrashItem& item, const TrashItemActionContext& context)
{
    if (context.finder)
        return TrashFinderPutBack::restore(item, context.directories, *context.finder);
    if (!TrashItemPathPolicy::contains(item.url, context.directories))
        return TrashItemActionResult::failed;
    std::shared_ptr<platform::FileRecycler> recycler = context.recycler;
    if (!recycler) {
        auto trash = std::make_shared<platform::FreedesktopTrash>();
        trash->copyProgress = context.progress;
        recycler = std::move(trash);
    }
    const platform::PutBackOutcome outcome = recycler->putBackMakingFolders(item.url.toLocalFile());
    if (outcome.error == 0)
        return TrashItemActionResult::succeeded;
    return {TrashItemActionResult::failed, refusalOf(outcome)};
}

TrashRestoreOutcome restore(const TrashItem& item)
{
    return restore(item, TrashItemActionContext{actionDirectories(item), {}, {}, {}});
}

TrashItemActionResult deletePermanently(const TrashItem& item, const QStringList& directories)
{
    if (!TrashItemPathPolicy::contains(item.url, directories))
        return TrashItemActionResult::failed;
    const QString path = item.url.toLocalFile();
    const QFileInfo location(path);
    const QString trash = QFileInfo(location.path()).path();
    // The Trash and its two folders are reached without a link.
    const platform::OwnedDescriptor trashFolder(platform::NoFollowPaths::openDirectory(trash));
    if (!trashFolder.isValid())
        return deniedOrFailed(-trashFolder.get());
    const platform::OwnedDescriptor filesFolder(::openat(trashFolder.get(), "files", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!filesFolder.isValid())
        return deniedOrFailed(errno);
    const QByteArray name = NativePath::toNative(location.fileName());
    // An item listed with a date must still carry it: anything else changed after the listing.
    const auto unchanged = [&](const QByteArray& entry) -> std::optional<int> {
        struct stat status {};
        if (::fstatat(filesFolder.get(), entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (item.modificationDate && modificationDateOf(status) != item.modificationDate->toUTC())
            return EEXIST;
        return std::nullopt;
    };
    if (const std::optional<int> changed = unchanged(name))
        return *changed == EEXIST ? TrashItemActionResult::failed : deniedOrFailed(*changed);
    struct stat folderStatus {};
    if (::fstat(filesFolder.get(), &folderStatus) != 0)
        return deniedOrFailed(errno);
    // The item first takes a name of its own in the same folder: the date is checked again on the
    // very entry that is then removed, so nothing swapped in after the first check is deleted.
    const QByteArray held = QByteArrayLiteral(".quaymark-deleting-") + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    if (::renameat2(filesFolder.get(), name.constData(), filesFolder.get(), held.constData(), RENAME_NOREPLACE) != 0)
        return deniedOrFailed(errno);
    const auto giveBack = [&] { ::renameat2(filesFolder.get(), held.constData(), filesFolder.get(), name.constData(), RENAME_NOREPLACE); };
    if (const std::optional<int> changed = unchanged(held)) {
        giveBack();
        return *changed == EEXIST ? TrashItemActionResult::failed : deniedOrFailed(*changed);
    }
    const Duration deadline = SystemClock::shared().monotonic() + deletePermanentlyTimeout;
    TrashTreeRemoval removal(SystemClock::shared(), deadline, folderStatus.st_dev);
    if (!removal.remove(filesFolder.get(), held)) {
        // What is left keeps its name in the Trash.
        giveBack();
        return deniedOrFailed(removal.firstError());
    }
    const platform::OwnedDescriptor infoFolder(::openat(trashFolder.get(), "info", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (infoFolder.isValid()) {
        const QByteArray infoName = name + ".trashinfo";
        struct stat infoStatus {};
        // Only a plain file is an information entry.
        if (::fstatat(infoFolder.get(), infoName.constData(), &infoStatus, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(infoStatus.st_mode))
            ::unlinkat(infoFolder.get(), infoName.constData(), 0);
    }
    return TrashItemActionResult::succeeded;
}

TrashItemActionResult deletePermanently(const TrashItem& item)
{
    return deletePermanently(item, actionDirectories(item));
}

} // namespace quaymark::TrashService
