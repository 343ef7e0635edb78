#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Browsers/Favicons/BrowserTabFaviconFileName.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <thread>
#include <vector>

namespace quaymark {

namespace {

constexpr qint64 tabPreviewCacheReferenceEpoch = 978'307'200; // 2001-01-01 00:00:00 UTC in Unix seconds
const QString tabPreviewCacheTemporaryPrefix = QStringLiteral("tabpreview");
const QString tabPreviewCacheFaviconFolder = QStringLiteral("Favicons");

QString tabPreviewCacheNewFileName(const QString& base, const QString& extension)
{
    return base + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + extension;
}

// The only image names the cache writes: <base>-<UPPER-CASE UUID><extension>, nothing before or after.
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

std::optional<QString> tabPreviewCacheOptionalString(const QJsonObject& object, const QString& name, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    return value.toString();
}

QString tabPreviewCacheString(const QJsonObject& object, const QString& name, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        ok = false;
    return value.toString();
}

qint64 tabPreviewCacheInteger(const QJsonObject& object, const QString& name, qint64 low, qint64 high, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble()) {
        ok = false;
        return 0;
    }
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<qint64>(number)) || number < static_cast<double>(low) ||
        number > static_cast<double>(high)) {
        ok = false;
        return 0;
    }
    return static_cast<qint64>(number);
}

bool tabPreviewCacheBool(const QJsonObject& object, const QString& name, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (!value.isBool())
        ok = false;
    return value.toBool();
}

QString tabPreviewCacheTrimmed(const QString& text)
{
    return text.trimmed();
}

struct TabPreviewCacheListing {
    QStringList names;   // visible regular files, in code-unit order
    QStringList folders; // visible sub-folders
};

// Names only, read straight from the directory (the entries' types come with them, so only links
// and entries of unknown type are asked about). Hidden temporaries an interrupted write left
// behind go once they are a minute old; other hidden files are skipped, as are hidden folders.
std::optional<TabPreviewCacheListing> tabPreviewCacheList(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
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
        const QString decoded = QFile::decodeName(name);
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
    listing.names.sort();
    listing.folders.sort();
    return listing;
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

// Whole-file read for the index load, without the buffering layers of QFile.
std::optional<QByteArray> tabPreviewCacheReadSmall(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

} // namespace

BrowserTabPreviewCache::BrowserTabPreviewCache(Now now, QString directory, qint64 diskByteLimit, qint64 memoryByteLimit)
    : m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTimeUtc(); })),
      m_directory(directory.isEmpty() ? defaultDirectory() : std::move(directory)),
      m_diskByteLimit(std::max<qint64>(1, diskByteLimit)), m_memoryByteLimit(std::max<qint64>(1, memoryByteLimit))
{
}

BrowserTabPreviewCache& BrowserTabPreviewCache::shared()
{
    static BrowserTabPreviewCache cache({}, {}, defaultDiskByteLimit, defaultMemoryByteLimit);
    return cache;
}

QString BrowserTabPreviewCache::defaultDirectory()
{
    return QuaymarkFolders::fromEnvironment().tabPreviewsFolder();
}

QString BrowserTabPreviewCache::faviconDirectory() const
{
    return m_directory + QLatin1Char('/') + tabPreviewCacheFaviconFolder;
}

void BrowserTabPreviewCache::setFaviconsChanged(FaviconsChanged handler)
{
    const std::lock_guard lock(m_mutex);
    m_faviconsChanged = std::move(handler);
}

QString BrowserTabPreviewCache::filePath(const QString& name) const
{
    return m_directory + QLatin1Char('/') + name;
}

QString BrowserTabPreviewCache::faviconFilePath(const QString& name) const
{
    return faviconDirectory() + QLatin1Char('/') + name;
}

// MARK: Pure helpers

QString BrowserTabPreviewCache::logicalIdentity(const BrowserTabPreviewKey& key)
{
    const QString browser = key.browserIdentifier ? *key.browserIdentifier : toRaw(key.browserKind);
    const QString window = key.browserWindowID ? *key.browserWindowID : QString::number(key.windowID);
    QString tab = key.tabID;
    if (key.browserKind == BrowserTabPreviewBrowserKind::accessibility) {
        // At most three splits: the fourth piece keeps any further colons.
        QStringList parts;
        QString rest = key.tabID;
        for (int split = 0; split < 3; ++split) {
            const qsizetype colon = rest.indexOf(QLatin1Char(':'));
            if (colon < 0)
                break;
            parts.append(rest.left(colon));
            rest = rest.mid(colon + 1);
        }
        parts.append(rest);
        parts.removeAll(QString());
        if (parts.size() >= 3)
            tab = parts.at(2);
    }
    return QStringList{browser, QString::number(key.ownerPID), window, tab}.join(QLatin1Char('|'));
}

QString BrowserTabPreviewCache::cacheKey(const BrowserTabPreviewKey& key)
{
    const QString browser = key.browserIdentifier ? *key.browserIdentifier : toRaw(key.browserKind);
    return QStringList{browser, QString::number(key.ownerPID), QString::number(key.windowID), key.tabID,
                       key.navigationFingerprint}
        .join(QLatin1Char('|'));
}

