#pragma once

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconSource.hpp"
#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>

namespace quaymark {

// One stored page picture of one tab.
struct BrowserTabPreviewRecord {
    QUuid recordID;
    QImage image;
    QDateTime capturedAt;
    BrowserTabPreviewKey key;
    QString logicalIdentity;
    QString title;
    std::optional<QString> url;
    QString navigationFingerprint;
    qint64 imageByteCount = 0;
    bool isPrivate = false;
    int schemaVersion = 2;
};

// The page pictures and favicons of browser tabs, in memory and in one cache folder, each bounded
// by bytes, oldest first out. Every operation holds the cache's lock from start to end, so
// operations never interleave; file work happens inside it. Callers on the main thread reach it
// through a worker (see BrowserTabPreviewCacheSeam).
//
// Private-window pictures and favicons are held in memory only and never written to the folder.
// Every file name read from a record must have the cache's own form for that record's identity;
// a record naming anything else is dropped with its file.
class BrowserTabPreviewCache {
public:
    using Now = std::function<QDateTime()>;
    using FaviconsChanged = std::function<void(const QString& browserIdentifier)>;

    struct DiskRecord {
        int schemaVersion = 2;
        std::optional<QString> recordID;
        QString browserKind;
        qint32 ownerPID = 0;
        quint32 windowID = 0;
        QString tabID;
        std::optional<QString> browserWindowID;
        std::optional<QString> browserIdentifier;
        QString navigationFingerprint;
        QString logicalIdentity;
        QString title;
        std::optional<QString> url;
        QDateTime capturedAt;
        qint64 imageByteCount = 0;
        bool isPrivate = false;
        QString imageFileName;
    };

    struct FaviconDiskRecord {
        int schemaVersion = 2;
        QString browserIdentifier;
        QString normalizedURL;
        QString title;
        bool isPrivate = false;
        QDateTime capturedAt;
        qint64 byteCount = 0;
        BrowserTabFaviconSource source = BrowserTabFaviconSource::browserDatabase;
        QString imageFileName;
    };

    struct RecordMetadata {
        BrowserTabPreviewBrowserKind browserKind = BrowserTabPreviewBrowserKind::chrome;
        std::optional<QString> browserIdentifier;
        QString tabID;
        QString navigationFingerprint;
        QString title;
        std::optional<QString> url;
        qint64 imageByteCount = 0;
        bool isPrivate = false;
    };

    struct Stats {
        int count = 0;
        qint64 cost = 0;
    };

    static constexpr qint64 defaultDiskByteLimit = 67'108'864;
    static constexpr qint64 defaultMemoryByteLimit = 134'217'728;
    static constexpr qint64 maximumFaviconBytes = 1'000'000;

    // An empty folder means the default one under the program's cache location. Limits below 1
    // become 1. Nothing is read or created on disk here.
    BrowserTabPreviewCache(Now now, QString directory, qint64 diskByteLimit, qint64 memoryByteLimit);
    static BrowserTabPreviewCache& shared();
    static QString defaultDirectory();

    const QString& directory() const { return m_directory; }
    QString faviconDirectory() const;
    // Called (on the calling worker) after a store changed a browser's favicons.
    void setFaviconsChanged(FaviconsChanged handler);

    // Pictures.
    std::optional<BrowserTabPreviewRecord> image(const BrowserTabPreviewKey& key);
    void loadIndex();
    std::optional<BrowserTabPreviewRecord> latestRecord(const QString& url, const QString& browserIdentifier);
    void store(const QImage& image, const BrowserTabPreviewKey& key, const QString& logicalIdentity,
               const QString& title, const std::optional<QString>& url, bool isPrivate);
    void remove(const BrowserTabPreviewKey& key, const std::optional<QString>& logicalIdentity = std::nullopt);
    Stats stats();
    void clear();
    // The picture of the target's tab: the one held under its logical identity when its private
    // flag equals the target's (a private tab never sees an ordinary tab's picture, nor the
    // reverse); when its identity holds none, the one picture held under an older identity that
    // matches the tab, re-filed under the tab's identity first. Loads the index first and brings a
    // picture from disk into memory. The drawer's model reads tabs only through this.
    std::optional<BrowserTabPreviewRecord> latestRecord(const BrowserTabPreviewTarget& target);
    // Re-files, for every target in order whose identity holds no picture, the one matching
    // picture held under another identity.
    void reconcile(const QList<BrowserTabPreviewTarget>& targets);
    // Whether reconciling these targets now would find nothing to do (the same targets against
    // the same records as the last reconcile), told without waiting for the cache: false while
    // another thread holds it or before a first reconcile. Any thread.
    bool reconcileIsRedundant(const QList<BrowserTabPreviewTarget>& targets) const;
    // How many favicons storeFavicon decoded to check them (for tests).
    int faviconDecodes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_faviconDecodes;
    }

