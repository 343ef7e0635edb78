#include "Freedesktop/FreedesktopTrash.hpp"

#include "Freedesktop/FreedesktopTrashInfo.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {

namespace {

bool deviceOf(const QString& path, dev_t& device)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    device = info.st_dev;
    return true;
}

// The topmost folder above `folder` on the same device: the volume's mount point.
QString topDirectoryOf(const QString& folder, dev_t device)
{
    QString current = QDir::cleanPath(folder);
    while (current != QLatin1String("/")) {
        const QString parent = QFileInfo(current).path();
        dev_t parentDevice = 0;
        if (!deviceOf(parent, parentDevice) || parentDevice != device)
            return current;
        current = parent;
    }
    return current;
}

// A folder of ours: made 0700 when missing, else it must be a real folder owned by the user.
bool ensurePrivateFolder(const QString& path, uid_t uid)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
}

QString candidateName(const QString& name, int attempt)
{
    if (attempt <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + QLatin1Char('.') + QString::number(attempt);
    return name.left(dot) + QLatin1Char('.') + QString::number(attempt) + name.mid(dot);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

} // namespace

FreedesktopTrash::Locations FreedesktopTrash::Locations::fromEnvironment()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return Locations{QDir(dataHome).filePath(QStringLiteral("Trash")), ::getuid()};
}

FreedesktopTrash::FreedesktopTrash(Locations locations, std::function<QDateTime()> now)
    : m_locations(std::move(locations))
    , m_now(std::move(now))
{
}

std::optional<FreedesktopTrash::Target> FreedesktopTrash::targetFor(const QString& path) const
{
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    dev_t itemDevice = 0;
    if (!deviceOf(parent, itemDevice))
        return std::nullopt;
    // The Trash folder itself is made private by recycleOne; only its parent is made here.
    const QString dataHome = QFileInfo(QDir::cleanPath(m_locations.homeTrash)).path();
    QDir().mkpath(dataHome);
    dev_t homeDevice = 0;
    if (deviceOf(dataHome, homeDevice) && homeDevice == itemDevice)
        return Target{m_locations.homeTrash, {}};
    const QString top = topDirectoryOf(parent, itemDevice);
    return Target{QDir(top).filePath(QStringLiteral(".Trash-%1").arg(m_locations.uid)), top};
}

std::optional<QString> FreedesktopTrash::recycleOne(const QString& givenPath, QString& trashedPath, int& errorCode)
{
    const QString path = QDir::cleanPath(givenPath);
    const QString name = QFileInfo(path).fileName();
    if (!QDir::isAbsolutePath(path) || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        errorCode = EINVAL;
        return QStringLiteral("Not a file that can be trashed: %1").arg(givenPath);
    }
    struct stat itemInfo {};
    if (::lstat(QFile::encodeName(path).constData(), &itemInfo) != 0) {
        errorCode = errno;
        return QStringLiteral("%1: %2").arg(givenPath, QString::fromLocal8Bit(std::strerror(errorCode)));
    }
    const auto target = targetFor(path);
    const QString files = target ? QDir(target->trash).filePath(QStringLiteral("files")) : QString();
    const QString info = target ? QDir(target->trash).filePath(QStringLiteral("info")) : QString();
    if (!target || !ensurePrivateFolder(target->trash, m_locations.uid) || !ensurePrivateFolder(files, m_locations.uid)
        || !ensurePrivateFolder(info, m_locations.uid)) {
        errorCode = errno != 0 ? errno : EACCES;
        return QStringLiteral("No usable Trash for %1").arg(givenPath);
    }
    const QString recorded = target->topDirectory.isEmpty() ? path : QDir(target->topDirectory).relativeFilePath(path);
    const QByteArray text = FreedesktopTrashInfo{recorded, m_now()}.format();
    const QByteArray source = QFile::encodeName(path);
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        const QString candidate = candidateName(name, attempt);
        const QByteArray infoPath = QFile::encodeName(QDir(info).filePath(candidate + QStringLiteral(".trashinfo")));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            errorCode = errno;
            return QStringLiteral("Writing trash information for %1: %2").arg(givenPath, QString::fromLocal8Bit(std::strerror(errorCode)));
        }
        const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.constData());
            errorCode = writeError;
            return QStringLiteral("Writing trash information for %1: %2").arg(givenPath, QString::fromLocal8Bit(std::strerror(errorCode)));
        }
        const QString destination = QDir(files).filePath(candidate);
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(destination).constData(), RENAME_NOREPLACE) == 0) {
            trashedPath = destination;
            return std::nullopt;
        }
        const int renameError = errno;
        ::unlink(infoPath.constData());
        if (renameError == EEXIST)
            continue;
        errorCode = renameError;
        return QStringLiteral("%1: %2").arg(givenPath, QString::fromLocal8Bit(std::strerror(errorCode)));
    }
    errorCode = EEXIST;
    return QStringLiteral("No free name in the Trash for %1").arg(givenPath);
}

RecycleOutcome FreedesktopTrash::recycle(const QStringList& paths)
{
    RecycleOutcome outcome;
    for (const QString& path : paths) {
        QString trashed;
        int code = 0;
        errno = 0;
        if (const auto error = recycleOne(path, trashed, code)) {
            if (!outcome.error) {
                outcome.error = *error;
                outcome.permissionDenied = code == EACCES || code == EPERM;
            }
            continue;
        }
        outcome.trashed.append({path, trashed});
    }
    return outcome;
}

} // namespace quaymark::platform