QString BrowserTabPreviewCache::diskBaseName(const QString& identity)
{
    return QString::fromLatin1(
        identity.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString BrowserTabPreviewCache::faviconIdentity(const BrowserTabFaviconKey& key)
{
    return key.browserIdentifier + QLatin1Char('|') +
           (key.isPrivate ? QStringLiteral("private") : QStringLiteral("regular")) + QLatin1Char('|') +
           key.normalizedURL;
}

std::optional<QString> BrowserTabPreviewCache::faviconOrigin(const QString& normalizedURL)
{
    const QUrl url(normalizedURL);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    QString origin = scheme + QStringLiteral("://") + url.host().toLower();
    if (url.port() >= 0)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

BrowserTabPreviewKey BrowserTabPreviewCache::makeKey(const DiskRecord& record)
{
    BrowserTabPreviewKey key;
    key.browserKind = fromRaw<BrowserTabPreviewBrowserKind>(record.browserKind).value_or(BrowserTabPreviewBrowserKind::chrome);
    key.ownerPID = record.ownerPID;
    key.windowID = record.windowID;
    key.tabID = record.tabID;
    key.browserWindowID = record.browserWindowID;
    key.browserIdentifier = record.browserIdentifier;
    const QString fingerprint = tabPreviewCacheTrimmed(record.navigationFingerprint);
    key.navigationFingerprint = fingerprint.isEmpty() ? record.title : fingerprint;
    return key;
}

qint64 BrowserTabPreviewCache::imageCost(const QImage& image)
{
    if (image.isNull())
        return 1;
    return std::max<qint64>(1, image.width()) * std::max<qint64>(1, image.height()) * 4;
}

std::optional<QByteArray> BrowserTabPreviewCache::pngData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

double BrowserTabPreviewCache::referenceSeconds(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - tabPreviewCacheReferenceEpoch * 1000) / 1000.0;
}

QDateTime BrowserTabPreviewCache::fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)) +
                                              tabPreviewCacheReferenceEpoch * 1000,
                                          Qt::UTC);
}

QByteArray BrowserTabPreviewCache::encode(const DiskRecord& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), record.schemaVersion);
    if (record.recordID)
        object.insert(QStringLiteral("recordID"), *record.recordID);
    object.insert(QStringLiteral("browserKind"), record.browserKind);
    object.insert(QStringLiteral("ownerPID"), record.ownerPID);
    object.insert(QStringLiteral("windowID"), static_cast<qint64>(record.windowID));
    object.insert(QStringLiteral("tabID"), record.tabID);
    if (record.browserWindowID)
        object.insert(QStringLiteral("browserWindowID"), *record.browserWindowID);
    if (record.browserIdentifier)
        object.insert(QStringLiteral("browserIdentifier"), *record.browserIdentifier);
    object.insert(QStringLiteral("navigationFingerprint"), record.navigationFingerprint);
    object.insert(QStringLiteral("logicalIdentity"), record.logicalIdentity);
    object.insert(QStringLiteral("title"), record.title);
    if (record.url)
        object.insert(QStringLiteral("url"), *record.url);
    object.insert(QStringLiteral("capturedAt"), referenceSeconds(record.capturedAt));
    object.insert(QStringLiteral("imageByteCount"), record.imageByteCount);
    object.insert(QStringLiteral("isPrivate"), record.isPrivate);
    object.insert(QStringLiteral("imageFileName"), record.imageFileName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BrowserTabPreviewCache::DiskRecord> BrowserTabPreviewCache::decodeDiskRecord(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    bool ok = true;
    DiskRecord record;
    record.schemaVersion = static_cast<int>(tabPreviewCacheInteger(object, QStringLiteral("schemaVersion"),
                                                                   std::numeric_limits<int>::min(),
                                                                   std::numeric_limits<int>::max(), ok));
    record.recordID = tabPreviewCacheOptionalString(object, QStringLiteral("recordID"), ok);
    record.browserKind = tabPreviewCacheString(object, QStringLiteral("browserKind"), ok);
    record.ownerPID = static_cast<qint32>(tabPreviewCacheInteger(object, QStringLiteral("ownerPID"),
                                                                 std::numeric_limits<qint32>::min(),
                                                                 std::numeric_limits<qint32>::max(), ok));
    record.windowID = static_cast<quint32>(
        tabPreviewCacheInteger(object, QStringLiteral("windowID"), 0, std::numeric_limits<quint32>::max(), ok));
    record.tabID = tabPreviewCacheString(object, QStringLiteral("tabID"), ok);
    record.browserWindowID = tabPreviewCacheOptionalString(object, QStringLiteral("browserWindowID"), ok);
    record.browserIdentifier = tabPreviewCacheOptionalString(object, QStringLiteral("browserIdentifier"), ok);
    record.navigationFingerprint = tabPreviewCacheString(object, QStringLiteral("navigationFingerprint"), ok);
    record.logicalIdentity = tabPreviewCacheString(object, QStringLiteral("logicalIdentity"), ok);
    record.title = tabPreviewCacheString(object, QStringLiteral("title"), ok);
    record.url = tabPreviewCacheOptionalString(object, QStringLiteral("url"), ok);
    const QJsonValue captured = object.value(QStringLiteral("capturedAt"));
    if (!captured.isDouble())
        ok = false;
    record.capturedAt = fromReferenceSeconds(captured.toDouble());
    record.imageByteCount = tabPreviewCacheInteger(object, QStringLiteral("imageByteCount"),
                                                   std::numeric_limits<qint64>::min() / 2,
                                                   std::numeric_limits<qint64>::max() / 2, ok);
    record.isPrivate = tabPreviewCacheBool(object, QStringLiteral("isPrivate"), ok);
    record.imageFileName = tabPreviewCacheString(object, QStringLiteral("imageFileName"), ok);
    if (!ok)
        return std::nullopt;
    return record;
}

QByteArray BrowserTabPreviewCache::encode(const FaviconDiskRecord& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), record.schemaVersion);
    object.insert(QStringLiteral("browserIdentifier"), record.browserIdentifier);
    object.insert(QStringLiteral("normalizedURL"), record.normalizedURL);
    object.insert(QStringLiteral("title"), record.title);
    object.insert(QStringLiteral("isPrivate"), record.isPrivate);
    object.insert(QStringLiteral("capturedAt"), referenceSeconds(record.capturedAt));
    object.insert(QStringLiteral("byteCount"), record.byteCount);
    object.insert(QStringLiteral("source"), toRaw(record.source));
    object.insert(QStringLiteral("imageFileName"), record.imageFileName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BrowserTabPreviewCache::FaviconDiskRecord> BrowserTabPreviewCache::decodeFaviconRecord(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    bool ok = true;
    FaviconDiskRecord record;
    record.schemaVersion = static_cast<int>(tabPreviewCacheInteger(object, QStringLiteral("schemaVersion"),
                                                                   std::numeric_limits<int>::min(),
                                                                   std::numeric_limits<int>::max(), ok));
    record.browserIdentifier = tabPreviewCacheString(object, QStringLiteral("browserIdentifier"), ok);
    record.normalizedURL = tabPreviewCacheString(object, QStringLiteral("normalizedURL"), ok);
    record.title = tabPreviewCacheString(object, QStringLiteral("title"), ok);
    record.isPrivate = tabPreviewCacheBool(object, QStringLiteral("isPrivate"), ok);
    const QJsonValue captured = object.value(QStringLiteral("capturedAt"));
    if (!captured.isDouble())
        ok = false;
    record.capturedAt = fromReferenceSeconds(captured.toDouble());
    record.byteCount = tabPreviewCacheInteger(object, QStringLiteral("byteCount"), 0,
                                              std::numeric_limits<qint64>::max() / 2, ok);
    const std::optional<BrowserTabFaviconSource> source =
        fromRaw<BrowserTabFaviconSource>(tabPreviewCacheString(object, QStringLiteral("source"), ok));
    if (!source)
        ok = false;
    record.source = source.value_or(BrowserTabFaviconSource::browserDatabase);
    record.imageFileName = tabPreviewCacheString(object, QStringLiteral("imageFileName"), ok);
    if (!ok)
        return std::nullopt;
    return record;
}

// MARK: Index load

namespace {

struct TabPreviewCacheRead {
    std::optional<QByteArray> bytes;
    std::optional<BrowserTabPreviewCache::DiskRecord> record;
};

// Reads and decodes record files on a few threads: a large index is thousands of small files,
// and their opens and reads are what a load waits for.
QList<TabPreviewCacheRead> tabPreviewCacheReadRecords(const QString& directory, const QStringList& names)
{
    QList<TabPreviewCacheRead> reads(names.size());
    const auto readRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype n = from; n < to; ++n) {
            reads[n].bytes = tabPreviewCacheReadSmall(directory + QLatin1Char('/') + names[n]);
            if (reads[n].bytes)
                reads[n].record = BrowserTabPreviewCache::decodeDiskRecord(*reads[n].bytes);
        }
    };
    constexpr qsizetype filesPerThread = 256;
    const qsizetype threads =
        std::clamp<qsizetype>(names.size() / filesPerThread, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    if (threads == 1) {
        readRange(0, names.size());
        return reads;
    }
    std::vector<std::jthread> workers;
    const qsizetype chunk = (names.size() + threads - 1) / threads;
    for (qsizetype t = 1; t < threads; ++t)
        workers.emplace_back(readRange, t * chunk, std::min(names.size(), (t + 1) * chunk));
    readRange(0, std::min(names.size(), chunk));
    workers.clear(); // joins
    return reads;
}

} // namespace

