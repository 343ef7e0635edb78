#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Foundation/NativePath.hpp"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace {

FileOperationError systemError(const QString& operation, const QString& path, int code)
{
    return FileOperationError{operation, path, code, QString::fromLocal8Bit(std::strerror(code))};
}

// Closes a descriptor once, on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

} // namespace

QString FileOperationError::description() const
{
    return QStringLiteral("%1 %2: %3").arg(operation, QFileInfo(path).fileName(), reason);
}

std::expected<void, FileOperationError> QuaymarkAtomicFile::createFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return {};
    if (!QDir().mkpath(folder))
        return std::unexpected(FileOperationError{QStringLiteral("Creating folder"), folder, EIO,
                                                  QStringLiteral("the folder could not be created")});
    return {};
}

namespace {

QString temporaryPath(const QString& folder, const QString& temporaryPrefix)
{
    return QDir(folder).filePath(
        QStringLiteral(".%1-%2.tmp").arg(temporaryPrefix, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
}

// A temporary file's name, removed on every path out unless it was put in place.
class TemporaryFile {
public:
    explicit TemporaryFile(QByteArray name) : m_name(std::move(name)) {}
    TemporaryFile(TemporaryFile&& other) noexcept : m_name(std::exchange(other.m_name, {})) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile()
    {
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    const char* name() const { return m_name.constData(); }
    // Renames it to `target` (with `replace` false only while nothing is there); it is no longer removed then.
    bool putInPlace(const QByteArray& target, bool replace = true)
    {
        const int renamed = replace ? ::rename(m_name.constData(), target.constData())
                                    : ::renameat2(AT_FDCWD, m_name.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (renamed != 0)
            return false;
        m_name.clear();
        return true;
    }
    // Not created after all: nothing to remove.
    void forget() { m_name.clear(); }

private:
    QByteArray m_name;
};

// Makes the renames in the folder durable. A folder that cannot be synced does not undo them.
void syncFolder(const QString& folder)
{
    Descriptor folderFd(::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

// A new temporary file in `folder`, filled through `fill` and synced. Errors name `path`, the file
// it is made for.
template <class Fill>
std::expected<TemporaryFile, FileOperationError> filledTemporary(const QString& path, const QString& folder,
                                                                 const QString& temporaryPrefix, Fill fill)
{
    TemporaryFile temporary(NativePath::toNative(temporaryPath(folder, temporaryPrefix)));
    Descriptor fd(::open(temporary.name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        const int code = errno;
        temporary.forget();
        return std::unexpected(systemError(QStringLiteral("Creating temporary file for"), path, code));
    }
    if (const int code = fill(fd.get()); code != 0)
        return std::unexpected(systemError(QStringLiteral("Writing"), path, code));
    if (::fsync(fd.get()) != 0)
        return std::unexpected(systemError(QStringLiteral("Syncing"), path, errno));
    if (::close(fd.release()) != 0)
        return std::unexpected(systemError(QStringLiteral("Closing"), path, errno));
    return temporary;
}

int copyAll(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (!writeAll(out, buffer, got))
            return errno;
    }
}

// A temporary file in the folder of `target` holding what `source` holds now, synced: a second
// name of a regular file of one name, else a copy.
std::expected<TemporaryFile, FileOperationError> keptTemporary(const QString& source, const QString& target,
                                                               const QString& temporaryPrefix)
{
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray sourceName = NativePath::toNative(source);
    struct stat info {};
    if (::lstat(sourceName.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
        TemporaryFile linked(NativePath::toNative(temporaryPath(folder, temporaryPrefix)));
        if (::link(sourceName.constData(), linked.name()) == 0) {
            // Its bytes are on the disk before a name says they are kept (nothing to do when they
            // are); the link count and times that the new name changed need not be.
            Descriptor kept(::open(linked.name(), O_RDONLY | O_CLOEXEC));
            if (kept.get() < 0 || ::fdatasync(kept.get()) != 0)
                return std::unexpected(systemError(QStringLiteral("Replacing"), target, errno));
            return linked;
        }
        // A file system without hard links (or another one) gets the copy.
        linked.forget();
    }
    Descriptor in(::open(sourceName.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return std::unexpected(systemError(QStringLiteral("Reading"), source, errno));
    return filledTemporary(target, folder, temporaryPrefix, [&](int out) { return copyAll(in.get(), out); });
}

// Fills a new temporary file through `fill`, syncs it and renames it over `path` (or, without
// `replace`, to `path` only while nothing is there).
template <class Fill>
std::expected<void, FileOperationError> commit(const QString& path, const QString& temporaryPrefix, Fill fill,
                                               bool replace = true)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (auto created = QuaymarkAtomicFile::createFolder(folder); !created)
        return created;
    auto temporary = filledTemporary(path, folder, temporaryPrefix, fill);
    if (!temporary)
        return std::unexpected(temporary.error());
    if (!temporary->putInPlace(NativePath::toNative(target.absoluteFilePath()), replace))
        return std::unexpected(systemError(replace ? QStringLiteral("Replacing") : QStringLiteral("Creating"), path, errno));
    syncFolder(folder);
    return {};
}

} // namespace

std::expected<void, FileOperationError> QuaymarkAtomicFile::write(const QString& path, const QByteArray& bytes,
                                                                  const QString& temporaryPrefix)
{
    return commit(path, temporaryPrefix,
                  [&](int fd) { return writeAll(fd, bytes.constData(), bytes.size()) ? 0 : errno; });
}

std::expected<void, FileOperationError> QuaymarkAtomicFile::copy(const QString& source, const QString& target,
                                                                 const QString& temporaryPrefix, bool replace)
{
    Descriptor in(::open(NativePath::toNative(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return std::unexpected(systemError(QStringLiteral("Reading"), source, errno));
    return commit(target, temporaryPrefix, [&](int out) { return copyAll(in.get(), out); }, replace);
}

std::expected<void, FileOperationError> QuaymarkAtomicFile::writeKeepingPrevious(const QString& path, const QByteArray& bytes,
                                                                                 const QString& previous,
                                                                                 const QString& temporaryPrefix)
{
    const QFileInfo target(path);
    const QFileInfo kept(previous);
    const QString folder = target.absolutePath();
    if (auto created = createFolder(folder); !created)
        return created;
    auto keptTemporaryFile = keptTemporary(path, previous, temporaryPrefix);
    if (!keptTemporaryFile)
        return std::unexpected(keptTemporaryFile.error());
    auto written = filledTemporary(path, folder, temporaryPrefix,
                                   [&](int fd) { return writeAll(fd, bytes.constData(), bytes.size()) ? 0 : errno; });
    if (!written)
        return std::unexpected(written.error());
    // The previous file is kept before the new one replaces it; one sync of the folder then makes
    // both names durable.
    if (!keptTemporaryFile->putInPlace(NativePath::toNative(kept.absoluteFilePath())))
        return std::unexpected(systemError(QStringLiteral("Replacing"), previous, errno));
    if (!written->putInPlace(NativePath::toNative(target.absoluteFilePath())))
        return std::unexpected(systemError(QStringLiteral("Replacing"), path, errno));
    syncFolder(folder);
    if (kept.absolutePath() != folder)
        syncFolder(kept.absolutePath());
    return {};
}

std::expected<qint64, FileOperationError> QuaymarkAtomicFile::size(const QString& path)
{
    struct stat info {};
    if (::stat(NativePath::toNative(path).constData(), &info) != 0)
        return std::unexpected(systemError(QStringLiteral("Reading the size of"), path, errno));
    return static_cast<qint64>(info.st_size);
}

std::expected<QByteArray, FileOperationError> QuaymarkAtomicFile::read(const QString& path, qint64 maximumBytes)
{
    Descriptor fd(::open(NativePath::toNative(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::unexpected(systemError(QStringLiteral("Reading"), path, errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(systemError(QStringLiteral("Reading"), path, errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(systemError(QStringLiteral("Reading"), path, EISDIR));
    if (info.st_size > maximumBytes)
        return std::unexpected(systemError(QStringLiteral("Reading"), path, EFBIG));

    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(systemError(QStringLiteral("Reading"), path, errno));
        }
        if (got == 0)
            break;
        // The file may have grown since fstat; keep the limit.
        if (bytes.size() + got > maximumBytes)
            return std::unexpected(systemError(QStringLiteral("Reading"), path, EFBIG));
        bytes.append(buffer, got);
    }
    return bytes;
}

int QuaymarkAtomicFile::removeStaleTemporaries(const QString& folder, const QString& temporaryPrefix,
                                               std::chrono::seconds minimumAge)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".%1-*.tmp").arg(temporaryPrefix)},
                                            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-minimumAge.count());
    int removed = 0;
    for (const QString& name : names) {
        const QFileInfo info(dir.filePath(name));
        if (info.lastModified().toUTC() <= cutoff && QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace quaymark
