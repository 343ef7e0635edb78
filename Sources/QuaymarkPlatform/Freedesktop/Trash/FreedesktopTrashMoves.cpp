#include "Freedesktop/Trash/FreedesktopTrashMoves.hpp"

#include "Files/NoReplaceFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform::FreedesktopTrashMoves {

int renameBetween(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat info {};
    if (::fstatat(fromFolder, from.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EINVAL;
    if (::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) != 0)
        return errno;
    return ::unlinkat(fromFolder, from.constData(), 0) == 0 ? 0 : errno;
}

namespace {

constexpr int maximumDepth = 256;

struct Walk {
    std::function<void(qint64 done, qint64 total)> progress;
    qint64 total = 0;
    qint64 done = 0;
};

// A folder entry opened for reading its entries, never through a link.
DIR* openEntries(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* entries = ::fdopendir(fd);
    if (!entries)
        ::close(fd);
    return entries;
}

template <class Visit>
int forEachEntry(DIR* entries, Visit&& visit)
{
    while (const dirent* entry = ::readdir(entries)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (const int error = visit(name))
            return error;
    }
    return 0;
}

int syncEntry(int folder, const char* name, int flags)
{
    const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The bytes of the plain files of an entry's tree, for the progress.
qint64 sizeOf(int folder, const char* name, int depth)
{
    struct stat info {};
    if (depth > maximumDepth || ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return qint64(info.st_size);
    if (!S_ISDIR(info.st_mode))
        return 0;
    DIR* entries = openEntries(folder, name);
    if (!entries)
        return 0;
    qint64 total = 0;
    forEachEntry(entries, [&](const char* entry) {
        total += sizeOf(::dirfd(entries), entry, depth + 1);
        return 0;
    });
    ::closedir(entries);
    return total;
}

// Removes an entry's tree; a folder of another file system below it stops the removal (EXDEV).
int removeAt(int folder, const char* name, dev_t device, int depth)
{
    if (depth > maximumDepth)
        return ELOOP;
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, name, 0) == 0 ? 0 : errno;
    if (info.st_dev != device)
        return EXDEV;
    DIR* entries = openEntries(folder, name);
    if (!entries)
        return errno;
    const int error = forEachEntry(entries, [&](const char* entry) { return removeAt(::dirfd(entries), entry, device, depth + 1); });
    ::closedir(entries);
    if (error)
        return error;
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

int copyContents(int in, int out, Walk& walk)
{
    return NoReplaceFiles::copyFileContents(in, out, [&walk](std::int64_t bytes) {
        walk.done += bytes;
        if (walk.progress)
            walk.progress(walk.done, std::max(walk.total, walk.done));
    });
}

// Copies an entry's tree to a new name in another folder: the name claimed exclusively, links
// kept as links, permission bits and times kept, every file and folder synced.
int copyTo(int fromFolder, const char* from, int toFolder, const char* to, Walk& walk, int depth)
{
    if (depth > maximumDepth)
        return ELOOP;
    struct stat info {};
    if (::fstatat(fromFolder, from, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (S_ISLNK(info.st_mode)) {
        // A link's size is its target's length; a larger one than PATH_MAX is no link to copy.
        if (info.st_size < 0 || info.st_size >= PATH_MAX)
            return ENAMETOOLONG;
        std::vector<char> target(size_t(info.st_size) + 2);
        const ssize_t length = ::readlinkat(fromFolder, from, target.data(), target.size() - 1);
        if (length < 0)
            return errno;
        if (size_t(length) >= target.size() - 1)
            return ENAMETOOLONG; // it grew since: not the link that was measured
        target[size_t(length)] = '\0';
        if (::symlinkat(target.data(), toFolder, to) != 0)
            return errno;
        ::utimensat(toFolder, to, times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdirat(toFolder, to, 0700) != 0)
            return errno;
        DIR* entries = openEntries(fromFolder, from);
        if (!entries)
            return errno;
        const int made = ::openat(toFolder, to, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (made < 0) {
            const int error = errno;
            ::closedir(entries);
            return error;
        }
        // EEXIST stays the answer for the name claimed first alone: inside the new folder it is
        // another writer's doing.
        int error = forEachEntry(entries, [&](const char* entry) {
            const int failed = copyTo(::dirfd(entries), entry, made, entry, walk, depth + 1);
            return failed == EEXIST ? EIO : failed;
        });
        ::closedir(entries);
        if (!error) {
            ::fchmod(made, info.st_mode & 07777);
            ::futimens(made, times);
            error = ::fsync(made) == 0 ? 0 : errno;
        }
        ::close(made);
        return error;
    }
    if (!S_ISREG(info.st_mode))
        return ENOTSUP; // devices, pipes and sockets stay in the Trash
    const int in = ::openat(fromFolder, from, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = copyContents(in, out, walk);
    if (!error) {
        ::fchmod(out, info.st_mode & 07777);
        ::futimens(out, times);
        error = ::fsync(out) == 0 ? 0 : errno;
    }
    ::close(in);
    ::close(out);
    return error;
}

// A hidden name beside the destination for the copy on its way, claimed by the copy itself.
QByteArray temporaryName(const QByteArray& destination, int attempt)
{
    QByteArray name = '.' + destination.left(160) + ".putback-" + QByteArray::number(qint64(::getpid()));
    if (attempt > 0)
        name += '-' + QByteArray::number(attempt);
    return name;
}

} // namespace

int moveAcross(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
         const std::function<void(qint64, qint64)>& progress)
{
    struct stat source {};
    if (::fstatat(fromFolder, from.constData(), &source, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    struct stat taken {};
    if (::fstatat(toFolder, to.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    Walk walk{progress, sizeOf(fromFolder, from.constData(), 0), 0};
    struct stat destination {};
    if (::fstat(toFolder, &destination) != 0)
        return errno;
    // A name another copy left behind is passed by; the copy claims its own name exclusively.
    QByteArray temporary;
    for (int attempt = 0; attempt < 100 && temporary.isEmpty(); ++attempt) {
        struct stat existing {};
        const QByteArray candidate = temporaryName(to, attempt);
        if (::fstatat(toFolder, candidate.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
            temporary = candidate;
    }
    if (temporary.isEmpty())
        return EEXIST;
    int error = copyTo(fromFolder, from.constData(), toFolder, temporary.constData(), walk, 0);
    if (error) {
        // What the copy made is its own (claimed exclusively); taken in between, it made nothing.
        if (error != EEXIST)
            removeAt(toFolder, temporary.constData(), destination.st_dev, 0);
        return error;
    }
    error = renameBetween(toFolder, temporary, toFolder, to);
    if (error) {
        removeAt(toFolder, temporary.constData(), destination.st_dev, 0);
        return error;
    }
    // The new name on disk before the Trash lets the item go. The item is back from here on: what
    // of it the Trash could not remove stays there without its information.
    syncEntry(toFolder, ".", O_RDONLY | O_DIRECTORY);
    removeAt(fromFolder, from.constData(), source.st_dev, 0);
    return 0;
}

} // namespace quaymark::platform::FreedesktopTrashMoves