void BrowserTabPreviewCache::loadIndex()
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
}

void BrowserTabPreviewCache::ensureIndexLoaded()
{
    if (m_didLoadIndex)
        return;
    m_didLoadIndex = true;
    QDir().mkpath(faviconDirectory());
    const std::optional<TabPreviewCacheListing> listing = tabPreviewCacheList(m_directory);
    if (!listing)
        return;
    const QSet<QString> listed(listing->names.cbegin(), listing->names.cend());
    QSet<QString> deleted;
    QHash<QString, qint64> recordSizes; // record files kept, by the bytes just read
    QStringList recordNames;
    for (const QString& name : listing->names) {
        if (name.endsWith(QStringLiteral(".json")))
            recordNames.append(name);
    }
    const QList<TabPreviewCacheRead> reads = tabPreviewCacheReadRecords(m_directory, recordNames);
    for (qsizetype n = 0; n < recordNames.size(); ++n) {
        const QString& name = recordNames[n];
        const std::optional<QByteArray>& bytes = reads[n].bytes;
        const std::optional<DiskRecord>& record = reads[n].record;
        const bool admitted =
            record && record->schemaVersion == 2 &&
            fromRaw<BrowserTabPreviewBrowserKind>(record->browserKind).has_value() && !record->isPrivate &&
            !record->logicalIdentity.isEmpty() &&
            tabPreviewCacheIsOwnFileName(record->imageFileName, diskBaseName(record->logicalIdentity),
                                         QStringLiteral(".preview")) &&
            listed.contains(record->imageFileName);
        if (!admitted) {
            tabPreviewCacheDelete(filePath(name));
            deleted.insert(name);
            continue;
        }
        recordSizes.insert(name, bytes->size());
        const auto held = m_diskIndex.constFind(record->logicalIdentity);
        if (held != m_diskIndex.constEnd() && held->capturedAt >= record->capturedAt)
            continue;
        m_diskIndex.insert(record->logicalIdentity, *record);
    }
    // The folder's size: record files by what was read, image files by their records (as
    // written), anything else asked of the disk.
    QHash<QString, qint64> named;
    for (const DiskRecord& record : std::as_const(m_diskIndex))
        named.insert(record.imageFileName, std::max<qint64>(0, record.imageByteCount));
    qint64 size = 0;
    for (const QString& name : listing->names) {
        if (deleted.contains(name))
            continue;
        if (name.endsWith(QStringLiteral(".preview"))) {
            if (const auto image = named.constFind(name); image != named.constEnd())
                size += *image;
            else
                tabPreviewCacheDelete(filePath(name));
        } else if (const auto record = recordSizes.constFind(name); record != recordSizes.constEnd()) {
            size += *record;
        } else {
            size += tabPreviewCacheFileSize(filePath(name));
        }
    }
    size += loadFaviconIndex();
    for (const QString& folder : listing->folders) {
        if (folder != tabPreviewCacheFaviconFolder)
            size += tabPreviewCacheTreeSize(filePath(folder));
    }
    trimDiskEntries(size);
}

// MARK: Pictures

std::optional<BrowserTabPreviewRecord> BrowserTabPreviewCache::image(const BrowserTabPreviewKey& key)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    if (const auto identity = m_memoryKeys.constFind(cacheKey(key)); identity != m_memoryKeys.constEnd()) {
        const auto entry = m_stableEntries.constFind(*identity);
        if (entry != m_stableEntries.constEnd() && entry->key == key)
            return *entry;
    }
    for (const BrowserTabPreviewRecord& record : std::as_const(m_stableEntries)) {
        if (record.key == key)
            return record;
    }
    for (auto it = m_diskIndex.constBegin(); it != m_diskIndex.constEnd(); ++it) {
        if (makeKey(*it) == key)
            return loadRecord(it.key());
    }
    return std::nullopt;
}

