#include "Files/DirectoryListing.hpp"

#include "Files/ExtendedAttributes.hpp"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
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
            entry.linkTarget = QFile::decodeName(resolved);
            entry.linkTargetIsDirectory = S_ISDIR(target.stx_mode);
        }
    }
    return entry;
}

} // namespace

std::optional<QList<DirectoryEntry>> list(const QString& folderPath, qsizetype maximumEntries, const char* attributeName)
{
    const QByteArray native = QFile::encodeName(folderPath);
    const int folderFd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return std::nullopt;
    DIR* folder = ::fdopendir(folderFd);
    if (!folder) {
        ::close(folderFd);
        return std::nullopt;
    }
    QList<DirectoryEntry> entries;
    while (entries.size() < maximumEntries) {
        errno = 0;
        const dirent* record = ::readdir(folder);
        if (!record)
            break;
        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        std::optional<DirectoryEntry> entry = entryAt(folderFd, name, native);
        if (!entry)
            continue;
        entry->name = QFile::decodeName(name);
        if (attributeName)
            entry->attribute = ExtendedAttributes::readAt(folderFd, name, native, attributeName);
        entries.append(std::move(*entry));
    }
    ::closedir(folder);
    return entries;
}

std::optional<DirectoryEntry> entry(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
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