    // Favicons.
    std::optional<QByteArray> favicon(const BrowserTabFaviconKey& key);
    QHash<BrowserTabFaviconKey, QByteArray> favicons(const QList<BrowserTabFaviconKey>& keys);
    QHash<QString, QByteArray> favicons(const QString& browserIdentifier, const QStringList& titles);
    void storeFavicon(const QByteArray& data, const BrowserTabFaviconKey& key, BrowserTabFaviconSource source,
                      const QString& title);

    // Pure helpers.
    static QString logicalIdentity(const BrowserTabPreviewKey& key);
    static QString cacheKey(const BrowserTabPreviewKey& key);
    // The process of an identity that names its tab by its accessibility element; none for one
    // that names it by its place.
    static std::optional<qint32> elementIdentityOwner(const QString& identity);
    static inline const QString elementIdentityMark = QStringLiteral("@");
    static QString diskBaseName(const QString& identity);
    static QString faviconIdentity(const BrowserTabFaviconKey& key);
    static std::optional<QString> faviconOrigin(const QString& normalizedURL);
    static BrowserTabPreviewKey makeKey(const DiskRecord& record);
    static qint64 imageCost(const QImage& image);
    static std::optional<QByteArray> pngData(const QImage& image);
    static QByteArray encode(const DiskRecord& record);
    static std::optional<DiskRecord> decodeDiskRecord(const QByteArray& json);
    static QByteArray encode(const FaviconDiskRecord& record);
    static std::optional<FaviconDiskRecord> decodeFaviconRecord(const QByteArray& json);
    static double referenceSeconds(const QDateTime& date);
    static QDateTime fromReferenceSeconds(double seconds);
    // The third part of a tab id split at ":" (at most three splits, empty parts dropped).
    static std::optional<QString> tabPosition(const QString& tabID);
    static QString normalizedTitle(const QString& title, BrowserTabPreviewBrowserKind kind);

private:
    struct FaviconMemoryEntry {
        QByteArray data;
        QDateTime capturedAt;
        qint64 byteCount = 0;
    };

    void ensureIndexLoaded();
    std::optional<BrowserTabPreviewRecord> loadRecord(const QString& identity);
    void insertInMemory(const BrowserTabPreviewRecord& record);
    void trimMemoryEntries();
    void evictFromMemory(const QString& identity);
    // `measured`: the folder's size when the caller has just listed it.
    void trimDiskEntries(std::optional<qint64> measured = std::nullopt);
    qint64 diskSize() const;
    bool persist(const BrowserTabPreviewRecord& record, const QByteArray& imageData);
    void removeIdentity(const QString& identity, bool deleteDisk);
    std::optional<RecordMetadata> metadata(const QString& identity) const;
    std::optional<QDateTime> captureTime(const QString& identity) const;
    // The single held identity that matches the target by browser, privacy, position, address
    // or title; none when no candidate or several match.
    std::optional<QString> fallbackIdentity(const BrowserTabPreviewTarget& target) const;
    // Moves the picture of `identity` to the target's identity, on disk and in memory.
    void migrateIdentity(const QString& identity, const BrowserTabPreviewTarget& target);
    QStringList heldIdentities() const;

    qint64 loadFaviconIndex(); // the bytes left in the favicon folder
    std::optional<QByteArray> loadFaviconData(const QString& identity);
    void insertFaviconInMemory(const QByteArray& data, const QString& identity, const QDateTime& capturedAt);
    void trimFaviconMemoryEntries();
    void removeFaviconIdentity(const QString& identity, bool deleteDisk);
    static bool isValidFaviconData(const QByteArray& data);
    std::optional<QByteArray> faviconLocked(const BrowserTabFaviconKey& key);

    QString filePath(const QString& name) const;
    QString faviconFilePath(const QString& name) const;

    bool isReconciled(const QList<BrowserTabPreviewTarget>& targets) const;
    mutable std::recursive_mutex m_mutex;
    int m_faviconDecodes = 0;
    Now m_now;
    QString m_directory;
    qint64 m_diskByteLimit;
    qint64 m_memoryByteLimit;
    bool m_didLoadIndex = false;
    QHash<QString, BrowserTabPreviewRecord> m_stableEntries;
    QHash<QString, qint64> m_stableCosts;
    QHash<QString, QString> m_memoryKeys; // memory key -> identity, the fast path of image(for:)
    QHash<QString, DiskRecord> m_diskIndex;
    QHash<QString, FaviconMemoryEntry> m_faviconMemoryEntries;
    QHash<QString, FaviconDiskRecord> m_faviconIndex;
    qint64 m_faviconMemoryCost = 0;
    FaviconsChanged m_faviconsChanged;
    // What the last reconcile saw: shallow copies, so any change since (which detaches the live
    // maps) shows as maps no longer shared with these.
    struct ReconciledState {
        QList<BrowserTabPreviewTarget> targets;
        QHash<QString, BrowserTabPreviewRecord> stableEntries;
        QHash<QString, DiskRecord> diskIndex;
    };
    std::optional<ReconciledState> m_lastReconcile;
};

} // namespace quaymark
