#pragma once

#include "Services/BrowserTabPreviewCache.hpp"
#include "Stores/AppStateSeams.hpp"

#include <QFuture>

#include <memory>

namespace quaymark {

class NotificationCenter;
class SerialQueue;

// The tab-preview cache as the central state and the closed-tab store reach it: every cache
// operation runs on one worker, in call order, and the caller resumes on its own thread. A store
// that changed a browser's favicons posts "Quaymark.browserFaviconsDidChange" with the browser's
// bundle identifier in the user info. The recorder half is not here yet: starting it and tab
// reports do nothing.
class BrowserTabPreviewCacheSeam final : public TabPreviewSeam {
public:
    BrowserTabPreviewCacheSeam(std::shared_ptr<BrowserTabPreviewCache> cache, NotificationCenter* notifications);
    ~BrowserTabPreviewCacheSeam() override;

    void startRecorder() override {}
    QCoro::Task<void> ensureCacheIndexLoaded() override;
    void ingest(const BrowserTabPreviewSnapshot&) override {}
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
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace quaymark
