#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/TabPreviews/BrowserTabPreviewTargetText.hpp"

#include <QCoroFuture>

namespace quaymark {

namespace {

// The recorder's cache operations, each queued on the seam's worker in call order. The worker
// stays the seam's: once the seam has gone, the operations do nothing and find nothing.
class TabPreviewRecorderCacheAccess final : public BrowserTabPreviewRecorderCache {
public:
    TabPreviewRecorderCacheAccess(std::shared_ptr<BrowserTabPreviewCache> cache, std::weak_ptr<SerialQueue> queue)
        : m_cache(std::move(cache)), m_queue(std::move(queue))
    {
    }

    QCoro::Task<void> loadIndex() override
    {
        // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
        QCoro::Task<void> running = run([cache = m_cache] { cache->loadIndex(); });
        co_await running;
    }
    QCoro::Task<void> removeIdentity(QString identity) override
    {
        QCoro::Task<void> running = run([cache = m_cache, identity] { cache->remove(BrowserTabPreviewKey{}, identity); });
        co_await running;
    }
    bool isReconciled(const QList<BrowserTabPreviewTarget>& targets) const override
    {
        return m_cache->reconcileIsRedundant(targets);
    }
    QCoro::Task<void> reconcile(QList<BrowserTabPreviewTarget> targets) override
    {
        // A repeated snapshot's reconcile wakes no worker.
        if (m_cache->reconcileIsRedundant(targets))
            co_return;
        QCoro::Task<void> running = run([cache = m_cache, targets] { cache->reconcile(targets); });
        co_await running;
    }
    QCoro::Task<void> clear() override
    {
        QCoro::Task<void> running = run([cache = m_cache] { cache->clear(); });
        co_await running;
    }
    QCoro::Task<BrowserTabPreviewCache::Stats> stats() override
    {
        std::optional<QFuture<BrowserTabPreviewCache::Stats>> counted =
            submit<BrowserTabPreviewCache::Stats>([cache = m_cache] { return cache->stats(); });
        BrowserTabPreviewCache::Stats result;
        if (counted)
            result = co_await *counted;
        co_return result;
    }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> cachedRecord(BrowserTabPreviewTarget target) override
    {
        std::optional<QFuture<std::optional<BrowserTabPreviewRecord>>> found =
            submit<std::optional<BrowserTabPreviewRecord>>([cache = m_cache, target] { return cache->latestRecord(target); });
        std::optional<BrowserTabPreviewRecord> result;
        if (found)
            result = co_await *found;
        co_return result;
    }
    QCoro::Task<std::optional<BrowserTabPreviewRecord>> cachedRecord(QString url, QString browserIdentifier) override
    {
        std::optional<QFuture<std::optional<BrowserTabPreviewRecord>>> found = submit<std::optional<BrowserTabPreviewRecord>>(
            [cache = m_cache, url, browserIdentifier] { return cache->latestRecord(url, browserIdentifier); });
        std::optional<BrowserTabPreviewRecord> result;
        if (found)
            result = co_await *found;
        co_return result;
    }

private:
    // The job's future; none when the worker is gone. The worker is never held while the caller
    // waits.
    template <typename Result, typename Job>
    std::optional<QFuture<Result>> submit(Job job) const
    {
        if (const std::shared_ptr<SerialQueue> queue = m_queue.lock())
            return queue->submit(std::move(job));
        return std::nullopt;
    }
    template <typename Job>
    QCoro::Task<void> run(Job job) const
    {
        std::optional<QFuture<void>> done = submit<void>(std::move(job));
        if (done)
            co_await *done;
    }

    std::shared_ptr<BrowserTabPreviewCache> m_cache;
    std::weak_ptr<SerialQueue> m_queue;
};

} // namespace

BrowserTabPreviewCacheSeam::BrowserTabPreviewCacheSeam(std::shared_ptr<BrowserTabPreviewCache> cache,
                                                       NotificationCenter* notifications)
    : m_cache(std::move(cache)), m_queue(std::make_shared<SerialQueue>(QStringLiteral("BrowserTabPreviewCache")))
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
    m_recorder.reset();
    m_queue.reset(); // runs what is queued, with the cache still alive
    m_cache->setFaviconsChanged({});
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

void BrowserTabPreviewCacheSeam::installRecorder(std::shared_ptr<BrowserTabPreviewRecorder> recorder)
{
    m_recorder = std::move(recorder);
}

void BrowserTabPreviewCacheSeam::startRecorder()
{
    if (m_recorder)
        m_recorder->start();
}

std::shared_ptr<BrowserTabPreviewRecorderCache> BrowserTabPreviewCacheSeam::recorderCache() const
{
    return std::make_shared<TabPreviewRecorderCacheAccess>(m_cache, m_queue);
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
    if (m_recorder)
        m_recorder->ingest(snapshot);
}

void BrowserTabPreviewCacheSeam::captureIfNeeded(const BrowserTabPreviewTarget& target, int retryAttempt)
{
    if (m_recorder)
        m_recorder->captureIfNeeded(target, retryAttempt);
}

bool BrowserTabPreviewCacheSeam::hasCaptureTask(const BrowserTabPreviewTarget& target) const
{
    return m_recorder && m_recorder->hasCaptureTask(target);
}

QCoro::Task<void> BrowserTabPreviewCacheSeam::captureTask(BrowserTabPreviewTarget target)
{
    if (!m_recorder)
        co_return;
    // GCC 12: temporaries inside a co_await expression are destroyed twice; keep them named.
    QCoro::Task<void> running = m_recorder->captureTask(std::move(target));
    co_await running;
}

QCoro::Task<void> BrowserTabPreviewCacheSeam::captureBehind(BrowserTabPreviewTarget target)
{
    if (!m_recorder)
        co_return;
    QCoro::Task<void> capturing = m_recorder->captureBehind(std::move(target));
    co_await capturing;
}

} // namespace quaymark
