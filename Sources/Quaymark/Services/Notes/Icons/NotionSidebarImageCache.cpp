#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"

#include "Foundation/PoolAwaitable.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Notes/Icons/NotionSidebarIconThumbnail.hpp"
#include "Services/Notes/Icons/NotionSidebarIconTransport.hpp"


namespace quaymark {

// One download in flight and the callers waiting for it.
struct NotionSidebarImageCache::Pending {
    bool done = false;
    std::optional<QByteArray> result;
    std::vector<std::coroutine_handle<>> waiting;
};

namespace {

// Suspends until the download of `pending` ends.
struct NoteIconJoin {
    std::shared_ptr<NotionSidebarImageCache::Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> handle) { pending->waiting.push_back(handle); }
    std::optional<QByteArray> await_resume() const { return pending->result; }
};

NotionSidebarImageCache* g_installedNoteIconCache = nullptr;

} // namespace

NotionSidebarImageCache::NotionSidebarImageCache(Options options)
    : m_options(std::move(options))
    , m_clock(m_options.clock ? *m_options.clock : SystemClock::shared())
{
    if (!m_options.networkAccessEnabled)
        m_options.networkAccessEnabled = [] {
            return QuaymarkConfigurationStore::shared().withConfiguration(
                [](const QuaymarkConfiguration& c) { return c.networkAccessEnabled; });
        };
}

NotionSidebarImageCache::~NotionSidebarImageCache()
{
    *m_alive = false;
    if (g_installedNoteIconCache == this)
        g_installedNoteIconCache = nullptr;
}

NotionSidebarImageCache& NotionSidebarImageCache::shared()
{
    if (g_installedNoteIconCache)
        return *g_installedNoteIconCache;
    static NotionSidebarImageCache fallback(Options{std::make_shared<NotionSidebarIconTransport>(), nullptr, {}});
    return fallback;
}

void NotionSidebarImageCache::installShared(NotionSidebarImageCache* cache)
{
    g_installedNoteIconCache = cache;
}

QCoro::Task<std::optional<QByteArray>> NotionSidebarImageCache::load(QUrl url)
{
    if (!m_options.networkAccessEnabled())
        co_return std::nullopt;
    if (const auto image = m_images.constFind(url); image != m_images.cend())
        co_return *image;
    if (const auto failed = m_failed.constFind(url); failed != m_failed.cend()) {
        if (failed->msecsTo(m_clock.now()) < failureMemory.count())
            co_return std::nullopt;
    }
    std::shared_ptr<Pending> pending = m_pending.value(url);
    if (!pending) {
        pending = std::make_shared<Pending>();
        m_pending.insert(url, pending);
        runDownload(url, pending);
    }
    NoteIconJoin join{pending}; // named: no temporary in the awaited expression
    co_return co_await join;
}

QCoro::Task<void> NotionSidebarImageCache::runDownload(QUrl url, std::shared_ptr<Pending> pending)
{
    // The downloads object outlives the cache's part in it.
    const std::shared_ptr<NotionSidebarIconDownloads> downloads = m_options.downloads;
    const std::weak_ptr<bool> alive = m_alive;
    std::optional<QByteArray> result;
    if (downloads) {
        QCoro::Task<std::optional<QByteArray>> downloading = downloads->download(url);
        const std::optional<QByteArray> body = co_await downloading;
        if (body) {
            PoolAwaitable<std::optional<QByteArray>> decoding([body] { return thumbnail(*body); });
            result = co_await decoding;
        }
    }
    if (!alive.expired())
        finish(url, result);
    pending->done = true;
    pending->result = result;
    for (std::coroutine_handle<> handle : std::exchange(pending->waiting, {}))
        handle.resume();
}

void NotionSidebarImageCache::finish(const QUrl& url, const std::optional<QByteArray>& data)
{
    m_pending.remove(url);
    if (data) {
        if (m_images.size() >= entryLimit)
            m_images.erase(m_images.begin());
        m_images.insert(url, *data);
        return;
    }
    if (m_failed.size() >= entryLimit)
        m_failed.clear();
    m_failed.insert(url, m_clock.now());
}

std::optional<QByteArray> NotionSidebarImageCache::thumbnail(const QByteArray& data)
{
    return NotionSidebarIconThumbnail::make(data);
}

} // namespace quaymark
