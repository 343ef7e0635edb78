#include "Services/Trash/TrashService.hpp"

#include "Services/Trash/TrashTreeRemoval.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Freedesktop/FreedesktopTrash.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace quaymark::TrashService {

QString userTrashDirectory()
{
    return QDir(QuaymarkFolders::fromEnvironment().bases().dataHome).filePath(QStringLiteral("Trash/files"));
}

QStringList directories(bool includesVolumeTrashes, const QStringList& volumeRoots, const QString& userTrash)
{
    QStringList result{userTrash};
    if (!includesVolumeTrashes)
        return result;
    for (const QString& root : volumeRoots) {
        if (root.isEmpty())
            continue;
        for (const QString& trash : platform::FreedesktopTrash::volumeTrashes(root, ::getuid())) {
            const QString files = QDir(trash).filePath(QStringLiteral("files"));
            if (QFileInfo(files).isDir() && !result.contains(files))
                result.append(files);
        }
    }
    return result;
}

namespace {

// Empties one Trash: its "files" folder and the info entries of what was deleted, then the info
// entries left without an item.
bool emptyOne(const QString& filesFolder, TrashTreeRemoval& deletion)
{
    const platform::OwnedDescriptor files(::open(NativePath::toNative(filesFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!files.isValid())
        return errno == ENOENT;
    const QString infoFolder = QDir(QFileInfo(filesFolder).absolutePath()).filePath(QStringLiteral("info"));
    const platform::OwnedDescriptor info(::open(NativePath::toNative(infoFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto names = trashFolderEntries(files.get());
    if (!names)
        return false;
    bool complete = true;
    for (const QByteArray& name : *names) {
        if (deletion.expired())
            return false;
        if (!deletion.remove(files.get(), name)) {
            complete = false;
            continue;
        }
        if (info.isValid()) {
            const QByteArray entry = name + ".trashinfo";
            if (::unlinkat(info.get(), entry.constData(), 0) != 0 && errno != ENOENT)
                complete = false;
        }
    }
    if (!info.isValid())
        return complete;
    // Info entries whose item is gone describe nothing.
    const auto infoNames = trashFolderEntries(info.get());
    if (!infoNames)
        return false;
    static constexpr QByteArrayView suffix(".trashinfo");
    for (const QByteArray& entry : *infoNames) {
        if (!entry.endsWith(suffix) || entry.size() == suffix.size())
            continue;
        const QByteArray item = entry.chopped(suffix.size());
        struct stat itemStatus {};
        if (::fstatat(files.get(), item.constData(), &itemStatus, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        struct stat entryStatus {};
        // Only plain files are info entries.
        if (::fstatat(info.get(), entry.constData(), &entryStatus, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(entryStatus.st_mode))
            continue;
        if (::unlinkat(info.get(), entry.constData(), 0) != 0 && errno != ENOENT)
            complete = false;
    }
    return complete;
}

} // namespace

TrashCommandResult empty(const QStringList& filesFolders, Duration timeout, const Clock& clock)
{
    if (timeout.count() <= 0)
        return TrashCommandResult::failed;
    const Duration deadline = clock.monotonic() + timeout;
    bool complete = true;
    for (const QString& folder : filesFolders) {
        struct stat status {};
        if (::stat(NativePath::toNative(folder).constData(), &status) != 0) {
            if (errno == ENOENT)
                continue;
            complete = false;
            continue;
        }
        TrashTreeRemoval deletion(clock, deadline, status.st_dev);
        if (deletion.expired())
            return TrashCommandResult::failed;
        if (!emptyOne(folder, deletion))
            complete = false;
    }
    return complete ? TrashCommandResult::succeeded : TrashCommandResult::failed;
}

} // namespace quaymark::TrashService
