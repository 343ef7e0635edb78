#include "Freedesktop/FreedesktopTrash.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quaymark::platform::FreedesktopTrash {

namespace {

std::optional<dev_t> deviceOf(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

// The top folder of the file system holding the path: the last ancestor on the same device.
QString topDirectory(const QString& path, dev_t device)
{
    QString top = QFileInfo(path).absolutePath();
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        if (parent == top)
            return top;
        const auto parentDevice = deviceOf(QFile::encodeName(parent));
        if (!parentDevice || *parentDevice != device)
            return top;
        top = parent;
    }
}

bool ensureDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0)
        return true;
    struct stat info {};
    return errno == EEXIST && ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

QByteArray infoText(const QString& originalPath, const QDateTime& deletionDate)
{
    return QByteArray("[Trash Info]\nPath=") + QUrl::toPercentEncoding(originalPath, "/")
        + "\nDeletionDate=" + deletionDate.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

std::expected<QString, int> moveToTrash(const QString& path, const QString& homeTrash, const QDateTime& deletionDate)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto itemDevice = deviceOf(QFile::encodeName(absolute));
    if (!itemDevice)
        return std::unexpected(errno);

    QString trash = homeTrash;
    QString recordedPath = absolute;
    if (!QDir().mkpath(homeTrash))
        return std::unexpected(EACCES);
    const auto homeDevice = deviceOf(QFile::encodeName(homeTrash));
    if (!homeDevice || *homeDevice != *itemDevice) {
        const QString top = topDirectory(absolute, *itemDevice);
        trash = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
        if (!ensureDirectory(trash))
            return std::unexpected(EACCES);
        recordedPath = QDir(top).relativeFilePath(absolute);
    }
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    if (!ensureDirectory(files) || !ensureDirectory(info))
        return std::unexpected(EACCES);

    const QString name = QFileInfo(absolute).fileName();
    const QByteArray text = infoText(recordedPath, deletionDate);
    for (int attempt = 1; attempt <= kMaximumNameAttempts; ++attempt) {
        const QString candidate = attempt == 1 ? name : name + QLatin1Char('.') + QString::number(attempt);
        const QByteArray infoPath = QFile::encodeName(info + QLatin1Char('/') + candidate + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(errno);
        }
        const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.constData());
            return std::unexpected(EIO);
        }
        const QString target = files + QLatin1Char('/') + candidate;
        const QByteArray targetPath = QFile::encodeName(target);
        if (::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(absolute).constData(), AT_FDCWD,
                      targetPath.constData(), RENAME_NOREPLACE)
            == 0)
            return target;
        const int error = errno;
        ::unlink(infoPath.constData());
        if (error != EEXIST)
            return std::unexpected(error);
    }
    return std::unexpected(EEXIST);
}

} // namespace quaymark::platform::FreedesktopTrash
