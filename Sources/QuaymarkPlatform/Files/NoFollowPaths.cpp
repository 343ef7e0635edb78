#include "Files/NoFollowPaths.hpp"
#include "Foundation/NativePath.hpp"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform::NoFollowPaths {

namespace {

// The components of a path, in order; false for "." or "..".
bool appendComponents(const QByteArray& path, QList<QByteArray>& components)
{
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty())
            continue;
        if (part == "." || part == "..")
            return false;
        components.append(part);
    }
    return true;
}

bool hasDotComponent(const QByteArray& path)
{
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView part = QByteArrayView(path).sliced(start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

int openRoot()
{
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

} // namespace

int openWithoutLinks(const QByteArray& absolutePath)
{
    if (!absolutePath.startsWith('/') || absolutePath.size() >= PATH_MAX || hasDotComponent(absolutePath))
        return -EINVAL;
#ifdef SYS_openat2
    open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, absolutePath.constData(), &how, sizeof how);
    return fd >= 0 ? int(fd) : -errno;
#else
    (void)absolutePath;
    return -ENOSYS;
#endif
}

int openDirectory(const QString& absolutePath)
{
    const QByteArray path = NativePath::toNative(absolutePath);
    if (!path.startsWith('/') || path.size() >= PATH_MAX)
        return -EINVAL;
    QList<QByteArray> pending;
    if (!appendComponents(path, pending))
        return -EINVAL;
    // Any failure (a link on the way, an older kernel) takes the walk below, which decides.
    if (const int whole = openWithoutLinks(path); whole >= 0)
        return whole;
    int current = openRoot();
    if (current < 0)
        return current;
    int links = 0;
    int steps = 0;
    while (!pending.isEmpty()) {
        if (++steps > kMaximumComponents) {
            ::close(current);
            return -ELOOP;
        }
        const QByteArray name = pending.takeFirst();
        struct stat status {};
        if (::fstatat(current, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            ::close(current);
            return -error;
        }
        if (S_ISLNK(status.st_mode)) {
            if (status.st_uid != 0 || ++links > kMaximumRootLinks) {
                ::close(current);
                return -ELOOP;
            }
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(current, name.constData(), target, sizeof target - 1);
            if (length <= 0) {
                ::close(current);
                return -ELOOP;
            }
            const QByteArray text(target, length);
            QList<QByteArray> resolved;
            if (!appendComponents(text, resolved)) {
                ::close(current);
                return -ELOOP;
            }
            pending = resolved + pending;
            if (text.startsWith('/')) {
                ::close(current);
                current = openRoot();
                if (current < 0)
                    return current;
            }
            continue;
        }
        const int next = ::openat(current, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(current);
        if (next < 0)
            return -error;
        struct stat opened {};
        // What was opened must be what was examined: a swap between the two steps is refused.
        if (::fstat(next, &opened) != 0 || !S_ISDIR(opened.st_mode) || opened.st_ino != status.st_ino || opened.st_dev != status.st_dev) {
            ::close(next);
            return -ELOOP;
        }
        current = next;
    }
    return current;
}

} // namespace quaymark::platform::NoFollowPaths
