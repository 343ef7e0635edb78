#pragma once

#include "Models/Finder/FinderDrawerFileItem.hpp"
#include "Platform/System/Thumbnails.hpp"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Content thumbnails of the drawer's files, for the list's rows (small) and the inspector (large):
// one backend, cached by file version and size. Called on the main thread; the backend runs on a
// small pool of its own and its answers come back to the main thread. One job per key at a time:
// requests for a key already asked for wait for that answer. When more jobs wait than the queue
// holds, the oldest waiting ones are dropped (their callbacks never run): they are the rows that
// scrolled away first.
class FinderDrawerThumbnailService : public QObject {
    Q_OBJECT
public:
    // Thumbnails kept (the list's small ones; the inspector's, larger than kSmallEdge pixels, apart),
    // keys known to have none, jobs waiting for a worker.
    static constexpr int kCacheLimit = 300;
    static constexpr int kLargeCacheLimit = 60;
    static constexpr int kSmallEdge = 256;
    static constexpr int kMissLimit = 1000;
    static constexpr int kQueueLimit = 256;
    static constexpr int kWorkerThreads = 2;

    using Completion = std::function<void(QImage)>;
    using Outcome = std::function<void(std::optional<QImage>)>;

    explicit FinderDrawerThumbnailService(std::shared_ptr<platform::Thumbnails> backend, QObject* parent = nullptr);
    ~FinderDrawerThumbnailService() override;

    // The instance the program installed (none in a program or test that installed none).
    static FinderDrawerThumbnailService* shared();
    static void installShared(FinderDrawerThumbnailService* service);

    // "<path>|<width>x<height>|<modified, seconds since 1970 in the shortest decimal form, 12.0 or
    // 12.25; 0.0 without>|<bytes, 0 without>".
    static QString key(const FinderDrawerFileItem& item, QSize pixelSize);

    // The picture of the item within `pixelSize` pixels. A cached one reaches `completion` before
    // this returns; a new one later on the main thread; when there is none the completion never
    // runs. Folders and keys that had no picture cost no backend call.
    void request(const FinderDrawerFileItem& item, QSize pixelSize, Completion completion);
    // The same, told also when there is no picture (none).
    void requestOutcome(const FinderDrawerFileItem& item, QSize pixelSize, Outcome outcome);
    // The item of a file URL as the listing would give it (kind, size, date), read off the main
    // thread; delivered on the main thread.
    void describe(const QUrl& url, std::function<void(FinderDrawerFileItem)> deliver);

    std::optional<QImage> cached(const QString& key) const;
    int cachedCount() const { return int(m_images.count() + m_largeImages.count()); }
    int missCount() const { return int(m_misses.count()); }
    int queuedCount() const { return int(m_queue.size()); }
    // Keys waiting for a worker or being made.
    int jobCount() const { return int(m_jobs.size()); }

    // The item of a path read from the file system (blocking: off the main thread).
    static FinderDrawerFileItem fileItem(const QString& path);

private:
    struct Job {
        QString path;
        QSize pixelSize;
        QList<Outcome> waiting;
    };

    void startNext();
    void finish(const QString& key, std::optional<QImage> image);

    std::shared_ptr<platform::Thumbnails> m_backend;
    mutable QCache<QString, QImage> m_images;
    mutable QCache<QString, QImage> m_largeImages;
    mutable QCache<QString, bool> m_misses;
    QHash<QString, Job> m_jobs; // waiting or running
    QList<QString> m_queue;     // waiting keys, newest last
    int m_running = 0;
    QThreadPool m_pool;
    QThreadPool m_describePool;
};

} // namespace quaymark
