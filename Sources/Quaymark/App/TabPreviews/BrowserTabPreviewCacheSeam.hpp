#pragma once

#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecording.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QFuture>
#include <QHash>

#include <memory>

namespace quaymark {

class BrowserTabPreviewRecorder;
class BrowserTabPreviewRecorderCache;
class NotificationCenter;
class SerialQueue;

// The tab-preview cache as the central state, the closed-tab store and the tab-preview drawer
// reach it: every cache operation runs on one worker, in call order, and the caller resumes on
// its own thread. A store that changed a browser's favicons posts
// "Quaymark.browserFaviconsDidChange" with the browser's bundle identifier in the user info.
//
// Once given the tab-preview recorder, it hands the recorder the central state's start requests
// and tab reports, and the drawer's capture requests; the recorder reaches the cache through
// `recorderCache()`, on the same worker. Main thread.
class BrowserTabPreviewCacheSeam final : public TabPreviewSeam, public BrowserTabPreviewRecording {
public:
    BrowserTabPreviewCacheSeam(std::shared_ptr<BrowserTabPreviewCache> cache, NotificationCenter* notifications);
    ~BrowserTabPreviewCacheSeam() override;

    void installRecorder(std::shared_ptr<BrowserTabPreviewRecorder> recorder);
    // Ends the recorder and every capture it started (the program's teardown, before the
    // scheduler and the platform go; the seam itself may live on in the views' fetchers).
    void shutDownRecorder() { m_recorder.reset(); }
    BrowserTabPreviewRecorder* recorder() const { return m_recorder.get(); }
    // The cache operations of the recorder, on this seam's worker.
    std::shared_ptr<BrowserTabPreviewRecorderCache> recorderCache() const;
    // The store step of the capture service: the picture under the tab's identity, on the worker.
    QCoro::Task<void> storePreview(QImage image, BrowserTabPreviewTarget target);

    void startRecorder() override;
    QCoro::Task<void> ensureCacheIndexLoaded() override;
    void ingest(const BrowserTabPreviewSnapshot& snapshot) override;

    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget target) override;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString url, QString browserIdentifier) override;
    void captureIfNeeded(const BrowserTabPreviewTarget& target, int retryAttempt) override;
    bool hasCaptureTask(const BrowserTabPreviewTarget& target) const override;
    QCoro::Task<void> captureBehind(BrowserTabPreviewTarget target) override;
    QCoro::Task<void> captureTask(BrowserTabPreviewTarget target) override;
    QCoro::Task<QHash<BrowserTabFaviconKey, QByteArray>> favicons(QList<BrowserTabFaviconKey> keys) override;
    QCoro::Task<void> storeFavicon(QByteArray data, BrowserTabFaviconKey key, BrowserTabFaviconSource source,
                                   QString title) override;

    // The favicons the cache holds for a browser's page titles, on the cache's worker.
    QCoro::Task<QHash<QString, QByteArray>> favicons(QString browserIdentifier, QStringList titles);

    const std::shared_ptr<BrowserTabPreviewCache>& cache() const { return m_cache; }
    // Blocks until the worker has run everything queued so far (tests and shutdown).
    void waitUntilIdle();

private:
    std::shared_ptr<BrowserTabPreviewCache> m_cache;
    std::shared_ptr<SerialQueue> m_queue;
    std::shared_ptr<BrowserTabPreviewRecorder> m_recorder;
};

} // namespace quaymark
