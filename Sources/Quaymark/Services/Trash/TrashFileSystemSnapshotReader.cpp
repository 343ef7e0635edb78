#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace quaymark::TrashFileSystemSnapshotReader {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// The entries of an open folder other than "." and ".."; none when it cannot be listed. The
// folder stays open for the caller.
std::optional<QList<QByteArray>> entries(int folder)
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
    while (const dirent* entry = ::readdir(directory.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    return names;
}

class SizeWalk {
public:
    SizeWalk(const Clock& clock, Duration deadline) : m_clock(clock), m_deadline(deadline) {}

    bool expired() const { return m_clock.monotonic() >= m_deadline; }

    // Adds the size of the item (everything below it, for a real folder); false when any part
    // could not be read, the deadline passed or the sum overflowed.
    bool add(int parent, const QByteArray& name, qint64& bytes)
    {
        if (expired())
            return false;
        struct stat status {};
        if (::fstatat(parent, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISDIR(status.st_mode))
            return addBytes(status, bytes);
        const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        const auto children = entries(fd);
        bool complete = children.has_value();
        for (const QByteArray& child : children.value_or(QList<QByteArray>{})) {
            if (!add(fd, child, bytes)) {
                complete = false;
                break;
            }
        }
        ::close(fd);
        return complete;
    }

private:
    static bool addBytes(const struct stat& status, qint64& bytes)
    {
        // Folders add nothing themselves; files, links and the rest their logical size.
        return !__builtin_add_overflow(bytes, qint64(status.st_size), &bytes);
    }

    const Clock& m_clock;
    Duration m_deadline;
};

} // namespace

std::optional<TrashInfo> info(const QStringList& folders, Duration timeout, const Clock& clock)
{
    if (folders.isEmpty() || timeout.count() <= 0)
        return std::nullopt;
    SizeWalk walk(clock, clock.monotonic() + timeout);
    TrashInfo summary;
    qint64 bytes = 0;
    for (const QString& folder : folders) {
        if (walk.expired())
            return std::nullopt;
        // The Trash folder itself may be a link; nothing below it is followed.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        const auto names = entries(fd);
        bool complete = names.has_value();
        for (const QByteArray& name : names.value_or(QList<QByteArray>{})) {
            if (ignoredTopLevelNames.contains(QFile::decodeName(name)))
                continue;
            ++summary.itemCount;
            if (!walk.add(fd, name, bytes)) {
                complete = false;
                break;
            }
        }
        ::close(fd);
        if (!complete)
            return std::nullopt;
    }
    summary.totalBytes = bytes;
    return summary;
}

} // namespace quaymark::TrashFileSystemSnapshotReader
