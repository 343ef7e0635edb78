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

constexpr qsizetype kIconCachePrefixDigits = ApplicationIconDiskCache::kPrefixDigits;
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

// The names of our files in the folder, from the folder's listing alone.
QStringList iconCacheFileNames(const QString& folder)
{
    QStringList names;
    QDirIterator iterator(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    while (iterator.hasNext()) {
        const QString name = QFileInfo(iterator.next()).fileName();
        if (ApplicationIconDiskCache::isCacheFileName(name))
            names.append(name);
    }
    return names;
}

// Our files with their sizes and times (one lstat each, in UTC: no time-zone look-up a file).
QList<IconCacheFile> iconCacheFiles(const QString& folder)
{
    QList<IconCacheFile> files;
    for (const QString& name : iconCacheFileNames(folder)) {
        const QString path = folder + u'/' + name;
        struct stat status {};
        if (::lstat(NativePath::toNative(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        files.append({path, name, qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000});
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
    return key.iconPath + u'|' + secondsText(key.iconModified);
}

QString ApplicationIconDiskCache::iconPrefix(const QString& iconPath)
{
    return iconCacheHex(iconPath.toUtf8(), kIconCachePrefixDigits);
}

QString ApplicationIconDiskCache::fileName(const Key& key)
{
    return iconPrefix(key.iconPath) + u'-' + iconCacheHex(digestText(key).toUtf8(), kIconCacheKeyDigits) + QStringLiteral(".png");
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
    const QString prefix = iconPrefix(key.iconPath);
    const QString written = fileName(key);
    for (const QString& other : iconCacheFileNames(m_folder)) {
        if (other.startsWith(prefix) && other != written)
            QFile::remove(m_folder + u'/' + other);
    }
    return true;
}

void ApplicationIconDiskCache::removeIcons(const QStringList& iconPaths) const
{
    if (m_folder.isEmpty() || iconPaths.isEmpty())
        return;
    QSet<QString> prefixes;
    for (const QString& path : iconPaths)
        prefixes.insert(iconPrefix(path));
    for (const QString& name : iconCacheFileNames(m_folder))
        if (prefixes.contains(name.left(kIconCachePrefixDigits)))
            QFile::remove(m_folder + u'/' + name);
}

ApplicationIconDiskCache::PruneResult ApplicationIconDiskCache::prune(const std::optional<QStringList>& liveIconPaths) const
{
    PruneResult result;
    if (m_folder.isEmpty())
        return result;
    QSet<QString> live;
    if (liveIconPaths) {
        for (const QString& path : *liveIconPaths)
            live.insert(iconPrefix(path));
    }
    QList<IconCacheFile> kept;
    for (IconCacheFile& file : iconCacheFiles(m_folder)) {
        if (liveIconPaths && !live.contains(file.name.left(kIconCachePrefixDigits))) {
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
