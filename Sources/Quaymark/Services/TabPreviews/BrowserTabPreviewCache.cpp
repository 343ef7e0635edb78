#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Services/Browsers/Favicons/BrowserTabFaviconFileName.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCacheFiles.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quaymark {

using namespace tab_preview_cache;

namespace {

const QString tabPreviewCacheFaviconFolder = QStringLiteral("Favicons");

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

// MARK: Index load

namespace {

struct TabPreviewCacheRead {
    qint64 byteCount = 0;
    std::optional<BrowserTabPreviewCache::DiskRecord> record; // set only when the record is admitted
};

// A record the index keeps: current schema, a known browser, not private, an identity, and an
// image of its own name that is in the folder.
bool tabPreviewCacheAdmits(const BrowserTabPreviewCache::DiskRecord& record, const QSet<QString>& listed)
{
    return record.schemaVersion == 2 && fromRaw<BrowserTabPreviewBrowserKind>(record.browserKind).has_value() &&
           !record.isPrivate && !record.logicalIdentity.isEmpty() &&
           tabPreviewCacheIsOwnFileName(record.imageFileName, BrowserTabPreviewCache::diskBaseName(record.logicalIdentity),
                                        QStringLiteral(".preview")) &&
           listed.contains(record.imageFileName);
}

// Reads, decodes and admits record files on a few threads: a large index is thousands of small
// files, and their opens, reads and decoding are what a load waits for.
QList<TabPreviewCacheRead> tabPreviewCacheReadRecords(const QString& directory, const QStringList& names,
                                                      const QSet<QString>& listed)
{
    QList<TabPreviewCacheRead> reads(names.size());
    const int folder = ::open(NativePath::toNative(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return reads;
    const auto readRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype n = from; n < to; ++n) {
            const std::optional<QByteArray> bytes = tabPreviewCacheReadSmallAt(folder, NativePath::toNative(names[n]).constData());
            if (!bytes)
                continue;
            reads[n].byteCount = bytes->size();
            std::optional<BrowserTabPreviewCache::DiskRecord> record = BrowserTabPreviewCache::decodeDiskRecord(*bytes);
            if (record && tabPreviewCacheAdmits(*record, listed))
                reads[n].record = std::move(record);
        }
    };
    constexpr qsizetype filesPerThread = 256;
    const qsizetype threads =
        std::clamp<qsizetype>(names.size() / filesPerThread, 1, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    if (threads == 1) {
        readRange(0, names.size());
    } else {
        std::vector<std::jthread> workers;
        const qsizetype chunk = (names.size() + threads - 1) / threads;
        for (qsizetype t = 1; t < threads; ++t)
            workers.emplace_back(readRange, t * chunk, std::min(names.size(), (t + 1) * chunk));
        readRange(0, std::min(names.size(), chunk));
        workers.clear(); // joins
    }
    ::close(folder);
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
    const QStringList recordNames = tabPreviewCacheRecordNames(*listing);
    QList<TabPreviewCacheRead> reads = tabPreviewCacheReadRecords(m_directory, recordNames, listed);
    recordSizes.reserve(recordNames.size());
    m_diskIndex.reserve(m_diskIndex.size() + recordNames.size());
    for (qsizetype n = 0; n < recordNames.size(); ++n) {
        const QString& name = recordNames[n];
        std::optional<DiskRecord>& record = reads[n].record;
        if (!record) {
            tabPreviewCacheDelete(filePath(name));
            deleted.insert(name);
            continue;
        }
        recordSizes.insert(name, reads[n].byteCount);
        const auto held = m_diskIndex.constFind(record->logicalIdentity);
        if (held != m_diskIndex.constEnd() && held->capturedAt >= record->capturedAt)
            continue;
        const QString identity = record->logicalIdentity;
        m_diskIndex.insert(identity, std::move(*record));
    }
    // The folder's size: record files by what was read, image files by their records (as
    // written), anything else asked of the disk.
    QHash<QString, qint64> named;
    named.reserve(m_diskIndex.size());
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
    // A tab read through accessibility is known by its place in the strip: the picture there is
    // another tab's once a close, a move or a duplicate put another page at that place. It is the
    // tab's while it shows the same page: the same address, or, where either side has no address
    // (taken before it was known, or no longer known), the same title.
    if (target.key.browserKind == BrowserTabPreviewBrowserKind::accessibility
        && tabPreviewCacheTrimmed(meta->navigationFingerprint) != tabPreviewCacheTrimmed(target.key.navigationFingerprint)) {
        const QString heldAddress = meta->url ? tabPreviewCacheTrimmed(*meta->url) : QString();
        const QString address = target.url ? tabPreviewCacheTrimmed(*target.url) : QString();
        const bool samePage = !heldAddress.isEmpty() && !address.isEmpty()
                                  ? heldAddress == address
                                  : !target.title.trimmed().isEmpty() && meta->title.trimmed() == target.title.trimmed();
        if (!samePage)
            return std::nullopt;
    }
    return loadRecord(identity);
}

bool BrowserTabPreviewCache::reconcileIsRedundant(const QList<BrowserTabPreviewTarget>& targets) const
{
    const std::unique_lock lock(m_mutex, std::try_to_lock);
    return lock.owns_lock() && isReconciled(targets);
}

bool BrowserTabPreviewCache::isReconciled(const QList<BrowserTabPreviewTarget>& targets) const
{
    return m_lastReconcile && m_stableEntries.isSharedWith(m_lastReconcile->stableEntries)
           && m_diskIndex.isSharedWith(m_lastReconcile->diskIndex)
           && (targets.isSharedWith(m_lastReconcile->targets) || targets == m_lastReconcile->targets);
}

void BrowserTabPreviewCache::reconcile(const QList<BrowserTabPreviewTarget>& targets)
{
    const std::lock_guard lock(m_mutex);
    ensureIndexLoaded();
    // The same targets against the same records find nothing to move again.
    if (isReconciled(targets))
        return;
    for (const BrowserTabPreviewTarget& target : targets) {
        if (metadata(logicalIdentity(target.key)))
            continue;
        if (const std::optional<QString> older = fallbackIdentity(target))
            migrateIdentity(*older, target);
    }
    m_lastReconcile = ReconciledState{targets, m_stableEntries, m_diskIndex};
}

// MARK: Identity recovery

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
        // Another tab of the same running browser, known by its own element: that tab's pictures,
        // whatever place and title it had.
        if (kind == Kind::accessibility && !target.key.element.isEmpty()
            && elementIdentityOwner(identity) == std::optional(target.ownerPID))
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
        key.element = target.key.element;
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
    m_lastReconcile.reset(); // it would keep a replaced picture alive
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
    m_lastReconcile.reset(); // it would keep the picture alive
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
    m_lastReconcile.reset();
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

} // namespace quaymark
