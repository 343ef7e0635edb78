#pragma once

#include "Foundation/Clock.hpp"
#include "Services/BrowserTabPreviewCache.hpp"
#include "Services/BrowserTabPreviewRecording.hpp"
#include "Stores/AppStateSeams.hpp"

#include <QFuture>
#include <QHash>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace quaymark {

class BrowserTabPreviewCaptureService;
class NotificationCenter;
class SerialQueue;

// The tab-preview cache as the central state, the closed-tab store and the tab-preview drawer
// reach it: every cache operation runs on one worker, in call order, and the caller resumes on
// its own thread. A store that changed a browser's favicons posts
// "Quaymark.browserFaviconsDidChange" with the browser's bundle identifier in the user info.
//
// Once started and given a capture service, it also takes the page pictures: a reported tab that
// is the active tab of the frontmost browser, and whose picture is missing or older than
// `recaptureAfter`, is captured and stored (a private window's picture in memory only). One
// capture per tab key at a time. The drawer's model asks for captures here too. Main thread.
class BrowserTabPreviewCacheSeam final : public TabPreviewSeam, public BrowserTabPreviewRecording {
public:
    static constexpr Duration recaptureAfter = Duration(15'000);

    struct Capture {
        std::shared_ptr<BrowserTabPreviewCaptureService> service;
        std::shared_ptr<QObject> limiter; // kept for the service
        std::function<std::optional<qint32>()> frontmostProcess;
        std::function<bool()> isRecordingEffective;
        const Clock* clock = nullptr;
    };

    BrowserTabPreviewCacheSeam(std::shared_ptr<BrowserTabPreviewCache> cache, NotificationCenter* notifications);
    ~BrowserTabPreviewCacheSeam() override;

    void installCapture(Capture capture);
    // The store step of the capture service: the picture under the tab's identity, on the worker.
    QCoro::Task<void> storePreview(QImage image, BrowserTabPreviewTarget target);

    void startRecorder() override { m_isRunning = true; }
    bool isRecorderRunning() const { return m_isRunning; }
    QCoro::Task<void> ensureCacheIndexLoaded() override;
    void ingest(const BrowserTabPreviewSnapshot& snapshot) override;

    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget target) override;
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString url, QString browserIdentifier) override;
    void captureIfNeeded(const BrowserTabPreviewTarget& target, int retryAttempt) override;
    bool hasCaptureTask(const BrowserTabPreviewTarget& target) const override;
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
    struct CaptureRun {
        bool isDone = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct CaptureRunAwaiter;
    QCoro::Task<void> runCapture(BrowserTabPreviewTarget target, std::shared_ptr<CaptureRun> run);

    std::shared_ptr<BrowserTabPreviewCache> m_cache;
    std::unique_ptr<SerialQueue> m_queue;
    bool m_isRunning = false;
    Capture m_capture;
    QHash<BrowserTabPreviewKey, std::shared_ptr<CaptureRun>> m_captures;
    QHash<BrowserTabPreviewKey, QDateTime> m_capturedAt; // the last capture asked per key
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace quaymark
