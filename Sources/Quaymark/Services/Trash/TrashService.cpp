#include "Services/Trash/TrashService.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Freedesktop/FreedesktopTrash.hpp"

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

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The entry names of an open folder other than "." and ".."; none when it cannot be listed.
std::optional<QList<QByteArray>> entries(int folder)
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

class Deletion {
public:
    Deletion(const Clock& clock, Duration deadline, dev_t device) : m_clock(clock), m_deadline(deadline), m_device(device) {}

    bool expired() const { return m_clock.monotonic() >= m_deadline; }

    // Deletes the entry `name` of the open folder, everything below it first. The entry is
    // examined without following it: a link is removed, never its target.
    bool remove(int parent, const QByteArray& name)
    {
        if (expired())
            return false;
        struct stat status {};
        if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (!S_ISDIR(status.st_mode))
            return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
        // A folder on another file system is a mount point: what is mounted there is not the Trash's.
        if (status.st_dev != m_device)
            return false;
        const Descriptor folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isValid())
            return false;
        // A folder of the user's that was trashed read-only may still be emptied.
        if (status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) == 0)
            ::fchmod(folder.get(), (status.st_mode & 07777) | S_IRWXU);
        const auto children = entries(folder.get());
        if (!children)
            return false;
        for (const QByteArray& child : *children) {
            if (!remove(folder.get(), child))
                return false;
        }
        return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    }

private:
    const Clock& m_clock;
    Duration m_deadline;
    dev_t m_device;
};

// Empties one Trash: its "files" folder and the info entries of what was deleted, then the info
// entries left without an item.
bool emptyOne(const QString& filesFolder, Deletion& deletion)
{
    const Descriptor files(::open(QFile::encodeName(filesFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!files.isValid())
        return errno == ENOENT;
    const QString infoFolder = QDir(QFileInfo(filesFolder).absolutePath()).filePath(QStringLiteral("info"));
    const Descriptor info(::open(QFile::encodeName(infoFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto names = entries(files.get());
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
    const auto infoNames = entries(info.get());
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
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
            if (errno == ENOENT)
                continue;
            complete = false;
            continue;
        }
        Deletion deletion(clock, deadline, status.st_dev);
        if (deletion.expired())
            return TrashCommandResult::failed;
        if (!emptyOne(folder, deletion))
            complete = false;
    }
    return complete ? TrashCommandResult::succeeded : TrashCommandResult::failed;
}

} // namespace quaymark::TrashService
