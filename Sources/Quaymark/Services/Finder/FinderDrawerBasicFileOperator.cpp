#include "Services/Finder/FinderDrawerBasicFileOperator.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark {

namespace basic_file_operator_detail {

QByteArray operatorEncoded(const QString& path) { return QFile::encodeName(path); }

QString operatorPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

QUrl operatorFolderURL(const QString& path) { return QUrl::fromLocalFile(QDir::cleanPath(path)); }

bool operatorPermissionError(int code) { return code == EACCES || code == EPERM; }

// Removes a tree without following links; errors are ignored (it is cleanup).
void operatorRemoveTree(const QString& path)
{
    const QByteArray name = operatorEncoded(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* directory = ::opendir(name.constData())) {
            QStringList children;
            while (const dirent* entry = ::readdir(directory)) {
                const QString child = QFile::decodeName(entry->d_name);
                if (child != QLatin1String(".") && child != QLatin1String(".."))
                    children.append(child);
            }
            ::closedir(directory);
            for (const QString& child : children)
                operatorRemoveTree(path + QLatin1Char('/') + child);
        }
        ::rmdir(name.constData());
    } else {
        ::unlink(name.constData());
    }
}

int operatorCopyFileContents(const QString& source, const QString& destination, mode_t mode, QStringList& created)
{
    const int in = ::open(operatorEncoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = ::open(operatorEncoded(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return code;
    }
    created.append(destination);
    int code = 0;
    char buffer[64 * 1024];
    while (code == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            code = errno;
            break;
        }
        if (got == 0)
            break;
        ssize_t written = 0;
        while (written < got) {
            const ssize_t step = ::write(out, buffer + written, size_t(got - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0) {
                code = errno;
                break;
            }
            written += step;
        }
    }
    if (code == 0 && ::fchmod(out, mode & 07777) != 0)
        code = errno;
    ::close(out);
    ::close(in);
    return code;
}

// Copies one item to a destination that must not exist; what it made is listed in `created`.
int operatorCopyItem(const QString& source, const QString& destination, int depth, QStringList& created)
{
    if (depth > FinderDrawerBasicFileOperator::maximumCopyDepth)
        return ELOOP;
    struct stat info {};
    if (::lstat(operatorEncoded(source).constData(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(operatorEncoded(source).constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errno;
        target.truncate(length);
        if (::symlink(target.constData(), operatorEncoded(destination).constData()) != 0)
            return errno;
        created.append(destination);
        return 0;
    }
    if (S_ISREG(info.st_mode))
        return operatorCopyFileContents(source, destination, info.st_mode, created);
    if (!S_ISDIR(info.st_mode))
        return ENOTSUP;
    DIR* directory = ::opendir(operatorEncoded(source).constData());
    if (!directory)
        return errno;
    if (::mkdir(operatorEncoded(destination).constData(), 0700) != 0) {
        const int code = errno;
        ::closedir(directory);
        return code;
    }
    created.append(destination);
    QStringList children;
    while (const dirent* entry = ::readdir(directory)) {
        const QString child = QFile::decodeName(entry->d_name);
        if (child != QLatin1String(".") && child != QLatin1String(".."))
            children.append(child);
    }
    ::closedir(directory);
    for (const QString& child : children) {
        if (const int code = operatorCopyItem(source + QLatin1Char('/') + child, destination + QLatin1Char('/') + child, depth + 1, created))
            return code;
    }
    return ::chmod(operatorEncoded(destination).constData(), info.st_mode & 07777) == 0 ? 0 : errno;
}

// Removes what a failed copy made, the deepest first; only those items, nothing else.
void operatorRemoveCreated(const QStringList& created)
{
    for (auto it = created.crbegin(); it != created.crend(); ++it) {
        struct stat info {};
        const QByteArray name = operatorEncoded(*it);
        if (::lstat(name.constData(), &info) == 0)
            (void)(S_ISDIR(info.st_mode) ? ::rmdir(name.constData()) : ::unlink(name.constData()));
    }
}

enum class OperatorPlacement { copy, move };

// Places the item under the first free name in the folder: the errno, or 0 with the destination.
int operatorPlace(const QString& source, const QString& folder, OperatorPlacement placement, QString& destination,
          const std::function<void(const QString&)>& beforePlacing)
{
    const QString name = QFileInfo(source).fileName();
    for (int attempt = 1; attempt <= FinderDrawerBasicFileOperator::highestNumberedName + 1; ++attempt) {
        const QString candidate = attempt <= FinderDrawerBasicFileOperator::highestNumberedName
            ? FinderDrawerBasicFileOperator::numberedName(name, attempt)
            : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('-') + name;
        const QString target = QDir(folder).filePath(candidate);
        if (beforePlacing)
            beforePlacing(target);
        int code = 0;
        if (placement == OperatorPlacement::move) {
            if (::renameat2(AT_FDCWD, operatorEncoded(source).constData(), AT_FDCWD, operatorEncoded(target).constData(), RENAME_NOREPLACE) != 0)
                code = errno;
            if (code == EXDEV) {
                QStringList created;
                code = operatorCopyItem(source, target, 0, created);
                if (code == 0)
                    operatorRemoveTree(source);
                else
                    operatorRemoveCreated(created);
            }
        } else {
            QStringList created;
            code = operatorCopyItem(source, target, 0, created);
            if (code != 0)
                operatorRemoveCreated(created);
            // Only a clash at the top (nothing made) means the name was taken.
            if (code == EEXIST && !created.isEmpty())
                code = EIO;
        }
        if (code == 0) {
            destination = target;
            return 0;
        }
        if (code != EEXIST || attempt > FinderDrawerBasicFileOperator::highestNumberedName)
            return code;
    }
    return EEXIST;
}

} // namespace basic_file_operator_detail

using namespace basic_file_operator_detail;

QString FinderDrawerBasicFileOperator::numberedName(const QString& name, int attempt)
{
    if (attempt <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return name + QLatin1Char(' ') + QString::number(attempt);
    return name.left(dot) + QLatin1Char(' ') + QString::number(attempt) + name.mid(dot);
}

QString FinderDrawerBasicFileOperator::newFolderBaseName()
{
    return QuaymarkL10n::string(QStringLiteral("finder.newFolderWithSelection.name"), QStringLiteral("New Folder With Items"));
}

FinderDrawerFileActionResult FinderDrawerBasicFileOperator::perform(const QList<QUrl>& urls, const QUrl& targetFolder,
                                                                     Operation operation)
{
    FinderDrawerFileActionResult result;
    const QString folder = operatorPath(targetFolder);
    for (const QUrl& url : urls) {
        const QString source = operatorPath(url);
        const QString parent = QFileInfo(source).path();
        if (source == QLatin1String("/") || source.isEmpty()) {
            result.didFail = true;
            continue;
        }
        if (operation == Operation::move && parent == folder)
            continue;
        QString destination;
        const int code = operatorPlace(source, folder, operation == Operation::move ? OperatorPlacement::move : OperatorPlacement::copy, destination, beforePlacing);
        const auto kind = operation == Operation::move ? FinderDrawerFileActionChange::Kind::move : FinderDrawerFileActionChange::Kind::copy;
        if (code != 0) {
            result.didFail = true;
            result.encounteredPOSIXPermissionError = result.encounteredPOSIXPermissionError || operatorPermissionError(code);
            result.failedChanges.append({kind, QUrl::fromLocalFile(source), {}});
            continue;
        }
        if (operation == Operation::move)
            result.addChangedFolder(operatorFolderURL(parent));
        result.addChangedFolder(operatorFolderURL(folder));
        result.changes.append({kind, QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination)});
    }
    return result;
}

FinderDrawerFileActionResult FinderDrawerBasicFileOperator::createFolderWithSelectedItems(const QList<QUrl>& urls, const QUrl& folderURLGiven)
{
    FinderDrawerFileActionResult result;
    const QString base = operatorPath(folderURLGiven);
    if (base.isEmpty() || base == QLatin1String("/")) {
        result.didFail = true;
        return result;
    }
    const QString name = newFolderBaseName();
    QString created;
    for (int attempt = 1; attempt <= highestNumberedName + 1 && created.isEmpty(); ++attempt) {
        const QString candidate = attempt <= highestNumberedName
            ? (attempt == 1 ? name : name + QLatin1Char(' ') + QString::number(attempt))
            : name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const QString path = QDir(base).filePath(candidate);
        if (beforePlacing)
            beforePlacing(path);
        if (::mkdir(operatorEncoded(path).constData(), 0777) == 0) {
            created = path;
        } else if (errno != EEXIST) {
            result.didFail = true;
            result.encounteredPOSIXPermissionError = operatorPermissionError(errno);
            return result;
        }
    }
    if (created.isEmpty()) {
        result.didFail = true;
        return result;
    }
    result.addChangedFolder(operatorFolderURL(base));
    result.changes.append({FinderDrawerFileActionChange::Kind::createDirectory, {}, QUrl::fromLocalFile(created)});
    for (const QUrl& url : urls) {
        const QString source = operatorPath(url);
        if (source == created || created.startsWith(source + QLatin1Char('/')) || source == QLatin1String("/")) {
            result.didFail = true;
            continue;
        }
        QString destination;
        const int code = operatorPlace(source, created, OperatorPlacement::move, destination, {});
        if (code != 0) {
            result.didFail = true;
            result.encounteredPOSIXPermissionError = result.encounteredPOSIXPermissionError || operatorPermissionError(code);
            result.failedChanges.append({FinderDrawerFileActionChange::Kind::move, QUrl::fromLocalFile(source), {}});
            continue;
        }
        result.addChangedFolder(operatorFolderURL(QFileInfo(source).path()));
        result.addChangedFolder(operatorFolderURL(created));
        result.changes.append({FinderDrawerFileActionChange::Kind::move, QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination)});
    }
    return result;
}

} // namespace quaymark