std::optional<BrowserTabPreviewRecord> BrowserTabPreviewCache::loadRecord(const QString& identity)
{
    if (const auto entry = m_stableEntries.constFind(identity); entry != m_stableEntries.constEnd())
        return *entry;
    const auto disk = m_diskIndex.constFind(identity);
    if (disk != m_diskIndex.constEnd()) {
        const std::optional<QByteArray> bytes = tabPreviewCacheRead(filePath(disk->imageFileName));
        QImage image;
        if (bytes && image.loadFromData(*bytes) && !image.isNull()) {
            BrowserTabPreviewRecord record;
            record.recordID = disk->recordID ? QUuid::fromString(*disk->recordID) : QUuid();
            if (record.recordID.isNull())
                record.recordID = QUuid::createUuid();
            record.image = image;
            record.capturedAt = disk->capturedAt;
            record.key = makeKey(*disk);
            record.logicalIdentity = disk->logicalIdentity;
            record.title = disk->title;
            record.url = disk->url;
            record.navigationFingerprint = disk->navigationFingerprint;
            record.imageByteCount = disk->imageByteCount;
            record.isPrivate = disk->isPrivate;
            record.schemaVersion = disk->schemaVersion;
            insertInMemory(record);
            trimMemoryEntries();
            return record;
        }
    }
    removeIdentity(identity, true);
    return std::nullopt;
}

std::optional<BrowserTabPreviewCache::RecordMetadata> BrowserTabPreviewCache::metadata(const QString& identity) const
{
    if (const auto entry = m_stableEntries.constFind(identity); entry != m_stableEntries.constEnd()) {
        return RecordMetadata{entry->key.browserKind, entry->key.browserIdentifier, entry->key.tabID,
                              entry->navigationFingerprint, entry->title, entry->url, entry->imageByteCount,
                              entry->isPrivate};
    }
    if (const auto disk = m_diskIndex.constFind(identity); disk != m_diskIndex.constEnd()) {
        const std::optional<BrowserTabPreviewBrowserKind> kind = fromRaw<BrowserTabPreviewBrowserKind>(disk->browserKind);
        if (!kind)
            return std::nullopt;
        return RecordMetadata{*kind, disk->browserIdentifier, disk->tabID, disk->navigationFingerprint, disk->title,
                              disk->url, disk->imageByteCount, disk->isPrivate};
    }
    return std::nullopt;
}

std::optional<QDateTime> BrowserTabPreviewCache::captureTime(const QString& identity) const
{
    if (const auto entry = m_stableEntries.constFind(identity); entry != m_stableEntries.constEnd())
        return entry->capturedAt;
    if (const auto disk = m_diskIndex.constFind(identity); disk != m_diskIndex.constEnd())
        return disk->capturedAt;
    return std::nullopt;
}

QStringList BrowserTabPreviewCache::heldIdentities() const
{
    QStringList identities = m_stableEntries.keys();
    for (auto it = m_diskIndex.constBegin(); it != m_diskIndex.constEnd(); ++it) {
        if (!m_stableEntries.contains(it.key()))
            identities.append(it.key());
    }
    return identities;
}

std::optional<BrowserTabPreviewRecord> BrowserTabPreviewCache::latestRecord(const QString& url,
                                                                            const QString& browserIdentifier)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    const QString address = tabPreviewCacheTrimmed(url);
    if (address.isEmpty())
        return std::nullopt;
    std::optional<QString> best;
    QDateTime bestTime;
    for (const QString& identity : heldIdentities()) {
        const std::optional<RecordMetadata> meta = metadata(identity);
        if (!meta || meta->isPrivate || !meta->browserIdentifier || *meta->browserIdentifier != browserIdentifier ||
            !meta->url || tabPreviewCacheTrimmed(*meta->url).isEmpty() ||
            tabPreviewCacheTrimmed(*meta->url) != address)
            continue;
        const QDateTime time = captureTime(identity).value_or(QDateTime());
        if (!best || time > bestTime) {
            best = identity;
            bestTime = time;
        }
    }
    if (!best)
        return std::nullopt;
    return loadRecord(*best);
}

std::optional<BrowserTabPreviewRecord> BrowserTabPreviewCache::latestRecord(const BrowserTabPreviewTarget& target)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    const QString identity = logicalIdentity(target.key);
    const std::optional<RecordMetadata> meta = metadata(identity);
    if (!meta) {
        const std::optional<QString> older = fallbackIdentity(target);
        if (!older)
            return std::nullopt;
        migrateIdentity(*older, target);
        return loadRecord(identity);
    }
    if (meta->isPrivate != target.isPrivate)
        return std::nullopt;
    return loadRecord(identity);
}

void BrowserTabPreviewCache::reconcile(const QList<BrowserTabPreviewTarget>& targets)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    for (const BrowserTabPreviewTarget& target : targets) {
        if (metadata(logicalIdentity(target.key)))
            continue;
        if (const std::optional<QString> older = fallbackIdentity(target))
            migrateIdentity(*older, target);
    }
}

// MARK: Identity recovery

std::optional<QString> BrowserTabPreviewCache::tabPosition(const QString& tabID)
{
    QStringList parts;
    QString rest = tabID;
    for (int split = 0; split < 3; ++split) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            break;
        parts.append(rest.left(colon));
        rest = rest.mid(colon + 1);
    }
    parts.append(rest);
    parts.removeAll(QString());
    if (parts.size() < 3)
        return std::nullopt;
    return parts.at(2);
}

QString BrowserTabPreviewCache::normalizedTitle(const QString& title, BrowserTabPreviewBrowserKind kind)
{
    const QString base = kind == BrowserTabPreviewBrowserKind::accessibility ? GenericTabDisplayTitle::cleaned(title) : title;
    return base.trimmed().toLower();
}

