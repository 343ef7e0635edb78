#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Foundation/NativePath.hpp"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

    const QString temporary = QDir(folder).filePath(
        QStringLiteral(".%1-%2.tmp").arg(temporaryPrefix, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    const QByteArray temporaryName = NativePath::toNative(temporary);
    const QByteArray targetName = NativePath::toNative(target.absoluteFilePath());

    Descriptor fd(::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return std::unexpected(systemError(QStringLiteral("Creating temporary file for"), path, errno));

    auto fail = [&](const QString& operation, int code) {
        if (fd.get() >= 0)
            ::close(fd.release());
        ::unlink(temporaryName.constData());
        return std::unexpected(systemError(operation, path, code));
    };

    if (const int code = fill(fd.get()); code != 0)
        return fail(QStringLiteral("Writing"), code);
    if (::fsync(fd.get()) != 0)
        return fail(QStringLiteral("Syncing"), errno);
    if (::close(fd.release()) != 0)
        return fail(QStringLiteral("Closing"), errno);
    if (replace ? ::rename(temporaryName.constData(), targetName.constData()) != 0
                : ::renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE) != 0)
        return fail(replace ? QStringLiteral("Replacing") : QStringLiteral("Creating"), errno);
    // Make the rename itself durable. A folder that cannot be synced does not undo the write.
    Descriptor folderFd(::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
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
    return commit(target, temporaryPrefix, [&](int out) {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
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
    }, replace);
}

std::expected<void, FileOperationError> QuaymarkAtomicFile::keepAs(const QString& source, const QString& target,
                                                                   const QString& temporaryPrefix)
{
    const QByteArray sourceName = NativePath::toNative(source);
    struct stat info {};
    if (::lstat(sourceName.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return copy(source, target, temporaryPrefix);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QByteArray temporaryName = NativePath::toNative(QDir(folder).filePath(
        QStringLiteral(".%1-%2.tmp").arg(temporaryPrefix, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())));
    // A file system without hard links (or another one) gets the copy.
    if (::link(sourceName.constData(), temporaryName.constData()) != 0)
        return copy(source, target, temporaryPrefix);
    // Its bytes are on the disk before the name says they are kept (nothing to do when they are).
    Descriptor kept(::open(temporaryName.constData(), O_RDONLY | O_CLOEXEC));
    if (kept.get() < 0 || ::fsync(kept.get()) != 0 || ::rename(temporaryName.constData(), NativePath::toNative(targetInfo.absoluteFilePath()).constData()) != 0) {
        const int code = errno;
        ::unlink(temporaryName.constData());
        return std::unexpected(systemError(QStringLiteral("Replacing"), target, code));
    }
    Descriptor folderFd(::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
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
