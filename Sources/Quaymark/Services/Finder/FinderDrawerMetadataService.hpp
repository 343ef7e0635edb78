#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Finder/FinderDrawerPreviewItem.hpp"
#include "Services/Finder/FinderDrawerMetadataRows.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMimeType>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace quaymark {

class Sleeper;

namespace platform {
class MediaInfoReader;
class Spotlight;
} // namespace platform

// The metadata of one file or folder as the Finder drawer's inspector shows it. A base snapshot
// (isPartial) holds what one file-system query gives; a full snapshot adds the detail rows of the
// file's kind, its download source and the application that opens it.
struct FinderDrawerMetadataSnapshot {
    QString id; // the standardised path
    QUrl url;
    QString name;
    QString kind;
    std::optional<qint64> fileSize;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> modifiedAt;
    std::optional<QDateTime> lastOpenedAt;
    std::optional<QString> source;
    QStringList tagNames;
    std::optional<QString> defaultApplicationName;
    QList<FinderDrawerMetadataSection> sections;
    bool canChangeDefaultApp = false;
    bool isPartial = true;

    bool operator==(const FinderDrawerMetadataSnapshot&) const = default;

    // This snapshot with the two fields replaced.
    FinderDrawerMetadataSnapshot copy(std::optional<QString> defaultApplicationName,
                                      QList<FinderDrawerMetadataSection> sections) const;
    // This snapshot with its "Default App" row (section "basic") set to the name.
    FinderDrawerMetadataSnapshot updatingDefaultApplicationName(const QString& name) const;
};

size_t qHash(const FinderDrawerMetadataSnapshot& snapshot, size_t seed = 0);

// Supplies the inspector's metadata snapshots. Full snapshots are built on worker threads and
// kept in a bounded cache keyed by path, modification date, size and tags; a change of default
// applications empties it. One instance lives beside the Finder drawer controller.
class FinderDrawerMetadataService {
public:
    using Row = FinderDrawerMetadataRow;
    using Rows = QList<FinderDrawerMetadataRow>;
    using Snapshot = FinderDrawerMetadataSnapshot;

    static constexpr qsizetype cacheCapacity = 256;
    static constexpr Duration spotlightTimeout = seconds(0.5);
    static constexpr qint64 textPrefixLimit = 2'097'152;
    // Spotlight reads still running after their time-out; past this many, new ones are not started.
    static constexpr int maximumAbandonedReads = 8;

    // The default application of a file and whether it may be changed. Called on worker threads
    // (the name) and on the caller's thread (the check, which must be cheap); unset: none, false.
    struct DefaultApplications {
        std::function<std::optional<QString>(const QUrl&)> defaultApplicationName;
        std::function<bool(const QUrl&)> canChangeDefaultApp;
    };

    struct Environment {
        DefaultApplications defaultApplications;
        std::shared_ptr<const platform::Spotlight> spotlight;
        std::shared_ptr<const platform::MediaInfoReader> media; // none: no media rows
        // The time-outs' clock and pause; unset: the system's clock and a real wait that ends as
        // soon as the result is in.
        const Clock* clock = nullptr;
        Sleeper* sleeper = nullptr;
    };

    // The download source from extended attributes, media through ffprobe when it is installed.
    static Environment systemEnvironment();

    explicit FinderDrawerMetadataService(Environment environment = systemEnvironment());
    ~FinderDrawerMetadataService();
    FinderDrawerMetadataService(const FinderDrawerMetadataService&) = delete;
    FinderDrawerMetadataService& operator=(const FinderDrawerMetadataService&) = delete;

    // At once, on any thread; reads no file content. Also for an item that no longer exists.
    Snapshot baseSnapshot(const FinderDrawerPreviewItem& item) const;
    // The full snapshot, from the cache when the file is unchanged. Never blocks the caller: the
    // work runs on the service's workers and the result comes back on the caller's thread.
    QCoro::Task<FinderDrawerMetadataResult<Snapshot>> snapshot(QUrl url, FinderDrawerMetadataIsCancelled isCancelled = {});