namespace {

std::optional<QString> tabPreviewCacheNormalizedURL(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    const QString trimmed = url->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<QString> BrowserTabPreviewCache::fallbackIdentity(const BrowserTabPreviewTarget& target) const
{
    using Kind = BrowserTabPreviewBrowserKind;
    const Kind kind = target.key.browserKind;
    const std::optional<QString> address = tabPreviewCacheNormalizedURL(target.url);
    const QString title = normalizedTitle(target.title, kind);
    const std::optional<QString> position = tabPosition(target.key.tabID);
    const std::optional<QString> browser = target.key.browserIdentifier ? target.key.browserIdentifier : target.bundleIdentifier;
    std::optional<QString> match;
    for (const QString& identity : heldIdentities()) {
        const std::optional<RecordMetadata> meta = metadata(identity);
        if (!meta || meta->browserKind != kind || meta->isPrivate != target.isPrivate)
            continue;
        const std::optional<QString>& held = meta->browserIdentifier;
        if (held && browser) {
            if (*held != *browser)
                continue;
        } else if (browser && !held) {
            if (kind != Kind::chrome)
                continue;
        } else if (held && !browser) {
            if (kind != Kind::accessibility)
                continue;
        }
        if (kind == Kind::accessibility && tabPosition(meta->tabID) != position)
            continue;
        std::optional<QString> heldAddress = tabPreviewCacheNormalizedURL(meta->url);
        if (kind == Kind::chrome && !meta->url)
            heldAddress = tabPreviewCacheNormalizedURL(meta->navigationFingerprint);
        const bool matches = address && heldAddress
                                 ? *address == *heldAddress
                                 : !title.isEmpty() && normalizedTitle(meta->title, meta->browserKind) == title;
        if (!matches)
            continue;
        if (match)
            return std::nullopt; // more than one: no guess
        match = identity;
    }
    return match;
}

void BrowserTabPreviewCache::migrateIdentity(const QString& identity, const BrowserTabPreviewTarget& target)
{
    const QString destination = logicalIdentity(target.key);
    if (identity == destination)
        return;
    const std::optional<RecordMetadata> meta = metadata(identity);
    if (!meta)
        return;
    if (const auto disk = m_diskIndex.constFind(identity); disk != m_diskIndex.constEnd()) {
        DiskRecord moved = *disk;
        moved.browserKind = toRaw(target.key.browserKind);
        moved.tabID = target.key.tabID;
        moved.browserWindowID = target.key.browserWindowID;
        moved.browserIdentifier = target.key.browserIdentifier;
        moved.ownerPID = target.ownerPID;
        moved.windowID = target.windowID;
        moved.logicalIdentity = destination;
        // The picture takes the new identity's name too, since a record may only name a file of
        // its own identity's form; a new UUID, so nothing is replaced.
        const QString base = diskBaseName(destination);
        moved.imageFileName = tabPreviewCacheNewFileName(base, QStringLiteral(".preview"));
        if (!QFile::rename(filePath(disk->imageFileName), filePath(moved.imageFileName)))
            return; // everything stays under the old identity
        if (!tabPreviewCacheWrite(filePath(base + QStringLiteral(".json")), encode(moved))) {
            QFile::rename(filePath(moved.imageFileName), filePath(disk->imageFileName));
            return;
        }
        m_diskIndex.remove(identity);
        m_diskIndex.insert(destination, moved);
        tabPreviewCacheDelete(filePath(diskBaseName(identity) + QStringLiteral(".json")));
    }
    if (const auto entry = m_stableEntries.constFind(identity); entry != m_stableEntries.constEnd()) {
        BrowserTabPreviewRecord moved = *entry;
        moved.logicalIdentity = destination;
        BrowserTabPreviewKey key;
        key.browserKind = target.key.browserKind;
        key.ownerPID = target.ownerPID;
        key.windowID = target.windowID;
        key.tabID = target.key.tabID;
        key.browserWindowID = target.key.browserWindowID;
        key.browserIdentifier = target.key.browserIdentifier;
        const QString fingerprint = meta->navigationFingerprint.trimmed();
        key.navigationFingerprint = fingerprint.isEmpty() ? meta->title : fingerprint;
        moved.key = key;
        evictFromMemory(identity);
        insertInMemory(moved);
    }
}

void BrowserTabPreviewCache::store(const QImage& image, const BrowserTabPreviewKey& key, const QString& logicalIdentity,
                                   const QString& title, const std::optional<QString>& url, bool isPrivate)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    const QString identity = logicalIdentity.isEmpty() ? BrowserTabPreviewCache::logicalIdentity(key) : logicalIdentity;
    const std::optional<QByteArray> data = pngData(image);
    BrowserTabPreviewRecord record;
    record.recordID = QUuid::createUuid();
    record.image = image;
    record.capturedAt = m_now();
    record.key = key;
    record.logicalIdentity = identity;
    record.title = title;
    record.url = url;
    record.navigationFingerprint = key.navigationFingerprint;
    record.imageByteCount = data ? data->size() : imageCost(image);
    record.isPrivate = isPrivate;
    record.schemaVersion = 2;
    const bool held = m_stableEntries.contains(identity) || m_diskIndex.contains(identity);
    if (isPrivate) {
        // A private window's picture replaces what the tab had, in memory only; a picture the
        // tab had on disk from before goes, so nothing of the tab is left in the folder.
        if (m_diskIndex.contains(identity))
            removeIdentity(identity, true);
        insertInMemory(record);
    } else if (data && persist(record, *data)) {
        insertInMemory(record);
        trimDiskEntries();
    } else if (!held) {
        insertInMemory(record);
    }
    trimMemoryEntries();
}

bool BrowserTabPreviewCache::persist(const BrowserTabPreviewRecord& record, const QByteArray& imageData)
{
    QDir().mkpath(m_directory);
    const QString base = diskBaseName(record.logicalIdentity);
    const QString imageName = tabPreviewCacheNewFileName(base, QStringLiteral(".preview"));
    if (!tabPreviewCacheWrite(filePath(imageName), imageData))
        return false;
    DiskRecord disk;
    disk.schemaVersion = 2;
    disk.recordID = record.recordID.toString(QUuid::WithoutBraces).toUpper();
    disk.browserKind = toRaw(record.key.browserKind);
    disk.ownerPID = record.key.ownerPID;
    disk.windowID = record.key.windowID;
    disk.tabID = record.key.tabID;
    disk.browserWindowID = record.key.browserWindowID;
    disk.browserIdentifier = record.key.browserIdentifier;
    disk.navigationFingerprint = record.navigationFingerprint;
    disk.logicalIdentity = record.logicalIdentity;
    disk.title = record.title;
    disk.url = record.url;
    disk.capturedAt = record.capturedAt;
    disk.imageByteCount = imageData.size();
    disk.isPrivate = record.isPrivate;
    disk.imageFileName = imageName;
    if (!tabPreviewCacheWrite(filePath(base + QStringLiteral(".json")), encode(disk))) {
        tabPreviewCacheDelete(filePath(imageName));
        return false;
    }
    const std::optional<DiskRecord> previous =
        m_diskIndex.contains(record.logicalIdentity) ? std::optional(m_diskIndex.value(record.logicalIdentity)) : std::nullopt;
    m_diskIndex.insert(record.logicalIdentity, disk);
    if (previous && previous->imageFileName != imageName)
        tabPreviewCacheDelete(filePath(previous->imageFileName));
    return true;
}

void BrowserTabPreviewCache::insertInMemory(const BrowserTabPreviewRecord& record)
{
    if (const auto old = m_stableEntries.constFind(record.logicalIdentity); old != m_stableEntries.constEnd())
        m_memoryKeys.remove(cacheKey(old->key));
    m_stableEntries.insert(record.logicalIdentity, record);
    m_stableCosts.insert(record.logicalIdentity, imageCost(record.image));
    m_memoryKeys.insert(cacheKey(record.key), record.logicalIdentity);
}

void BrowserTabPreviewCache::trimMemoryEntries()
{
    while (!m_stableEntries.isEmpty()) {
        qint64 total = 0;
        for (const qint64 cost : std::as_const(m_stableCosts))
            total += cost;
        if (total <= m_memoryByteLimit)
            return;
        auto oldest = m_stableEntries.constBegin();
        for (auto it = m_stableEntries.constBegin(); it != m_stableEntries.constEnd(); ++it) {
            if (it->capturedAt < oldest->capturedAt)
                oldest = it;
        }
        evictFromMemory(oldest.key());
    }
}

void BrowserTabPreviewCache::evictFromMemory(const QString& identity)
{
    const auto entry = m_stableEntries.constFind(identity);
    if (entry == m_stableEntries.constEnd())
        return;
    const QString memoryKey = cacheKey(entry->key);
    if (m_memoryKeys.value(memoryKey) == identity)
        m_memoryKeys.remove(memoryKey);
    m_stableEntries.remove(identity);
    m_stableCosts.remove(identity);
}

void BrowserTabPreviewCache::removeIdentity(const QString& identity, bool deleteDisk)
{
    evictFromMemory(identity);
    if (!deleteDisk)
        return;
    const std::optional<DiskRecord> disk =
        m_diskIndex.contains(identity) ? std::optional(m_diskIndex.take(identity)) : std::nullopt;
    tabPreviewCacheDelete(filePath(diskBaseName(identity) + QStringLiteral(".json")));
    if (disk)
        tabPreviewCacheDelete(filePath(disk->imageFileName));
}

qint64 BrowserTabPreviewCache::diskSize() const
{
    return tabPreviewCacheTreeSize(m_directory);
}

void BrowserTabPreviewCache::trimDiskEntries(std::optional<qint64> measured)
{
    qint64 size = measured ? *measured : diskSize();
    while (size > m_diskByteLimit) {
        if (!m_diskIndex.isEmpty()) {
            auto oldest = m_diskIndex.constBegin();
            for (auto it = m_diskIndex.constBegin(); it != m_diskIndex.constEnd(); ++it) {
                if (it->capturedAt < oldest->capturedAt)
                    oldest = it;
            }
            const QString identity = oldest.key();
            size -= tabPreviewCacheFileSize(filePath(diskBaseName(identity) + QStringLiteral(".json")));
            size -= tabPreviewCacheFileSize(filePath(oldest->imageFileName));
            removeIdentity(identity, true);
        } else if (!m_faviconIndex.isEmpty()) {
            auto oldest = m_faviconIndex.constBegin();
            for (auto it = m_faviconIndex.constBegin(); it != m_faviconIndex.constEnd(); ++it) {
                if (it->capturedAt < oldest->capturedAt)
                    oldest = it;
            }
            const QString identity = oldest.key();
            size -= tabPreviewCacheFileSize(faviconFilePath(browserTabFaviconDiskBaseName(identity) + QStringLiteral(".json")));
            size -= tabPreviewCacheFileSize(faviconFilePath(oldest->imageFileName));
            removeFaviconIdentity(identity, true);
        } else {
            return;
        }
    }
}

void BrowserTabPreviewCache::remove(const BrowserTabPreviewKey& key, const std::optional<QString>& logicalIdentity)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    removeIdentity(logicalIdentity && !logicalIdentity->isEmpty() ? *logicalIdentity
                                                                   : BrowserTabPreviewCache::logicalIdentity(key),
                   true);
}

