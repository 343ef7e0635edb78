#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/NativePath.hpp"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quaymark {

namespace {

constexpr qsizetype kIconCachePrefixDigits = 16;
constexpr qsizetype kIconCacheKeyDigits = 32;

QString iconCacheHex(const QByteArray& text, qsizetype digits)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(digits));
}

struct IconCacheFile {
    QString path;
    QString name;
    qint64 bytes = 0;
    qint64 modified = 0;
};

QList<IconCacheFile> iconCacheFiles(const QString& folder)
{
    QList<IconCacheFile> files;
    QDirIterator iterator(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    while (iterator.hasNext()) {
        iterator.next();
        const QFileInfo info = iterator.fileInfo();
        if (!ApplicationIconDiskCache::isCacheFileName(info.fileName()))
            continue;
        files.append({info.filePath(), info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    return files;
}

} // namespace

ApplicationIconDiskCache::ApplicationIconDiskCache(QString folder)
    : m_folder(std::move(folder))
{
}

QString ApplicationIconDiskCache::folderIn(const QuaymarkFolders& folders)
{
    const QString cache = folders.cache();
    return cache.isEmpty() ? QString() : cache + u'/' + QLatin1String(kFolderName);
}

double ApplicationIconDiskCache::modificationSeconds(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::stat(NativePath::toNative(path).constData(), &status) != 0)
        return 0;
    return double(status.st_mtim.tv_sec) + double(status.st_mtim.tv_nsec) / 1e9;
}

QString ApplicationIconDiskCache::secondsText(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("0");
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString ApplicationIconDiskCache::digestText(const Key& key)
{
    return key.entryPath + u'|' + secondsText(key.entryModified) + u'|' + key.iconPath + u'|' + secondsText(key.iconModified);
}

QString ApplicationIconDiskCache::entryPrefix(const QString& entryPath)
{
    return iconCacheHex(entryPath.toUtf8(), kIconCachePrefixDigits);
}

QString ApplicationIconDiskCache::fileName(const Key& key)
{
    return entryPrefix(key.entryPath) + u'-' + iconCacheHex(digestText(key).toUtf8(), kIconCacheKeyDigits) + QStringLiteral(".png");
}

bool ApplicationIconDiskCache::isCacheFileName(const QString& name)
{
    const qsizetype length = kIconCachePrefixDigits + 1 + kIconCacheKeyDigits + 4;
    if (name.size() != length || !name.endsWith(QStringLiteral(".png")) || name.at(kIconCachePrefixDigits) != u'-')
        return false;
    for (qsizetype index = 0; index < length - 4; ++index) {
        if (index == kIconCachePrefixDigits)
            continue;
        const QChar c = name.at(index);
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

std::optional<QString> ApplicationIconDiskCache::filePath(const Key& key) const
{
    if (m_folder.isEmpty())
        return std::nullopt;
    return m_folder + u'/' + fileName(key);
}

QImage ApplicationIconDiskCache::read(const Key& key) const
{
    const std::optional<QString> path = filePath(key);
    if (!path)
        return {};
    const QFileInfo info(*path);
    if (!info.isFile() || info.isSymLink() || info.size() > kMaximumFileBytes)
        return {};
    QImageReader reader(*path, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaximumPixelSize || size.height() > kMaximumPixelSize)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool ApplicationIconDiskCache::write(const Key& key, const QImage& icon) const
{
    const std::optional<QString> path = filePath(key);
    if (!path || icon.isNull())
        return false;
    QDir().mkpath(m_folder);
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || !icon.save(&file, "png") || !file.commit())
        return false;
    const QString prefix = entryPrefix(key.entryPath);
    const QString written = fileName(key);
    for (const IconCacheFile& other : iconCacheFiles(m_folder)) {
        if (other.name.startsWith(prefix) && other.name != written)
            QFile::remove(other.path);
    }
    return true;
}

ApplicationIconDiskCache::PruneResult ApplicationIconDiskCache::prune(const std::optional<QStringList>& liveEntryPaths) const
{
    PruneResult result;
    if (m_folder.isEmpty())
        return result;
    QSet<QString> live;
    if (liveEntryPaths) {
        for (const QString& path : *liveEntryPaths)
            live.insert(entryPrefix(path));
    }
    QList<IconCacheFile> kept;
    for (IconCacheFile& file : iconCacheFiles(m_folder)) {
        if (liveEntryPaths && !live.contains(file.name.left(kIconCachePrefixDigits))) {
            if (QFile::remove(file.path))
                ++result.removed;
            continue;
        }
        kept.append(std::move(file));
    }
    // Newest first: the oldest go when the bounds are passed.
    std::sort(kept.begin(), kept.end(), [](const IconCacheFile& a, const IconCacheFile& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    for (const IconCacheFile& file : kept) {
        if (result.files < kMaximumFiles && result.bytes + file.bytes <= kMaximumBytes) {
            ++result.files;
            result.bytes += file.bytes;
            continue;
        }
        if (QFile::remove(file.path))
            ++result.removed;
        else {
            ++result.files;
            result.bytes += file.bytes;
        }
    }
    return result;
}

} // namespace quaymark
