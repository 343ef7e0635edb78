// The favicons of the tab-preview cache: their index, their memory entries and their lookups.

#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include "Services/Browsers/Favicons/BrowserTabFaviconFileName.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCacheFiles.hpp"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace quaymark {

using namespace tab_preview_cache;

qint64 BrowserTabPreviewCache::loadFaviconIndex()
{
    const std::optional<TabPreviewCacheListing> listing = tabPreviewCacheList(faviconDirectory());
    if (!listing)
        return 0;
    const QSet<QString> listed(listing->names.cbegin(), listing->names.cend());
    QSet<QString> deleted;
    QHash<QString, qint64> recordSizes;
    QHash<QString, QString> recordNames; // identity -> the file name of the record that won
    for (const QString& name : tabPreviewCacheRecordNames(*listing)) {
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
        if (data.isEmpty() || data.size() > maximumFaviconBytes)
            return;
        const QString identity = faviconIdentity(key);
        const QString cleanedTitle = GenericTabDisplayTitle::cleaned(title);
        const auto memory = m_faviconMemoryEntries.constFind(identity);
        const auto indexed = m_faviconIndex.constFind(identity);
        const bool sameTitle = indexed != m_faviconIndex.constEnd() && indexed->title == cleanedTitle;
        // The bytes held in memory were decoded when they came: the same again is no news, and
        // is not decoded again (private favicons stay in memory only, without a title).
        if (memory != m_faviconMemoryEntries.constEnd() && memory->data == data && (key.isPrivate || sameTitle))
            return;
        ++m_faviconDecodes;
        if (!isValidFaviconData(data))
            return;
        if (key.isPrivate) {
            insertFaviconInMemory(data, identity, m_now());
            announce = m_faviconsChanged;
        } else {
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