BrowserTabPreviewCache::Stats BrowserTabPreviewCache::stats()
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    Stats stats;
    for (const QString& identity : heldIdentities()) {
        ++stats.count;
        if (const std::optional<RecordMetadata> meta = metadata(identity))
            stats.cost += meta->imageByteCount;
    }
    return stats;
}

void BrowserTabPreviewCache::clear()
{
    const std::lock_guard lock(m_mutex);
    m_stableEntries.clear();
    m_stableCosts.clear();
    m_memoryKeys.clear();
    m_diskIndex.clear();
    m_faviconMemoryEntries.clear();
    m_faviconIndex.clear();
    m_faviconMemoryCost = 0;
    m_didLoadIndex = true;
    QDir(m_directory).removeRecursively();
}

// MARK: Favicons

qint64 BrowserTabPreviewCache::loadFaviconIndex()
{
    const std::optional<TabPreviewCacheListing> listing = tabPreviewCacheList(faviconDirectory());
    if (!listing)
        return 0;
    const QSet<QString> listed(listing->names.cbegin(), listing->names.cend());
    QSet<QString> deleted;
    QHash<QString, qint64> recordSizes;
    QHash<QString, QString> recordNames; // identity -> the file name of the record that won
    for (const QString& name : listing->names) {
        if (!name.endsWith(QStringLiteral(".json")))
            continue;
        const QString path = faviconFilePath(name);
        const std::optional<QByteArray> bytes = tabPreviewCacheReadSmall(path);
        const std::optional<FaviconDiskRecord> record = bytes ? decodeFaviconRecord(*bytes) : std::nullopt;
        const QString browser = record ? tabPreviewCacheTrimmed(record->browserIdentifier) : QString();
        const std::optional<QString> normalized =
            record ? BrowserTabFaviconKey::normalize(record->normalizedURL) : std::nullopt;
        if (!record || record->schemaVersion != 2 || record->isPrivate || browser.isEmpty() || !normalized ||
            normalized->isEmpty()) {
            tabPreviewCacheDelete(path);
            deleted.insert(name);
            continue;
        }
        const QString identity = faviconIdentity(BrowserTabFaviconKey{browser, *normalized, record->isPrivate});
        // Files written before names were hashed carry the base64 of the identity; their record
        // moves to the hashed name below.
        const bool ownImage =
            tabPreviewCacheIsOwnFileName(record->imageFileName, browserTabFaviconDiskBaseName(identity), QStringLiteral(".favicon")) ||
            tabPreviewCacheIsOwnFileName(record->imageFileName, diskBaseName(identity), QStringLiteral(".favicon"));
        if (!ownImage || !listed.contains(record->imageFileName)) {
            tabPreviewCacheDelete(path);
            deleted.insert(name);
            continue;
        }
        recordSizes.insert(name, bytes->size());
        const auto held = m_faviconIndex.constFind(identity);
        if (held != m_faviconIndex.constEnd() && held->capturedAt >= record->capturedAt)
            continue;
        m_faviconIndex.insert(identity, *record);
        recordNames.insert(identity, name);
    }
    qint64 movedSize = 0; // records now under a hashed name the listing did not have
    for (auto it = recordNames.constBegin(); it != recordNames.constEnd(); ++it) {
        const QString hashed = browserTabFaviconDiskBaseName(it.key()) + QStringLiteral(".json");
        if (it.value() == hashed)
            continue;
        const QByteArray encoded = encode(m_faviconIndex.value(it.key()));
        if (!tabPreviewCacheWrite(faviconFilePath(hashed), encoded))
            continue;
        tabPreviewCacheDelete(faviconFilePath(it.value()));
        deleted.insert(it.value());
        if (listed.contains(hashed))
            recordSizes.insert(hashed, encoded.size());
        else
            movedSize += encoded.size();
    }
    QHash<QString, qint64> named;
    for (const FaviconDiskRecord& record : std::as_const(m_faviconIndex))
        named.insert(record.imageFileName, std::max<qint64>(0, record.byteCount));
    qint64 size = 0;
    for (const QString& name : listing->names) {
        if (deleted.contains(name))
            continue;
        if (name.endsWith(QStringLiteral(".favicon"))) {
            if (const auto image = named.constFind(name); image != named.constEnd())
                size += *image;
            else
                tabPreviewCacheDelete(faviconFilePath(name));
        } else if (const auto record = recordSizes.constFind(name); record != recordSizes.constEnd()) {
            size += *record;
        } else {
            size += tabPreviewCacheFileSize(faviconFilePath(name));
        }
    }
    for (const QString& folder : listing->folders)
        size += tabPreviewCacheTreeSize(faviconFilePath(folder));
    return size + movedSize;
}

