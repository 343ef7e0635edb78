#include "Files/DirectoryListing.hpp"

#include "Files/ExtendedAttributes.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform::DirectoryListing {

namespace {

std::optional<QDateTime> listingTime(const struct statx& info, unsigned mask, const struct statx_timestamp& time)
{
    if (!(info.stx_mask & mask))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time.tv_sec) * 1000 + time.tv_nsec / 1000000, Qt::UTC);
}

constexpr unsigned kListingMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME;

// statx of name relative to folderFd; folderPath (empty: name is a whole path) locates a link.
std::optional<DirectoryEntry> entryAt(int folderFd, const char* name, const QByteArray& folderPath)
{
    struct statx info {};
    if (::statx(folderFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, kListingMask, &info) != 0)
        return std::nullopt;
    DirectoryEntry entry;
    entry.isDirectory = S_ISDIR(info.stx_mode);
    entry.isSymbolicLink = S_ISLNK(info.stx_mode);
    entry.isRegularFile = S_ISREG(info.stx_mode);
    entry.size = static_cast<qint64>(info.stx_size);
    entry.createdAt = listingTime(info, STATX_BTIME, info.stx_btime);
    entry.modifiedAt = listingTime(info, STATX_MTIME, info.stx_mtime);
    entry.accessedAt = listingTime(info, STATX_ATIME, info.stx_atime);
    if (entry.isSymbolicLink) {
        struct statx target {};
        char resolved[PATH_MAX];
        const QByteArray fullPath = folderPath.isEmpty() ? QByteArray(name) : folderPath + '/' + QByteArray(name);
        if (::statx(folderFd, name, AT_STATX_SYNC_AS_STAT, STATX_TYPE, &target) == 0
            && ::realpath(fullPath.constData(), resolved)) {
            entry.linkTarget = NativePath::fromNative(resolved);
            entry.linkTargetIsDirectory = S_ISDIR(target.stx_mode);
        }
    }
    return entry;
}

} // namespace

} // namespace quaymark::platform::DirectoryListing

namespace quaymark::platform {

void FolderNames::append(const char* name)
{
    m_starts.push_back(m_bytes.size());
    m_bytes.append(name, qsizetype(std::strlen(name)) + 1);
}

std::optional<OpenFolder> OpenFolder::open(const QString& folderPath)
{
    QByteArray native = NativePath::toNative(folderPath);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return OpenFolder(fd, std::move(native));
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_nativePath(std::move(other.m_nativePath))
{
}

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderNames OpenFolder::names(qsizetype maximumEntries)
{
    FolderNames names;
    // The stream reads through its own descriptor, so this one stays open for the entries.
    const int streamFd = ::dup(m_fd);
    if (streamFd < 0)
        return names;
    DIR* folder = ::fdopendir(streamFd);
    if (!folder) {
        ::close(streamFd);
        return names;
    }
    ::rewinddir(folder);
    while (names.size() < maximumEntries) {
        const dirent* record = ::readdir(folder);
        if (!record)
            break;
        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.append(name);
    }
    ::closedir(folder);
    return names;
}

std::optional<DirectoryEntry> OpenFolder::entry(const char* name, const char* attributeName) const
{
    std::optional<DirectoryEntry> found = DirectoryListing::entryAt(m_fd, name, m_nativePath);
    if (found && attributeName)
        found->attribute = ExtendedAttributes::readAt(m_fd, name, m_nativePath, attributeName);
    return found;
}

} // namespace quaymark::platform

namespace quaymark::platform::DirectoryListing {

std::optional<QList<DirectoryEntry>> list(const QString& folderPath, qsizetype maximumEntries, const char* attributeName)
{
    std::optional<OpenFolder> folder = OpenFolder::open(folderPath);
    if (!folder)
        return std::nullopt;
    const FolderNames names = folder->names(maximumEntries);
    QList<DirectoryEntry> entries;
    entries.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        std::optional<DirectoryEntry> entry = folder->entry(names.name(i), attributeName);
        if (!entry)
            continue;
        entry->name = NativePath::fromNative(names.name(i));
        entries.append(std::move(*entry));
    }
    return entries;
}

std::optional<DirectoryEntry> entry(const QString& path)
{
    const QByteArray native = NativePath::toNative(path);
    if (native.isEmpty())
        return std::nullopt;
    std::optional<DirectoryEntry> found = entryAt(AT_FDCWD, native.constData(), QByteArray());
    if (found) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        found->name = slash < 0 ? path : path.sliced(slash + 1);
    }
    return found;
}

} // namespace quaymark::platform::DirectoryListing
