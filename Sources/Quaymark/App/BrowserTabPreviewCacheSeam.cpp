#include "App/BrowserTabPreviewCacheSeam.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/SerialQueue.hpp"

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

} // namespace quaymark
