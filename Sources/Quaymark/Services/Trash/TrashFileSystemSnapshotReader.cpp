#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"

#include "Freedesktop/Trash/FreedesktopTrashDirectorySizes.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"
#include "Services/Trash/TrashItemOrder.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVarLengthArray>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <utility>

namespace quaymark::TrashFileSystemSnapshotReader {

using platform::FreedesktopTrashDirectorySizes;
using platform::FreedesktopTrashInfo;

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// The entries of an open folder other than "." and "..", at most `limit`; none when it cannot be
// listed. The folder stays open for the caller.
std::optional<QList<QByteArray>> entries(int folder, int limit)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return std::nullopt;
    Directory directory(::fdopendir(listing));
    if (!directory) {
        ::close(listing);
        return std::nullopt;
    }
    QList<QByteArray> names;
    while (names.size() < limit) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (!entry) {
            if (errno != 0)
                return std::nullopt;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    return names;
}

QDateTime modificationTime(const struct stat& status)
{
    // In UTC: a local time would ask the C library's time zone for every item.
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

// Reads the file named below the folder without following a link or waiting on a pipe and calls
// use(bytes) when it is at most `limit` bytes; false otherwise. A file that fits in one read of the
// stack buffer is read by that one read (a short read is a regular file's end) with no copy. With
// `status`, only a regular file, whose status it gets.
template <typename Use>
bool withSmallFile(int folder, const char* name, qsizetype limit, struct stat* status, Use&& use)
{
    if (folder < 0)
        return false;
    const Fd file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isValid())
        return false;
    if (status && (::fstat(file.get(), status) != 0 || !S_ISREG(status->st_mode) || status->st_size > limit))
        return false;
    char buffer[4096];
    ssize_t first;
    do
        first = ::read(file.get(), buffer, sizeof buffer);
    while (first < 0 && errno == EINTR);
    if (first < 0)
        return false;
    if (size_t(first) < sizeof buffer) {
        if (first > limit)
            return false;
        use(QByteArrayView(buffer, qsizetype(first)));
        return true;
    }
    QByteArray bytes(buffer, qsizetype(first));
    for (;;) {
        if (bytes.size() > limit)
            return false;
        const ssize_t read = ::read(file.get(), buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            break;
        bytes.append(buffer, qsizetype(read));
    }
    use(QByteArrayView(bytes));
    return true;
}

std::optional<QByteArray> readSmallFile(int folder, const char* name, qsizetype limit, struct stat* status)
{
    std::optional<QByteArray> bytes;
    withSmallFile(folder, name, limit, status, [&](QByteArrayView read) { bytes = read.toByteArray(); });
    return bytes;
}

// One Trash: its "files" folder open, its "info" folder (when there is one) and its folder sizes.
struct OpenTrash {
    Fd files;
    Fd info;
    FreedesktopTrashDirectorySizes sizes;
};

std::optional<OpenTrash> openTrash(const QString& folder)
{
    OpenTrash trash;
    // The Trash folder itself may be a link; nothing below it is followed.
    trash.files = Fd(::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash.files.isValid())
        return std::nullopt;
    const QByteArray root = NativePath::toNative(QFileInfo(folder).absolutePath());
    const Fd top(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.isValid()) {
        trash.info = Fd(::openat(top.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (const auto bytes = readSmallFile(top.get(), "directorysizes", FreedesktopTrashDirectorySizes::maximumBytes, &status))
            trash.sizes = FreedesktopTrashDirectorySizes::parse(*bytes);
    }
    return trash;
}

// The information file of an entry of "files": its deletion date and modification time.
struct InfoFacts {
    std::optional<QDateTime> deletedAt;
    std::optional<qint64> modifiedSeconds;
};

// `withTime`: the modification time is read too (a folder's cached size needs it).
InfoFacts infoFacts(int infoFolder, const QByteArray& name, bool withTime)
{
    InfoFacts facts;
    struct stat status {};
    // The name's bytes and the suffix on the stack: no allocation per item.
    constexpr QByteArrayView suffix(".trashinfo");
    QVarLengthArray<char, 288> infoName;
    infoName.append(name.constData(), name.size());
    infoName.append(suffix.data(), suffix.size());
    infoName.append('\0');
    std::optional<QDateTime> deletedAt;
    if (!withSmallFile(infoFolder, infoName.constData(), FreedesktopTrashInfo::maximumBytes, withTime ? &status : nullptr,
                       [&](QByteArrayView bytes) { deletedAt = FreedesktopTrashInfo::parseDeletionInstant(bytes); }))
        return facts;
    if (withTime)
        facts.modifiedSeconds = qint64(status.st_mtim.tv_sec);
    if (deletedAt && deletedAt->isValid())
        facts.deletedAt = std::move(deletedAt);
    return facts;
}

class SizeWalk {
public:
    SizeWalk(const Clock& clock, Duration deadline) : m_clock(clock), m_deadline(deadline) {}

    bool expired() const { return m_clock.monotonic() >= m_deadline; }

    // Adds the size of the entry (everything below it, for a real folder on the same file system
    // as `device`); false when any part could not be read, the deadline passed or the sum
    // overflowed. A folder mounted from another file system adds nothing.
    bool add(int parent, const QByteArray& name, const struct stat& status, dev_t device, qint64& bytes, int depth)
    {
        if (expired())
            return false;
        if (!S_ISDIR(status.st_mode))
            return !__builtin_add_overflow(bytes, qint64(status.st_size), &bytes);
        if (status.st_dev != device)
            return true;
        if (depth >= maximumWalkDepth)
            return false;
        const Fd folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isValid())
            return false;
        const auto children = entries(folder.get(), std::numeric_limits<int>::max());
        if (!children)
            return false;
        for (const QByteArray& child : *children) {
            if (expired())
                return false;
            struct stat childStatus {};
            if (::fstatat(folder.get(), child.constData(), &childStatus, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            if (!add(folder.get(), child, childStatus, device, bytes, depth + 1))
                return false;
        }
        return true;
    }

private:
    const Clock& m_clock;
    Duration m_deadline;
};

// The size of one entry of "files": its current cached folder size, else its summed size; none
// when it could not be summed whole.
std::optional<qint64> entrySize(const OpenTrash& trash, const QByteArray& name, const struct stat& status,
                                const std::optional<qint64>& infoModifiedSeconds, SizeWalk& walk)
{
    if (S_ISDIR(status.st_mode) && infoModifiedSeconds) {
        if (walk.expired())
            return std::nullopt;
        if (const auto cached = trash.sizes.currentSize(name, *infoModifiedSeconds))
            return cached;
    }
    // The walk looks at the deadline before anything else: one look at the clock for a file.
    qint64 bytes = 0;
    if (!walk.add(trash.files.get(), name, status, status.st_dev, bytes, 0))
        return std::nullopt;
    return bytes;
}

bool isIgnored(const QByteArray& name)
{
    return (name.startsWith('.') && ignoredTopLevelNames.contains(NativePath::fromNative(name)));
}

// Calls visit(trash, folder, name) for each top-level entry of each Trash folder, the ignored
// names left out, after listed(folder, count) with the number of names it holds; false when a
// folder cannot be opened or listed.
template <typename Visit, typename Listed>
bool forEachTrashEntry(const QStringList& folders, Visit&& visit, Listed&& listed)
{
    for (const QString& folder : folders) {
        const auto trash = openTrash(folder);
        if (!trash)
            return false;
        const auto names = entries(trash->files.get(), maximumItemsPerFolder);
        if (!names)
            return false;
        listed(folder, names->size());
        for (const QByteArray& name : *names)
            if (!isIgnored(name))
                visit(*trash, folder, name);
    }
    return true;
}

// The same without the counts.
template <typename Visit>
bool forEachTrashEntry(const QStringList& folders, Visit&& visit)
{
    return forEachTrashEntry(folders, std::forward<Visit>(visit), [](const QString&, qsizetype) {});
}

} // namespace

std::optional<QList<TrashItem>> items(const QStringList& folders, Duration timeout, const Clock& clock)
{
    if (folders.isEmpty() || timeout.count() <= 0)
        return std::nullopt;
    SizeWalk walk(clock, clock.monotonic() + timeout);
    QList<TrashItem> list;
    QString folderPath;
    const bool listed = forEachTrashEntry(folders, [&](const OpenTrash& trash, const QString&, const QByteArray& name) {
        TrashItem item;
        item.name = NativePath::fromNative(name);
        item.url = NativePath::localFileUrl(folderPath + QLatin1Char('/') + item.name);
        struct stat status {};
        if (::fstatat(trash.files.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            const InfoFacts info = infoFacts(trash.info.get(), name, S_ISDIR(status.st_mode));
            item.isDirectory = S_ISDIR(status.st_mode);
            item.modificationDate = modificationTime(status);
            item.deletedAt = info.deletedAt;
            item.bytes = entrySize(trash, name, status, info.modifiedSeconds, walk);
        }
        list.append(std::move(item));
    }, [&](const QString& folder, qsizetype count) {
        folderPath = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        list.reserve(list.size() + count);
    });
    if (!listed)
        return std::nullopt;
    TrashItemOrder::sortByName(list);
    return list;
}

std::optional<TrashInfo> info(const QStringList& folders, Duration timeout, const Clock& clock)
{
    if (folders.isEmpty() || timeout.count() <= 0)
        return std::nullopt;
    SizeWalk walk(clock, clock.monotonic() + timeout);
    TrashInfo summary;
    const bool listed = forEachTrashEntry(folders, [&](const OpenTrash& trash, const QString&, const QByteArray& name) {
        ++summary.itemCount;
        // Past the deadline the rest is counted, not summed.
        if (summary.isSizePartial && walk.expired())
            return;
        struct stat status {};
        std::optional<qint64> size;
        if (::fstatat(trash.files.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            const std::optional<qint64> infoModified
                = S_ISDIR(status.st_mode) ? infoFacts(trash.info.get(), name, true).modifiedSeconds : std::nullopt;
            size = entrySize(trash, name, status, infoModified, walk);
        }
        if (!size || __builtin_add_overflow(summary.totalBytes, *size, &summary.totalBytes))
            summary.isSizePartial = true;
    });
    if (!listed)
        return std::nullopt;
    return summary;
}

ItemFacts facts(const QString& itemPath)
{
    ItemFacts result;
    struct stat status {};
    if (::lstat(NativePath::toNative(itemPath).constData(), &status) != 0)
        return result;
    result.isDirectory = S_ISDIR(status.st_mode);
    result.modificationDate = modificationTime(status);
    const QFileInfo item(itemPath);
    const QFileInfo folder(item.absolutePath());
    // Only an item of a Trash's "files" folder has an information file.
    if (folder.fileName() == QLatin1String("files")) {
        const Fd info(::open(NativePath::toNative(folder.absolutePath() + QStringLiteral("/info")).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        result.deletedAt = infoFacts(info.get(), NativePath::toNative(item.fileName()), false).deletedAt;
    }
    return result;
}

} // namespace quaymark::TrashFileSystemSnapshotReader
