#include "Services/TabPreviews/BrowserTabPreviewCacheFiles.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Foundation/NativePath.hpp"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::tab_preview_cache {

namespace {

const QString tabPreviewCacheTemporaryPrefix = QStringLiteral("tabpreview");

} // namespace

QString tabPreviewCacheNewFileName(const QString& base, const QString& extension)
{
    return base + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + extension;
}

bool tabPreviewCacheIsOwnFileName(const QString& name, const QString& base, const QString& extension)
{
    // 8-4-4-4-12 upper-case hexadecimal digits.
    constexpr qsizetype uuidLength = 36;
    if (base.isEmpty() || name.size() != base.size() + 1 + uuidLength + extension.size() || !name.startsWith(base) ||
        name.at(base.size()) != QLatin1Char('-') || !name.endsWith(extension))
        return false;
    const QStringView uuid = QStringView(name).mid(base.size() + 1, uuidLength);
    for (qsizetype i = 0; i < uuidLength; ++i) {
        const char16_t c = uuid[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

void tabPreviewCacheDelete(const QString& path)
{
    QFile::remove(path);
}

qint64 tabPreviewCacheFileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

std::optional<QByteArray> tabPreviewCacheRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool tabPreviewCacheWrite(const QString& path, const QByteArray& bytes)
{
    return QuaymarkAtomicFile::write(path, bytes, tabPreviewCacheTemporaryPrefix).has_value();
}

QString tabPreviewCacheTrimmed(const QString& text)
{
    return text.trimmed();
}

std::optional<TabPreviewCacheListing> tabPreviewCacheList(const QString& path)
{
    const QByteArray encoded = NativePath::toNative(path);
    DIR* directory = ::opendir(encoded.constData());
    if (!directory)
        return std::nullopt;
    TabPreviewCacheListing listing;
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString temporary = QLatin1Char('.') + tabPreviewCacheTemporaryPrefix + QLatin1Char('-');
    while (const dirent* entry = ::readdir(directory)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isFile = entry->d_type == DT_REG;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Links count as what they point to, as a folder listing counts them.
            struct stat target {};
            if (::fstatat(::dirfd(directory), name, &target, 0) == 0) {
                isFile = S_ISREG(target.st_mode);
                isFolder = S_ISDIR(target.st_mode);
            }
        }
        if (!isFile && !isFolder)
            continue;
        const QString decoded = NativePath::fromNative(name);
        if (isFolder) {
            if (name[0] != '.')
                listing.folders.append(decoded);
        } else if (name[0] != '.') {
            listing.names.append(decoded);
        } else if (decoded.startsWith(temporary) && decoded.endsWith(QStringLiteral(".tmp"))) {
            const QFileInfo info(path + QLatin1Char('/') + decoded);
            if (info.lastModified() < staleBefore)
                QFile::remove(info.filePath());
        }
    }
    ::closedir(directory);
    listing.folders.sort();
    return listing;
}

QStringList tabPreviewCacheRecordNames(const TabPreviewCacheListing& listing)
{
    QStringList records;
    for (const QString& name : listing.names) {
        if (name.endsWith(QStringLiteral(".json")))
            records.append(name);
    }
    records.sort();
    return records;
}

qint64 tabPreviewCacheTreeSize(const QString& path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

std::optional<QByteArray> tabPreviewCacheReadSmallAt(int directory, const char* name)
{
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        if (bytes.isEmpty())
            bytes = QByteArray(buffer, got);
        else
            bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

std::optional<QByteArray> tabPreviewCacheReadSmall(const QString& path)
{
    return tabPreviewCacheReadSmallAt(AT_FDCWD, NativePath::toNative(path).constData());
}

} // namespace quaymark::tab_preview_cache
