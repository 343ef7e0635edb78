#include "App/BrowserTabPreviewCacheSeam.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/BrowserTabPreviewCaptureService.hpp"
#include "Services/BrowserTabPreviewTargetText.hpp"

#include <QCoroFuture>

namespace quaymark {

BrowserTabPreviewCacheSeam::BrowserTabPreviewCacheSeam(std::shared_ptr<BrowserTabPreviewCache> cache,
                                                       NotificationCenter* notifications)
    : m_cache(std::move(cache)), m_queue(std::make_unique<SerialQueue>(QStringLiteral("BrowserTabPreviewCache")))
{
    if (notifications) {
        m_cache->setFaviconsChanged([notifications](const QString& browserIdentifier) {
            QVariantMap info;
            info.insert(QStringLiteral("bundleIdentifier"), browserIdentifier);
            notifications->post(QStringLiteral("Quaymark.browserFaviconsDidChange"), nullptr, info);
        });
    }
}

BrowserTabPreviewCacheSeam::~BrowserTabPreviewCacheSeam()
{
    m_alive.reset();
    m_queue.reset(); // runs what is queued, with the cache still alive
    m_cache->setFaviconsChanged({});
    // Captures still running resume nobody once they end.
    for (const auto& run : std::as_const(m_captures))
        run->waiters.clear();
}

void BrowserTabPreviewCacheSeam::waitUntilIdle()
{
    m_queue->waitUntilIdle();
}

// Queues the load and returns at once: start-up does not wait for the disk, and every later
// operation runs after the load on the same worker anyway.
QCoro::Task<void> BrowserTabPreviewCacheSeam::ensureCacheIndexLoaded()
{
    m_queue->async([cache = m_cache] { cache->loadIndex(); });
    co_return;
}

QCoro::Task<QHash<BrowserTabFaviconKey, QByteArray>> BrowserTabPreviewCacheSeam::favicons(QList<BrowserTabFaviconKey> keys)
{
    QFuture<QHash<BrowserTabFaviconKey, QByteArray>> found =
        m_queue->submit([cache = m_cache, keys] { return cache->favicons(keys); });
    const QHash<BrowserTabFaviconKey, QByteArray> result = co_await found;
    co_return result;
}

QCoro::Task<QHash<QString, QByteArray>> BrowserTabPreviewCacheSeam::favicons(QString browserIdentifier, QStringList titles)
{
    QFuture<QHash<QString, QByteArray>> found =
        m_queue->submit([cache = m_cache, browserIdentifier, titles] { return cache->favicons(browserIdentifier, titles); });
    const QHash<QString, QByteArray> result = co_await found;
    co_return result;
}

QCoro::Task<void> BrowserTabPreviewCacheSeam::storeFavicon(QByteArray data, BrowserTabFaviconKey key,
                                                           BrowserTabFaviconSource source, QString title)
{
    QFuture<void> done = m_queue->submit(
        [cache = m_cache, data, key, source, title] { cache->storeFavicon(data, key, source, title); });
    co_await done;
}

void BrowserTabPreviewCacheSeam::installCapture(Capture capture)
{
    m_capture = std::move(capture);
}

QCoro::Task<void> BrowserTabPreviewCacheSeam::storePreview(QImage image, BrowserTabPreviewTarget target)
{
    const QString title = BrowserTabPreviewTargetText::displayTitle(target);
    QFuture<void> done = m_queue->submit([cache = m_cache, image, target, title] {
        cache->store(image, target.key, BrowserTabPreviewCache::logicalIdentity(target.key), title, target.url,
                     target.isPrivate);
    });
    co_await done;
}

QCoro::Task<std::optional<BrowserTabPreviewRecord>> BrowserTabPreviewCacheSeam::latestRecord(BrowserTabPreviewTarget target)
{
    QFuture<std::optional<BrowserTabPreviewRecord>> found =
        m_queue->submit([cache = m_cache, target] { return cache->latestRecord(target); });
    // Awaited into a local: GCC 12 destroys coroutine parameters twice after "co_return co_await".
    auto result = co_await found;
    co_return result;
}

QCoro::Task<std::optional<BrowserTabPreviewRecord>> BrowserTabPreviewCacheSeam::latestRecord(QString url,
                                                                                            QString browserIdentifier)
{
    QFuture<std::optional<BrowserTabPreviewRecord>> found =
        m_queue->submit([cache = m_cache, url, browserIdentifier] { return cache->latestRecord(url, browserIdentifier); });
    auto result = co_await found;
    co_return result;
}

void BrowserTabPreviewCacheSeam::ingest(const BrowserTabPreviewSnapshot& snapshot)
{
    if (!m_isRunning || !m_capture.service || snapshot.completeness == BrowserTabPreviewSnapshotCompleteness::failed)
        return;
    const QDateTime now = m_capture.clock ? m_capture.clock->now() : QDateTime::currentDateTimeUtc();
    for (const BrowserTabPreviewTarget& target : snapshot.targets) {
        const auto last = m_capturedAt.constFind(target.key);
        if (last != m_capturedAt.cend() && last->msecsTo(now) < recaptureAfter.count())
            continue;
        captureIfNeeded(target, 0);
    }
}

void BrowserTabPreviewCacheSeam::captureIfNeeded(const BrowserTabPreviewTarget& target, int retryAttempt)
{
    Q_UNUSED(retryAttempt);
    if (!m_isRunning || !m_capture.service || !target.isActive || !BrowserTabPreviewTargetText::isWebPage(target))
        return;
    if (!m_capture.isRecordingEffective || !m_capture.isRecordingEffective())
        return;
    const std::optional<qint32> front = m_capture.frontmostProcess ? m_capture.frontmostProcess() : std::nullopt;
    if (!front || *front != target.ownerPID || m_captures.contains(target.key))
        return;
    m_capturedAt.insert(target.key, m_capture.clock ? m_capture.clock->now() : QDateTime::currentDateTimeUtc());
    auto run = std::make_shared<CaptureRun>();
    m_captures.insert(target.key, run);
    runCapture(target, run);
}

QCoro::Task<void> BrowserTabPreviewCacheSeam::runCapture(BrowserTabPreviewTarget target, std::shared_ptr<CaptureRun> run)
{
    const std::weak_ptr<int> alive = m_alive;
    const std::shared_ptr<BrowserTabPreviewCaptureService> service = m_capture.service;
    // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> capturing = service->capture(target, true, false);
    (void)co_await capturing;
    run->isDone = true;
    if (alive.expired())
        co_return;
    if (m_captures.value(target.key) == run)
        m_captures.remove(target.key);
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(run->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

bool BrowserTabPreviewCacheSeam::hasCaptureTask(const BrowserTabPreviewTarget& target) const
{
    return m_captures.contains(target.key);
}

struct BrowserTabPreviewCacheSeam::CaptureRunAwaiter {
    std::shared_ptr<CaptureRun> run;
    bool await_ready() const noexcept { return !run || run->isDone; }
    void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

QCoro::Task<void> BrowserTabPreviewCacheSeam::captureTask(BrowserTabPreviewTarget target)
{
    // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
    CaptureRunAwaiter awaiter{m_captures.value(target.key)};
    co_await awaiter;
}

} // namespace quaymark
