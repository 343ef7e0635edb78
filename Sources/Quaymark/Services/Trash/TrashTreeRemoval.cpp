#include "Services/Trash/TrashTreeRemoval.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

std::optional<QList<QByteArray>> trashFolderEntries(int folder)
{
    const int listing = ::dup(folder);
    if (listing < 0)
        return std::nullopt;
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        ::close(listing);
        return std::nullopt;
    }
    ::rewinddir(directory);
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(directory);
    return names;
}

bool TrashTreeRemoval::fail(int error)
{
    if (m_firstError == 0)
        m_firstError = error;
    return false;
}

bool TrashTreeRemoval::removed()
{
    if (m_renewal)
        m_deadline = m_clock.monotonic() + *m_renewal;
    return true;
}

bool TrashTreeRemoval::remove(int parent, const QByteArray& name)
{
    if (expired())
        return fail(ETIMEDOUT);
    struct stat status {};
    if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || fail(errno);
    if (!S_ISDIR(status.st_mode))
        return (::unlinkat(parent, name.constData(), 0) == 0 && removed()) || errno == ENOENT || fail(errno);
    // A folder on another file system is a mount point: what is mounted there is not the Trash's.
    if (status.st_dev != m_device)
        return fail(EXDEV);
    const platform::OwnedDescriptor folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return fail(errno);
    // A folder of the user's that was trashed read-only may still be emptied.
    if (status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) == 0)
        ::fchmod(folder.get(), (status.st_mode & 07777) | S_IRWXU);
    const auto children = trashFolderEntries(folder.get());
    if (!children)
        return fail(errno != 0 ? errno : EIO);
    for (const QByteArray& child : *children) {
        if (!remove(folder.get(), child))
            return false;
    }
    return (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 && removed()) || errno == ENOENT || fail(errno);
}

} // namespace quaymark
