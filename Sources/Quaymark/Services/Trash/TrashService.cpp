#include "Services/Trash/TrashService.hpp"

#include "Services/Trash/TrashTreeRemoval.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark::TrashService {

QString userTrashDirectory()
{
    return QDir(QuaymarkFolders::fromEnvironment().bases().dataHome).filePath(QStringLiteral("Trash/files"));
}

QStringList directories(bool includesVolumeTrashes, const QStringList& volumeRoots, const QString& userTrash, const QString& mountTable)
{
    QStringList result{userTrash};
    if (!includesVolumeTrashes)
        return result;
    for (const QString& root : volumeRoots + platform::FreedesktopTrash::mountPointsIn(mountTable)) {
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

// One Trash as it was found when the emptying began: its open "files" and "info" folders and
// the names of the items in "files".
struct TrashToEmpty {
    std::unique_ptr<platform::OwnedDescriptor> files;
    std::unique_ptr<platform::OwnedDescriptor> info;
    dev_t device = 0;
    QList<QByteArray> names;
};

// Opens and lists one Trash; none when it holds nothing (a missing folder), an error when its
// "files" folder cannot be opened or listed.
std::expected<std::optional<TrashToEmpty>, int> openTrash(const QString& filesFolder)
{
    const QByteArray path = NativePath::toNative(filesFolder);
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return errno == ENOENT ? std::expected<std::optional<TrashToEmpty>, int>(std::nullopt) : std::unexpected(errno);
    TrashToEmpty trash;
    trash.device = status.st_dev;
    trash.files = std::make_unique<platform::OwnedDescriptor>(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash.files->isValid())
        return errno == ENOENT ? std::expected<std::optional<TrashToEmpty>, int>(std::nullopt) : std::unexpected(errno);
    const QString infoFolder = QDir(QFileInfo(filesFolder).absolutePath()).filePath(QStringLiteral("info"));
    trash.info = std::make_unique<platform::OwnedDescriptor>(
        ::open(NativePath::toNative(infoFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    auto names = trashFolderEntries(trash.files->get());
    if (!names)
        return std::unexpected(EIO);
    trash.names = std::move(*names);
    return std::optional<TrashToEmpty>(std::move(trash));
}

// Empties one Trash: its items and the info entries of what was deleted, then the info entries
// left without an item. Each item removed counts once in `progress`.
bool emptyOne(const TrashToEmpty& trash, TrashTreeRemoval& deletion, TrashEmptyProgress& progress,
              const TrashEmptyProgressHandler& report)
{
    const int files = trash.files->get();
    const int info = trash.info->get();
    bool complete = true;
    for (const QByteArray& name : trash.names) {
        if (deletion.expired())
            return false;
        if (!deletion.remove(files, name)) {
            complete = false;
            continue;
        }
        if (info >= 0) {
            const QByteArray entry = name + ".trashinfo";
            if (::unlinkat(info, entry.constData(), 0) != 0 && errno != ENOENT)
                complete = false;
        }
        ++progress.removed;
        if (report)
            report(progress);
    }
    if (info < 0)
        return complete;
    // Info entries whose item is gone describe nothing.
    const auto infoNames = trashFolderEntries(info);
    if (!infoNames)
        return false;
    static constexpr QByteArrayView suffix(".trashinfo");
    for (const QByteArray& entry : *infoNames) {
        if (!entry.endsWith(suffix) || entry.size() == suffix.size())
            continue;
        const QByteArray item = entry.chopped(suffix.size());
        struct stat itemStatus {};
        if (::fstatat(files, item.constData(), &itemStatus, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        struct stat entryStatus {};
        // Only plain files are info entries.
        if (::fstatat(info, entry.constData(), &entryStatus, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(entryStatus.st_mode))
            continue;
        if (::unlinkat(info, entry.constData(), 0) != 0 && errno != ENOENT)
            complete = false;
    }
    return complete;
}

} // namespace

TrashCommandResult empty(const QStringList& filesFolders, Duration timeout, const Clock& clock,
                         const TrashEmptyProgressHandler& progress)
{
    if (timeout.count() <= 0)
        return TrashCommandResult::failed;
    bool complete = true;
    std::vector<TrashToEmpty> trashes;
    TrashEmptyProgress counts;
    for (const QString& folder : filesFolders) {
        auto opened = openTrash(folder);
        if (!opened) {
            complete = false;
            continue;
        }
        if (!*opened)
            continue;
        counts.total += (*opened)->names.size();
        trashes.push_back(std::move(**opened));
    }
    if (progress)
        progress(counts);
    // The time-out starts again with every entry removed: only a removal that stopped fails.
    Duration deadline = clock.monotonic() + timeout;
    for (const TrashToEmpty& trash : trashes) {
        TrashTreeRemoval deletion(clock, deadline, trash.device);
        deletion.renewOnProgress(timeout);
        if (deletion.expired())
            return TrashCommandResult::failed;
        if (!emptyOne(trash, deletion, counts, progress))
            complete = false;
        if (deletion.expired())
            return TrashCommandResult::failed;
        deadline = deletion.deadline();
    }
    return complete ? TrashCommandResult::succeeded : TrashCommandResult::failed;
}

} // namespace quaymark::TrashService
