#include "Files/NoReplaceFiles.hpp"
#include "Foundation/NativePath.hpp"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace quaymark::platform::NoReplaceFiles {

namespace {

QByteArray nativePath(const QString& path)
{
    return NativePath::toNative(path);
}

struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int renameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}


// Runs `visit` on the path of each entry of the folder, stopping at the first error.
template <class Visit>
int forEachEntry(const QByteArray& folder, Visit&& visit)
{
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.constData()), ::closedir);
    if (!directory)
        return errno;
    while (dirent* entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (const int error = visit(name))
            return error;
    }
    return 0;
}

int copyTree(const QByteArray& from, const QByteArray& to, int depth)
{
    if (depth > kMaximumTreeDepth)
        return ELOOP;
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (S_ISLNK(info.st_mode)) {
        std::vector<char> target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(from.constData(), target.data(), target.size() - 1);
        if (length < 0)
            return errno;
        target[static_cast<size_t>(length)] = '\0';
        if (::symlink(target.data(), to.constData()) != 0)
            return errno;
        ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(to.constData(), 0700) != 0)
            return errno;
        if (const int error = forEachEntry(from, [&](const QByteArray& name) {
                return copyTree(from + '/' + name, to + '/' + name, depth + 1);
            }))
            return error;
        ::chmod(to.constData(), info.st_mode & 07777);
        ::utimensat(AT_FDCWD, to.constData(), times, 0);
        return 0;
    }
    if (!S_ISREG(info.st_mode))
        return ENOTSUP;
    FdCloser in{::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (in.fd < 0)
        return errno;
    FdCloser out{::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (out.fd < 0)
        return errno;
    if (const int error = copyFileContents(in.fd, out.fd)) {
        ::unlink(to.constData());
        return error;
    }
    ::fchmod(out.fd, info.st_mode & 07777);
    ::futimens(out.fd, times);
    return 0;
}

int removeTreeAt(const QByteArray& path, dev_t device, int depth)
{
    if (depth > kMaximumTreeDepth)
        return ELOOP;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.constData()) == 0 ? 0 : errno;
    if (info.st_dev != device)
        return EXDEV;
    if (const int error = forEachEntry(path, [&](const QByteArray& name) {
            return removeTreeAt(path + '/' + name, device, depth + 1);
        }))
        return error;
    return ::rmdir(path.constData()) == 0 ? 0 : errno;
}

} // namespace

int copyFileContents(int in, int out, const std::function<void(std::int64_t bytes)>& copied)
{
    for (;;) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0);
        if (moved == 0)
            return 0;
        if (moved > 0) {
            if (copied)
                copied(moved);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        break;
    }
    // The kernel could not copy between these files: plain reads and writes.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        ssize_t written = 0;
        while (written < got) {
            const ssize_t put = ::write(out, buffer.data() + written, static_cast<size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += put;
        }
        if (copied)
            copied(got);
    }
}

bool exists(const QString& path)
{
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

std::optional<FileIdentity> identity(const QString& path)
{
    return FileStamp::ofEntry(nativePath(path));
}

int copyExclusive(const QString& source, const QString& destination)
{
    const QByteArray to = nativePath(destination);
    const int error = copyTree(nativePath(source), to, 0);
    if (error && error != EEXIST) {
        // A partly made folder tree is ours alone: it was created exclusively above.
        struct stat info {};
        if (::lstat(to.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            removeTreeAt(to, info.st_dev, 0);
    }
    return error;
}

int moveNoReplace(const QString& source, const QString& destination)
{
    const QByteArray from = nativePath(source);
    const QByteArray to = nativePath(destination);
    const int error = renameWithoutReplacing(from, to);
    if (error == EINVAL) {
        // A file system without RENAME_NOREPLACE: a hard link claims the name, for files only.
        struct stat info {};
        if (::lstat(from.constData(), &info) != 0)
            return errno;
        if (S_ISDIR(info.st_mode))
            return EINVAL;
        if (::link(from.constData(), to.constData()) != 0)
            return errno;
        return ::unlink(from.constData()) == 0 ? 0 : errno;
    }
    if (error != EXDEV)
        return error;
    if (const int copyError = copyExclusive(source, destination))
        return copyError;
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    return removeTreeAt(from, info.st_dev, 0);
}

int createDirectory(const QString& path)
{
    return ::mkdir(nativePath(path).constData(), 0777) == 0 ? 0 : errno;
}

int removeEmptyDirectory(const QString& path)
{
    if (::rmdir(nativePath(path).constData()) == 0)
        return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}

} // namespace quaymark::platform::NoReplaceFiles