bool BrowserTabPreviewCache::isValidFaviconData(const QByteArray& data)
{
    QImage image;
    return image.loadFromData(data) && !image.isNull();
}

std::optional<QByteArray> BrowserTabPreviewCache::loadFaviconData(const QString& identity)
{
    if (const auto entry = m_faviconMemoryEntries.constFind(identity); entry != m_faviconMemoryEntries.constEnd())
        return entry->data;
    const auto record = m_faviconIndex.constFind(identity);
    if (record == m_faviconIndex.constEnd())
        return std::nullopt;
    const std::optional<QByteArray> bytes = tabPreviewCacheRead(faviconFilePath(record->imageFileName));
    if (bytes && isValidFaviconData(*bytes)) {
        insertFaviconInMemory(*bytes, identity, record->capturedAt);
        return bytes;
    }
    removeFaviconIdentity(identity, true);
    return std::nullopt;
}

void BrowserTabPreviewCache::insertFaviconInMemory(const QByteArray& data, const QString& identity,
                                                   const QDateTime& capturedAt)
{
    if (const auto old = m_faviconMemoryEntries.constFind(identity); old != m_faviconMemoryEntries.constEnd())
        m_faviconMemoryCost -= old->byteCount;
    m_faviconMemoryEntries.insert(identity, FaviconMemoryEntry{data, capturedAt, data.size()});
    m_faviconMemoryCost += data.size();
    trimFaviconMemoryEntries();
}

void BrowserTabPreviewCache::trimFaviconMemoryEntries()
{
    while (m_faviconMemoryCost > m_memoryByteLimit && !m_faviconMemoryEntries.isEmpty()) {
        auto oldest = m_faviconMemoryEntries.constBegin();
        for (auto it = m_faviconMemoryEntries.constBegin(); it != m_faviconMemoryEntries.constEnd(); ++it) {
            if (it->capturedAt < oldest->capturedAt)
                oldest = it;
        }
        m_faviconMemoryCost -= oldest->byteCount;
        m_faviconMemoryEntries.remove(oldest.key());
    }
}

void BrowserTabPreviewCache::removeFaviconIdentity(const QString& identity, bool deleteDisk)
{
    if (const auto entry = m_faviconMemoryEntries.constFind(identity); entry != m_faviconMemoryEntries.constEnd()) {
        m_faviconMemoryCost -= entry->byteCount;
        m_faviconMemoryEntries.remove(identity);
    }
    if (!deleteDisk)
        return;
    const std::optional<FaviconDiskRecord> record =
        m_faviconIndex.contains(identity) ? std::optional(m_faviconIndex.take(identity)) : std::nullopt;
    tabPreviewCacheDelete(faviconFilePath(browserTabFaviconDiskBaseName(identity) + QStringLiteral(".json")));
    if (record)
        tabPreviewCacheDelete(faviconFilePath(record->imageFileName));
}