    // A default application was changed: no cached snapshot keeps the old name.
    void defaultApplicationsChanged();
    // Connects the default applications (on the thread that asks for snapshots); empties the cache.
    void setDefaultApplications(DefaultApplications defaultApplications);
    qsizetype cachedSnapshotCount() const;

    struct CacheKey {
        QString path;
        std::optional<QDateTime> modifiedAt;
        std::optional<qint64> fileSize;
        QStringList tagNames;
        quint64 defaultApplicationsGeneration = 0;

        bool operator==(const CacheKey&) const = default;
    };

    static Snapshot baseSnapshot(const QUrl& url, const std::optional<QString>& fallbackName, const QStringList& fallbackTags,
                                 const DefaultApplications& defaultApplications);
    // Blocks while it reads the file.
    static FinderDrawerMetadataResult<Snapshot> fullSnapshot(const QUrl& url, const Environment& environment,
                                                             const FinderDrawerMetadataIsCancelled& isCancelled = {});
    static CacheKey cacheKey(const QUrl& url);
    static FinderDrawerMetadataResult<Rows> detailRows(const QUrl& url, const Environment& environment,
                                                       const FinderDrawerMetadataIsCancelled& isCancelled = {});
    // From the file's content where its name is not enough; invalid for a missing file.
    static QMimeType contentType(const QUrl& url);

    static FinderDrawerMetadataResult<Rows> textRows(const QUrl& url, const FinderDrawerMetadataIsCancelled& isCancelled = {});
    struct Prefix {
        QByteArray bytes;
        bool isTruncated = false; // the file goes on past the limit
    };
    static FinderDrawerMetadataResult<Prefix> prefixData(const QString& path, qint64 maxBytes);
    // UTF-16 when a byte-order mark or the pattern of zero bytes says so, else UTF-8 when the bytes
    // are (a character cut by the limit of a truncated prefix is not held against them), else unknown.
    static FinderDrawerTextEncoding detectedEncoding(const QByteArray& bytes, bool isTruncated = false);
    static QString decodedText(const QByteArray& bytes, FinderDrawerTextEncoding encoding, bool isTruncated = false);
    // Lines as an editor numbers them: a carriage return and line feed end one line, and a final
    // line break starts no new one.
    static qsizetype lineCount(QStringView text);
    static qsizetype wordCount(QStringView text);

    static std::optional<QString> spotlightSource(const QUrl& url, const Environment& environment);
    static Rows officeRows(const QUrl& url, const Environment& environment);

    // Runs the operation on a thread of its own and waits for it at most `timeout`: when the time
    // is up first, none is answered at once and the operation's late result is dropped.
    template <typename T>
    static std::optional<T> withTimeout(Duration timeout, const Environment& environment,
                                        std::function<std::optional<T>()> operation);

    static QStringList cleanFinderTagNames(const QStringList& tags);

private:
    struct Cache;
    // Runs the work on a thread of its own; true when it ended within the time-out.
    static bool runWithTimeout(Duration timeout, const Environment& environment, std::function<void()> work);
    // Counts the Spotlight reads that outlived their time-out.
    static std::atomic<int>& abandonedReads();

    Environment m_environment;
    std::shared_ptr<Cache> m_cache;
    std::unique_ptr<QThreadPool> m_pool;
};

size_t qHash(const FinderDrawerMetadataService::CacheKey& key, size_t seed = 0);

template <typename T>
std::optional<T> FinderDrawerMetadataService::withTimeout(Duration timeout, const Environment& environment,
                                                          std::function<std::optional<T>()> operation)
{
    // Written by the operation's thread before it reports; read only after a report in time.
    auto result = std::make_shared<std::optional<T>>();
    if (!runWithTimeout(timeout, environment, [result, operation = std::move(operation)] { *result = operation(); }))
        return std::nullopt;
    return std::move(*result);
}

} // namespace quaymark
