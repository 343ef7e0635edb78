#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include "Files/HeldFolders.hpp"
#include "Files/NoFollowPaths.hpp"
#include "Files/OwnedDescriptor.hpp"
#include "Foundation/ConcurrentWork.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"
#include "Freedesktop/Trash/FreedesktopTrashMoves.hpp"
#include "Freedesktop/Volumes/MountTableVolumes.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

using ItemGroups = std::vector<std::vector<qsizetype>>;

bool deviceOf(const QString& path, dev_t& device)
{
    struct stat info {};
    if (::lstat(NativePath::toNative(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

// The topmost folder above `folder` on the same device: the volume's mount point.
QString topDirectoryOf(const QString& folder, dev_t device)
{
    QString current = QDir::cleanPath(folder);
    while (current != QLatin1String("/")) {
        const QString parent = QFileInfo(current).path();
        dev_t parentDevice = 0;
        if (!deviceOf(parent, parentDevice) || parentDevice != device)
            return current;
        current = parent;
    }
    return current;
}

// The longest mount point that is the folder or one of its parents; empty when none is.
QString mountPointAbove(const QString& folder, const QStringList& mountPoints)
{
    QString best;
    for (const QString& point : mountPoints) {
        const bool above = point == QLatin1String("/") || folder == point || folder.startsWith(point + QLatin1Char('/'));
        if (above && point.size() > best.size())
            best = point;
    }
    return best;
}

// A folder that exists as itself (no link) with the sticky bit: a shared ".Trash" of a volume.
bool isStickyFolder(const QString& path)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
}

bool isOwnFolder(const QString& path, uid_t uid)
{
    struct stat info {};
    return ::lstat(NativePath::toNative(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
}

QString trashErrorText(const QString& path, int code)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
}

// A folder of ours: made 0700 when missing, else it must be a real folder owned by the user.
bool ensurePrivateFolder(const QString& path, uid_t uid)
{
    const QByteArray name = NativePath::toNative(path);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
}

QString candidateName(const QString& name, int attempt)
{
    if (attempt <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QLatin1Char('.') + QString::number(attempt);
    return name.left(dot) + QLatin1Char('.') + QString::number(attempt) + name.mid(dot);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

int orError(int fd)
{
    return fd >= 0 ? fd : -errno;
}

// A folder of the Trash held while a call names items in it; never reached through its own link.
int openHeldFolder(const QString& path)
{
    return orError(::open(NativePath::toNative(path).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}


// "files" or "info" of a Trash as a descriptor, or -errno: in one step when no link lies on its
// path, else below the Trash folder's own walk and never through a link there (-ENOENT).
int openTrashFolder(const QString& trash, const char* name)
{
    const int whole = NoFollowPaths::openWithoutLinks(NativePath::toNative(trash) + '/' + name);
    if (whole >= 0)
        return whole;
    const OwnedDescriptor trashFolder(NoFollowPaths::openDirectory(trash));
    if (!trashFolder.isValid())
        return trashFolder.get();
    const int folder = ::openat(trashFolder.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return folder >= 0 ? folder : -ENOENT;
}

// An item given to the Trash: absolute, clean, and naming something below its folder.
struct TrashedItemPath {
    QString path;
    QString name;
    QString folder;

    static std::optional<TrashedItemPath> of(const QString& given)
    {
        TrashedItemPath item;
        item.path = QDir::cleanPath(given);
        const qsizetype slash = item.path.lastIndexOf(QLatin1Char('/'));
        if (!QDir::isAbsolutePath(item.path) || slash < 0)
            return std::nullopt;
        item.name = item.path.mid(slash + 1);
        if (item.name.isEmpty() || item.name == QLatin1String(".") || item.name == QLatin1String(".."))
            return std::nullopt;
        item.folder = slash == 0 ? QStringLiteral("/") : item.path.left(slash);
        return item;
    }
};

// Indices of a batch in groups whose order among themselves cannot change what any item gets:
// items that may compete for a name in the Trash share a group, in the order given. None when an
// item is given twice or lies inside another, whose outcome depends on the order of the whole.
ItemGroups independentGroups(const QStringList& paths)
{
    QSet<QString> items;
    QSet<QString> folders;
    QHash<QString, size_t> groupOfFamily;
    ItemGroups groups;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        const auto item = TrashedItemPath::of(paths[index]);
        if (!item) {
            // Refused whatever the order: a group of its own.
            groups.push_back({index});
            continue;
        }
        const qsizetype before = items.size();
        items.insert(item->path);
        if (items.size() == before)
            return {};
        folders.insert(item->folder);
        const QString family = FreedesktopTrash::nameFamily(item->name);
        auto found = groupOfFamily.constFind(family);
        if (found == groupOfFamily.cend()) {
            found = groupOfFamily.insert(family, groups.size());
            groups.emplace_back();
        }
        groups[*found].push_back(index);
    }
    for (QString folder : std::as_const(folders)) {
        while (folder != QLatin1String("/")) {
            if (items.contains(folder))
                return {};
            const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
        }
    }
    return groups;
}

} // namespace

FreedesktopTrash::Locations FreedesktopTrash::Locations::fromEnvironment()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return Locations{QDir(dataHome).filePath(QStringLiteral("Trash")), ::getuid()};
}

FreedesktopTrash::FreedesktopTrash(Locations locations, std::function<QDateTime()> now)
    : m_locations(std::move(locations))
    , m_now(std::move(now))
{
}

// What one recycle call worked out once: the mount points, and each folder's ready Trash.
struct FreedesktopTrash::Prepared {
    QStringList mountPoints;
    QByteArray deletionDate; // one for every item of the call, as written
    struct Ready {
        std::optional<Target> target;
        int error = 0;
        // The target's "files" and "info", held for the call: each item is named relative to them.
        std::shared_ptr<OwnedDescriptor> files;
        std::shared_ptr<OwnedDescriptor> info;
    };
    mutable QHash<QString, Ready> byFolder;

    // The Trash of the items of `folder`, made ready by the first of them.
    const Ready& readyFor(const FreedesktopTrash& trash, const QString& folder) const;
};

QStringList FreedesktopTrash::readMountPoints() const
{
    return mountPointsIn(m_locations.mountTable);
}

QStringList FreedesktopTrash::mountPointsIn(const QString& mountTable)
{
    QStringList points;
    if (mountTable.isEmpty())
        return points;
    QFile table(mountTable);
    if (!table.open(QIODevice::ReadOnly))
        return points;
    // The kernel's table is a few kilobytes; a megabyte is far beyond any real one.
    for (const auto& mount : MountTableVolumes::parse(table.read(1024 * 1024))) {
        const QString point = QDir::cleanPath(mount.mountPoint);
        if (QDir::isAbsolutePath(point) && !points.contains(point))
            points.append(point);
        if (points.size() >= maximumMountPoints)
            break;
    }
    return points;
}

QStringList FreedesktopTrash::volumeTrashes(const QString& topDirectory, uid_t uid)
{
    QStringList trashes;
    const QString shared = QDir(topDirectory).filePath(QStringLiteral(".Trash"));
    const QString own = QDir(shared).filePath(QString::number(uid));
    if (isStickyFolder(shared) && isOwnFolder(own, uid))
        trashes.append(own);
    const QString single = QDir(topDirectory).filePath(QStringLiteral(".Trash-%1").arg(uid));
    if (isOwnFolder(single, uid))
        trashes.append(single);
    return trashes;
}

std::optional<FreedesktopTrash::Target> FreedesktopTrash::targetForFolder(const QString& parent, const QStringList& mountPoints) const
{
    dev_t itemDevice = 0;
    if (!deviceOf(parent, itemDevice))
        return std::nullopt;
    // The Trash folder itself is made private by recycleOne; only its parent is made here.
    const QString dataHome = QFileInfo(QDir::cleanPath(m_locations.homeTrash)).path();
    QDir().mkpath(dataHome);
    dev_t homeDevice = 0;
    const bool homeKnown = deviceOf(dataHome, homeDevice);
    QString top;
    if (!mountPoints.isEmpty()) {
        top = mountPointAbove(parent, mountPoints);
        if (homeKnown && homeDevice == itemDevice && mountPointAbove(dataHome, mountPoints) == top)
            return Target{m_locations.homeTrash, {}};
    } else if (homeKnown && homeDevice == itemDevice) {
        return Target{m_locations.homeTrash, {}};
    }
    if (top.isEmpty())
        top = topDirectoryOf(parent, itemDevice);
    const QString shared = QDir(top).filePath(QStringLiteral(".Trash"));
    if (isStickyFolder(shared))
        return Target{QDir(shared).filePath(QString::number(m_locations.uid)), top};
    return Target{QDir(top).filePath(QStringLiteral(".Trash-%1").arg(m_locations.uid)), top};
}

const FreedesktopTrash::Prepared::Ready& FreedesktopTrash::Prepared::readyFor(const FreedesktopTrash& trash, const QString& folder) const
{
    if (const auto found = byFolder.constFind(folder); found != byFolder.cend())
        return *found;
    Ready made;
    errno = 0;
    made.target = trash.targetForFolder(folder, mountPoints);
    const uid_t uid = trash.m_locations.uid;
    const auto usable = [uid, &made](const Target& target) {
        const QString files = QDir(target.trash).filePath(QStringLiteral("files"));
        const QString info = QDir(target.trash).filePath(QStringLiteral("info"));
        if (!ensurePrivateFolder(target.trash, uid) || !ensurePrivateFolder(files, uid) || !ensurePrivateFolder(info, uid))
            return false;
        made.files = std::make_shared<OwnedDescriptor>(openHeldFolder(files));
        made.info = std::make_shared<OwnedDescriptor>(openHeldFolder(info));
        return made.files->isValid() && made.info->isValid();
    };
    if (made.target && !usable(*made.target)) {
        const QString top = made.target->topDirectory;
        made.target.reset();
        // A shared ".Trash" that gives no folder of ours: the volume's ".Trash-$uid".
        const Target single{QDir(top).filePath(QStringLiteral(".Trash-%1").arg(uid)), top};
        if (!top.isEmpty() && usable(single))
            made.target = single;
    }
    if (!made.target) {
        made.files.reset();
        made.info.reset();
        made.error = errno != 0 && errno != EEXIST ? errno : EACCES;
    }
    return *byFolder.insert(folder, made);
}

std::optional<QString> FreedesktopTrash::recycleOne(const QString& givenPath, const Prepared& prepared, QString& trashedPath,
                                                    int& errorCode)
{
    const auto item = TrashedItemPath::of(givenPath);
    if (!item) {
        errorCode = EINVAL;
        return QStringLiteral("Not a file that can be trashed: %1").arg(givenPath);
    }
    const QString& path = item->path;
    const QString& name = item->name;
    // A missing item fails its rename below, and its information file goes again.
    const Prepared::Ready* ready = &prepared.readyFor(*this, item->folder);
    if (!ready->target) {
        errorCode = ready->error;
        return QStringLiteral("No usable Trash for %1").arg(givenPath);
    }
    const Target& target = *ready->target;
    const int files = ready->files->get();
    const int info = ready->info->get();
    const QString recorded = target.topDirectory.isEmpty() ? path : QDir(target.topDirectory).relativeFilePath(path);
    const QByteArray text = FreedesktopTrashInfo::format(recorded, prepared.deletionDate);
    const QByteArray source = NativePath::toNative(path);
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        const QByteArray candidate = NativePath::toNative(candidateName(name, attempt));
        const QByteArray infoName = candidate + ".trashinfo";
        const int fd = ::openat(info, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            errorCode = errno;
            return trashErrorText(givenPath, errorCode);
        }
        const bool written = writeAll(fd, text);
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlinkat(info, infoName.constData(), 0);
            errorCode = writeError;
            return trashErrorText(givenPath, errorCode);
        }
        if (::renameat2(AT_FDCWD, source.constData(), files, candidate.constData(), RENAME_NOREPLACE) == 0) {
            trashedPath = target.trash + QStringLiteral("/files/") + NativePath::fromNative(candidate);
            return std::nullopt;
        }
        const int renameError = errno;
        ::unlinkat(info, infoName.constData(), 0);
        if (renameError == EEXIST)
            continue;
        errorCode = renameError;
        return trashErrorText(givenPath, errorCode);
    }
    errorCode = EEXIST;
    return QStringLiteral("No free name in the Trash for %1").arg(givenPath);
}

QString FreedesktopTrash::nameFamily(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    QString family = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool number = !part.isEmpty() && std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!number)
            family += QLatin1Char('.') + part;
    }
    return family;
}

RecycleOutcome FreedesktopTrash::recycle(const QStringList& paths)
{
    RecycleOutcome outcome;
    Prepared prepared;
    prepared.mountPoints = readMountPoints();
    prepared.deletionDate = FreedesktopTrashInfo::formatDate(m_now());
    struct ItemResult {
        std::optional<QString> error;
        QString trashed;
        int code = 0;
    };
    std::vector<ItemResult> results(size_t(paths.size()));
    const auto runOne = [&](qsizetype index) {
        ItemResult& result = results[size_t(index)];
        errno = 0;
        result.error = recycleOne(paths[index], prepared, result.trashed, result.code);
    };
    const ItemGroups groups = paths.size() >= concurrentBatch ? independentGroups(paths) : ItemGroups();
    if (groups.empty()) {
        for (qsizetype index = 0; index < paths.size(); ++index)
            runOne(index);
    } else {
        // Every folder's Trash is made ready first: the items then only read what was prepared.
        for (const QString& path : paths) {
            if (const auto item = TrashedItemPath::of(path))
                prepared.readyFor(*this, item->folder);
        }
        forEachConcurrently(
            int(groups.size()),
            [&](int group) {
                for (const qsizetype index : groups[size_t(group)])
                    runOne(index);
            },
            concurrentHelpers);
    }
    for (qsizetype index = 0; index < paths.size(); ++index) {
        ItemResult& result = results[size_t(index)];
        if (result.error) {
            if (!outcome.error) {
                outcome.error = std::move(result.error);
                outcome.permissionDenied = result.code == EACCES || result.code == EPERM;
                outcome.errorNumber = result.code;
                outcome.failedPath = paths[index];
            }
            continue;
        }
        outcome.trashed.append({paths[index], std::move(result.trashed)});
    }
    return outcome;
}

std::optional<QString> FreedesktopTrash::originalPath(const QString& trash, const QString& recordedPath)
{
    if (recordedPath.isEmpty() || recordedPath.contains(QChar(u'\0')))
        return std::nullopt;
    const QString folder = QDir::cleanPath(trash);
    const QFileInfo trashInfo(folder);
    // A relative path is read from the folder the Trash lies in: "$topdir" for "$topdir/.Trash-$uid"
    // and "$topdir/.Trash/$uid", $XDG_DATA_HOME for the home Trash.
    QString top = trashInfo.path();
    if (QFileInfo(trashInfo.path()).fileName() == QLatin1String(".Trash") && !trashInfo.fileName().startsWith(QLatin1String(".Trash")))
        top = QFileInfo(trashInfo.path()).path();
    if (QDir::isAbsolutePath(recordedPath)) {
        const QString absolute = QDir::cleanPath(recordedPath);
        return absolute == QLatin1String("/") ? std::nullopt : std::optional<QString>(absolute);
    }
    if (top.isEmpty() || !QDir::isAbsolutePath(top))
        return std::nullopt;
    const QString absolute = QDir::cleanPath(top + QLatin1Char('/') + recordedPath);
    const QString prefix = top == QLatin1String("/") ? top : top + QLatin1Char('/');
    if (!absolute.startsWith(prefix) || absolute.size() <= prefix.size())
        return std::nullopt;
    return absolute;
}

// One item on its way out of the Trash, worked out step by step; `error` stops it.
struct FreedesktopTrash::PutBackItem {
    QString item;
    QString files;
    QString trash;
    QByteArray name;
    QByteArray infoName;
    int filesFolder = -1;
    int infoFolder = -1;
    QString original;
    QString destinationFolderPath;
    QByteArray destinationName;
    int destinationFolder = -1;
    int error = 0;
    PutBackFailure failure = PutBackFailure::none;
    // The original folder is made again when it is gone.
    bool makesFolders = false;
    // Trash folders the item may not be put back into (besides its own).
    QStringList otherTrashes;
    // The bytes copied of an item put back to another file system.
    std::function<void(qint64 copied, qint64 total)> progress;

    bool fail(PutBackFailure step, int code)
    {
        failure = step;
        error = code;
        return false;
    }

    bool locate(const QString& trashedPath)
    {
        item = QDir::cleanPath(trashedPath);
        const qsizetype slash = item.lastIndexOf(QLatin1Char('/'));
        files = slash <= 0 ? QStringLiteral("/") : item.left(slash);
        name = NativePath::toNative(item.mid(slash + 1));
        if (!QDir::isAbsolutePath(item) || slash <= 0 || !files.endsWith(QLatin1String("/files")) || name.isEmpty() || name == "..")
            return fail(PutBackFailure::notInTrash, EINVAL);
        trash = files.chopped(6);
        if (trash.isEmpty())
            trash = QStringLiteral("/");
        infoName = name + ".trashinfo";
        return true;
    }

    bool holdTrashFolders(HeldFolders& folders)
    {
        filesFolder = folders.folder(files, [&] { return openTrashFolder(trash, "files"); });
        infoFolder = filesFolder >= 0 ? folders.folder(infoPath(), [&] { return openTrashFolder(trash, "info"); }) : filesFolder;
        if (filesFolder < 0 || infoFolder < 0)
            return fail(PutBackFailure::trashFolders, -std::min(filesFolder, infoFolder));
        return true;
    }
    QString infoPath() const { return (trash == QLatin1String("/") ? QString() : trash) + QStringLiteral("/info"); }

    // The path the information file records, in one read for any file of the usual size.
    bool readOriginal()
    {
        // Never blocks on a pipe planted under the name; only a plain file is read.
        const int fd = ::openat(infoFolder, infoName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int code = errno;
            if (code == ENOENT)
                return fail(PutBackFailure::informationMissing, code);
            return fail(code == ELOOP || code == ENXIO ? PutBackFailure::informationNotPlain : PutBackFailure::informationUnreadable, code);
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            return fail(PutBackFailure::informationNotPlain, EINVAL);
        }
        QByteArray bytes;
        char buffer[4096];
        while (bytes.size() <= FreedesktopTrashInfo::maximumBytes) {
            const ssize_t step = ::read(fd, buffer, sizeof buffer);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                break;
            bytes.append(buffer, step);
            // A short read of a regular file is its end.
            if (size_t(step) < sizeof buffer)
                break;
        }
        ::close(fd);
        const auto recorded = FreedesktopTrashInfo::parsePath(bytes);
        const auto path = recorded ? originalPath(trash, *recorded) : std::nullopt;
        if (!path)
            return fail(PutBackFailure::informationNamesNoPlace, EINVAL);
        original = *path;
        const qsizetype slash = original.lastIndexOf(QLatin1Char('/'));
        destinationFolderPath = slash == 0 ? QStringLiteral("/") : original.left(slash);
        destinationName = NativePath::toNative(original.mid(slash + 1));
        // An item put back anywhere inside a Trash would stay there without its information
        // (the folders themselves are compared once held).
        QStringList trashes = otherTrashes;
        trashes.prepend(trash);
        for (const QString& folder : std::as_const(trashes)) {
            const QString clean = QDir::cleanPath(folder);
            if (clean.isEmpty())
                continue;
            const QString base = clean == QLatin1String("/") ? QString() : clean;
            if (original == clean || original.startsWith(base + QLatin1Char('/')))
                return fail(PutBackFailure::placeInTrash, EINVAL);
        }
        return true;
    }

    // The folder reached without a link; when it is gone and `makesFolders`, the missing folders
    // below the nearest one that is there are made (never through a link), at most `maximumDepth`.
    int openDestinationFolder() const
    {
        const int folder = NoFollowPaths::openDirectory(destinationFolderPath);
        if (folder != -ENOENT || !makesFolders)
            return folder;
        constexpr int maximumDepth = 256;
        QList<QByteArray> missing;
        QString above = destinationFolderPath;
        for (;;) {
            const qsizetype slash = above.lastIndexOf(QLatin1Char('/'));
            if (slash < 0 || above == QLatin1String("/") || missing.size() >= maximumDepth)
                return -ENOENT;
            missing.prepend(NativePath::toNative(above.mid(slash + 1)));
            above = slash == 0 ? QStringLiteral("/") : above.left(slash);
            const int base = NoFollowPaths::openDirectory(above);
            if (base == -ENOENT)
                continue;
            if (base < 0)
                return base;
            int at = base;
            for (const QByteArray& name : std::as_const(missing)) {
                if (::mkdirat(at, name.constData(), 0777) != 0 && errno != EEXIST) {
                    const int code = errno;
                    ::close(at);
                    return -code;
                }
                const int next = ::openat(at, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                const int code = errno;
                ::close(at);
                if (next < 0)
                    return -code;
                at = next;
            }
            return at;
        }
    }

    // The Trash folders (device and inode) an item may not go into: its own and the others.
    std::vector<std::pair<dev_t, ino_t>> trashIdentities() const
    {
        std::vector<std::pair<dev_t, ino_t>> identities;
        struct stat own {};
        if (::fstatat(filesFolder, "..", &own, 0) == 0)
            identities.emplace_back(own.st_dev, own.st_ino);
        for (const QString& other : otherTrashes) {
            struct stat status {};
            if (!other.isEmpty() && ::stat(NativePath::toNative(other).constData(), &status) == 0)
                identities.emplace_back(status.st_dev, status.st_ino);
        }
        return identities;
    }

    // Whether the folder is a Trash folder or lies anywhere inside one, its parents followed by
    // "..", so a folder reached under another name or through a link is known too.
    bool liesInTrash(int folder) const
    {
        const auto identities = trashIdentities();
        if (identities.empty())
            return false;
        int current = ::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        constexpr int maximumDepth = 4096;
        for (int depth = 0; current >= 0 && depth < maximumDepth; ++depth) {
            struct stat status {};
            struct stat above {};
            const int parent = ::fstat(current, &status) == 0 ? ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
            ::close(current);
            current = -1;
            if (std::find(identities.begin(), identities.end(), std::pair(status.st_dev, status.st_ino)) != identities.end()) {
                if (parent >= 0)
                    ::close(parent);
                return true;
            }
            if (parent < 0)
                return false;
            if (::fstat(parent, &above) != 0 || (above.st_dev == status.st_dev && above.st_ino == status.st_ino)) {
                ::close(parent); // the root
                return false;
            }
            current = parent;
        }
        if (current >= 0)
            ::close(current);
        // Deeper than any real tree: not put back.
        return true;
    }

    // Whether the destination folder, or the nearest folder above it that is there, lies in a
    // Trash; asked before any missing folder is made, so none is made inside one.
    bool destinationPlaceLiesInTrash() const
    {
        QString path = destinationFolderPath;
        for (;;) {
            const OwnedDescriptor folder(::open(NativePath::toNative(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (folder.isValid())
                return liesInTrash(folder.get());
            if (errno != ENOENT || path == QLatin1String("/"))
                return false;
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        }
    }

    // The destination's folder is reached without a link: a link planted in the recorded path
    // after the item was listed cannot send it anywhere else. Nothing goes anywhere inside a
    // Trash: it would stay there without its information.
    bool holdDestination(HeldFolders& folders)
    {
        if (destinationPlaceLiesInTrash())
            return fail(PutBackFailure::placeInTrash, EINVAL);
        destinationFolder = folders.folder(destinationFolderPath, [&] { return openDestinationFolder(); });
        if (destinationFolder < 0)
            return fail(PutBackFailure::destinationFolder, -destinationFolder);
        if (liesInTrash(destinationFolder))
            return fail(PutBackFailure::placeInTrash, EINVAL);
        return true;
    }

    bool moveBack()
    {
        int failed = FreedesktopTrashMoves::renameBetween(filesFolder, name, destinationFolder, destinationName);
        // Another file system: a copy put in place, then the item removed from the Trash.
        if (failed == EXDEV)
            failed = FreedesktopTrashMoves::moveAcross(filesFolder, name, destinationFolder, destinationName, progress);
        if (failed)
            return fail(PutBackFailure::move, failed);
        ::unlinkat(infoFolder, infoName.constData(), 0);
        return true;
    }

    PutBackOutcome outcome() const
    {
        PutBackOutcome made;
        made.error = error;
        made.failure = error ? failure : PutBackFailure::none;
        made.originalPath = original;
        if (!error)
            made.restoredPath = original;
        return made;
    }
};

PutBackOutcome FreedesktopTrash::putBack(const QString& trashedPath)
{
    HeldFolders folders;
    return putBackWith(trashedPath, folders);
}

PutBackOutcome FreedesktopTrash::putBackMakingFolders(const QString& trashedPath)
{
    HeldFolders folders;
    return putBackWith(trashedPath, folders, true);
}

PutBackOutcome FreedesktopTrash::putBackWith(const QString& trashedPath, HeldFolders& folders)
{
    return putBackWith(trashedPath, folders, false);
}

PutBackOutcome FreedesktopTrash::putBackWith(const QString& trashedPath, HeldFolders& folders, bool makesFolders)
{
    PutBackItem item;
    item.makesFolders = makesFolders;
    item.progress = copyProgress;
    if (!m_locations.homeTrash.isEmpty())
        item.otherTrashes.append(m_locations.homeTrash);
    if (item.locate(trashedPath) && item.holdTrashFolders(folders) && item.readOriginal() && item.holdDestination(folders) && item.moveBack()) {
        // Folders held inside the item went with it.
        folders.forgetBelow(item.item);
    }
    return item.outcome();
}

namespace {

// Whether `path` or a folder above it is one of `paths`.
bool isAtOrBelowAny(QString path, const QSet<QString>& paths)
{
    for (;;) {
        if (paths.contains(path))
            return true;
        if (path == QLatin1String("/"))
            return false;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        path = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
}

} // namespace

// Items whose put backs cannot meet: no two go to one name or one inside another, no folder the
// run holds lies in an item, and none goes into a Trash's own folders.
bool FreedesktopTrash::putBacksAreIndependent(const std::vector<PutBackItem>& items)
{
    QSet<QString> itemPaths;
    QSet<QString> destinations;
    QSet<QString> trashFolders;
    QSet<QString> destinationFolders;
    for (const PutBackItem& item : items) {
        itemPaths.insert(item.item);
        if (item.error)
            continue;
        const qsizetype before = destinations.size();
        destinations.insert(item.original);
        if (destinations.size() == before)
            return false;
        trashFolders.insert(item.files);
        trashFolders.insert(item.infoPath());
        destinationFolders.insert(item.destinationFolderPath);
    }
    if (trashFolders.size() + destinationFolders.size() > HeldFolders::maximumFolders)
        return false;
    for (const QString& folder : std::as_const(trashFolders)) {
        if (isAtOrBelowAny(folder, itemPaths))
            return false;
    }
    for (const QString& folder : std::as_const(destinationFolders)) {
        if (trashFolders.contains(folder) || isAtOrBelowAny(folder, itemPaths) || isAtOrBelowAny(folder, destinations))
            return false;
    }
    return true;
}

QList<PutBackOutcome> FreedesktopTrash::putBackAll(const QStringList& trashedPaths)
{
    QList<PutBackOutcome> outcomes;
    outcomes.reserve(trashedPaths.size());
    const auto oneAfterAnother = [&] {
        HeldFolders folders;
        for (const QString& path : trashedPaths)
            outcomes.append(putBackWith(path, folders));
        return outcomes;
    };
    if (trashedPaths.size() < concurrentBatch)
        return oneAfterAnother();
    std::vector<PutBackItem> items(size_t(trashedPaths.size()));
    QSet<QString> trashes;
    for (qsizetype index = 0; index < trashedPaths.size(); ++index) {
        if (!m_locations.homeTrash.isEmpty())
            items[size_t(index)].otherTrashes.append(m_locations.homeTrash);
        if (items[size_t(index)].locate(trashedPaths[index]))
            trashes.insert(items[size_t(index)].trash);
    }
    if (trashes.size() * 2 >= HeldFolders::maximumFolders)
        return oneAfterAnother();
    HeldFolders folders;
    for (PutBackItem& item : items) {
        if (!item.error)
            item.holdTrashFolders(folders);
    }
    // One step of every item still without an error, side by side.
    const auto eachSideBySide = [&](bool (PutBackItem::*step)()) {
        forEachConcurrently(
            int(items.size()),
            [&](int index) {
                PutBackItem& item = items[size_t(index)];
                if (!item.error)
                    (item.*step)();
            },
            concurrentHelpers);
    };
    // Reading the information files changes nothing: they are read side by side before deciding.
    eachSideBySide(&PutBackItem::readOriginal);
    if (!putBacksAreIndependent(items))
        return oneAfterAnother();
    for (PutBackItem& item : items) {
        if (!item.error)
            item.holdDestination(folders);
    }
    eachSideBySide(&PutBackItem::moveBack);
    for (const PutBackItem& item : items)
        outcomes.append(item.outcome());
    return outcomes;
}

} // namespace quaymark::platform