std::optional<QByteArray> BrowserTabPreviewCache::faviconLocked(const BrowserTabFaviconKey& key)
{
    if (std::optional<QByteArray> own = loadFaviconData(faviconIdentity(key)))
        return own;
    const std::optional<QString> site = faviconOrigin(key.normalizedURL);
    if (!site)
        return std::nullopt;
    std::optional<QString> best;
    QDateTime bestTime;
    for (auto it = m_faviconIndex.constBegin(); it != m_faviconIndex.constEnd(); ++it) {
        if (it->browserIdentifier != key.browserIdentifier || it->isPrivate != key.isPrivate ||
            faviconOrigin(it->normalizedURL) != site)
            continue;
        if (!best || it->capturedAt > bestTime) {
            best = it.key();
            bestTime = it->capturedAt;
        }
    }
    // Private favicons live in memory only: a private key also looks among its own kind there.
    for (auto it = m_faviconMemoryEntries.constBegin(); key.isPrivate && it != m_faviconMemoryEntries.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('|'));
        if (parts.size() < 3 || parts.at(0) != key.browserIdentifier || parts.at(1) != QStringLiteral("private") ||
            faviconOrigin(it.key().section(QLatin1Char('|'), 2)) != site)
            continue;
        if (!best || it->capturedAt > bestTime) {
            best = it.key();
            bestTime = it->capturedAt;
        }
    }
    if (!best)
        return std::nullopt;
    return loadFaviconData(*best);
}

std::optional<QByteArray> BrowserTabPreviewCache::favicon(const BrowserTabFaviconKey& key)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    return faviconLocked(key);
}

QHash<BrowserTabFaviconKey, QByteArray> BrowserTabPreviewCache::favicons(const QList<BrowserTabFaviconKey>& keys)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    QHash<BrowserTabFaviconKey, QByteArray> found;
    for (const BrowserTabFaviconKey& key : keys) {
        if (found.contains(key))
            continue;
        if (std::optional<QByteArray> data = faviconLocked(key))
            found.insert(key, *data);
    }
    return found;
}

QHash<QString, QByteArray> BrowserTabPreviewCache::favicons(const QString& browserIdentifier, const QStringList& titles)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    QHash<QString, QByteArray> found;
    QSet<QString> seen;
    for (const QString& title : titles) {
        if (seen.contains(title))
            continue;
        seen.insert(title);
        const QString match = GenericTabDisplayTitle::cleaned(title).trimmed().toLower();
        if (match.isEmpty())
            continue;
        std::optional<QString> best;
        QDateTime bestTime;
        for (auto it = m_faviconIndex.constBegin(); it != m_faviconIndex.constEnd(); ++it) {
            if (it->isPrivate || it->browserIdentifier != browserIdentifier ||
                GenericTabDisplayTitle::cleaned(it->title).trimmed().toLower() != match)
                continue;
            if (!best || it->capturedAt > bestTime) {
                best = it.key();
                bestTime = it->capturedAt;
            }
        }
        if (best) {
            if (std::optional<QByteArray> data = loadFaviconData(*best))
                found.insert(title, *data);
        }
    }
    return found;
}

void BrowserTabPreviewCache::storeFavicon(const QByteArray& data, const BrowserTabFaviconKey& key,
                                          BrowserTabFaviconSource source, const QString& title)
{
    FaviconsChanged announce;
    {
        const std::lock_guard lock(m_mutex);
        ensureIndexLoaded();
        if (data.isEmpty() || data.size() > maximumFaviconBytes || !isValidFaviconData(data))
            return;
        const QString identity = faviconIdentity(key);
        const QString cleanedTitle = GenericTabDisplayTitle::cleaned(title);
        const auto memory = m_faviconMemoryEntries.constFind(identity);
        const auto indexed = m_faviconIndex.constFind(identity);
        const bool sameTitle = indexed != m_faviconIndex.constEnd() && indexed->title == cleanedTitle;
        if (key.isPrivate) {
            // Private favicons stay in memory only.
            if (memory != m_faviconMemoryEntries.constEnd() && memory->data == data)
                return;
            insertFaviconInMemory(data, identity, m_now());
            announce = m_faviconsChanged;
        } else {
            if (memory != m_faviconMemoryEntries.constEnd() && memory->data == data && sameTitle)
                return;
            if (sameTitle) {
                if (const std::optional<QByteArray> onDisk = tabPreviewCacheRead(faviconFilePath(indexed->imageFileName));
                    onDisk && *onDisk == data) {
                    insertFaviconInMemory(data, identity, indexed->capturedAt);
                    return;
                }
            }
            const QDateTime now = m_now();
            const QString base = browserTabFaviconDiskBaseName(identity);
            const QString imageName = tabPreviewCacheNewFileName(base, QStringLiteral(".favicon"));
            QDir().mkpath(faviconDirectory());
            const FaviconDiskRecord record{2,         key.browserIdentifier, key.normalizedURL, cleanedTitle, key.isPrivate,
                                           now,       data.size(),           source,            imageName};
            bool written = tabPreviewCacheWrite(faviconFilePath(imageName), data);
            if (written && !tabPreviewCacheWrite(faviconFilePath(base + QStringLiteral(".json")), encode(record))) {
                tabPreviewCacheDelete(faviconFilePath(imageName));
                written = false;
            }
            // When the folder refused it, the icon still serves from memory while the program runs.
            std::optional<QString> previousImage;
            if (written) {
                if (indexed != m_faviconIndex.constEnd())
                    previousImage = indexed->imageFileName;
                m_faviconIndex.insert(identity, record);
            }
            insertFaviconInMemory(data, identity, now);
            if (written) {
                if (previousImage && *previousImage != imageName)
                    tabPreviewCacheDelete(faviconFilePath(*previousImage));
                trimDiskEntries();
                trimFaviconMemoryEntries();
            }
            announce = m_faviconsChanged;
        }
    }
    if (announce)
        announce(key.browserIdentifier);
}

} // namespace quaymark
