#include "Services/WindowPreviews/WindowThumbnailService.hpp"

#include <algorithm>

namespace quaymark {

// MARK: Cache

WindowPreviewThumbnailCacheStore::WindowPreviewThumbnailCacheStore(const Clock& clock, Duration refreshTTL, int countLimit,
                                                                   qint64 costLimit)
    : m_clock(clock), m_refreshTTL(refreshTTL), m_countLimit(countLimit), m_costLimit(costLimit)
{
}

qint64 WindowPreviewThumbnailCacheStore::cost(const QImage& image)
{
    return image.isNull() ? 0 : static_cast<qint64>(image.sizeInBytes());
}

std::optional<WindowThumbnailCachedImage> WindowPreviewThumbnailCacheStore::cachedImage(quint32 windowID) const
{
    const QMutexLocker locker(&m_mutex);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [windowID](const Entry& entry) { return entry.windowID == windowID; });
    if (found == m_entries.end())
        return std::nullopt;
    m_entries.splice(m_entries.begin(), m_entries, found);
    const Entry& entry = m_entries.front();
    const qint64 age = entry.capturedAt.msecsTo(m_clock.now());
    return WindowThumbnailCachedImage{entry.image, age > m_refreshTTL.count()};
}

void WindowPreviewThumbnailCacheStore::store(const QImage& image, quint32 windowID)
{
    const QMutexLocker locker(&m_mutex);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [windowID](const Entry& entry) { return entry.windowID == windowID; });
    if (found != m_entries.end()) {
        m_totalCost -= found->cost;
        m_entries.erase(found);
    }
    Entry entry{windowID, image, m_clock.now(), cost(image)};
    // An entry larger than the whole budget is not kept (it would evict everything and then itself).
    if (entry.cost > m_costLimit)
        return;
    m_totalCost += entry.cost;
    m_entries.push_front(std::move(entry));
    evictLocked();
}

void WindowPreviewThumbnailCacheStore::evictLocked()
{
    while (!m_entries.empty() && (static_cast<int>(m_entries.size()) > m_countLimit || m_totalCost > m_costLimit)) {
        m_totalCost -= m_entries.back().cost;
        m_entries.pop_back();
    }
}

void WindowPreviewThumbnailCacheStore::remove(quint32 windowID)
{
    const QMutexLocker locker(&m_mutex);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [windowID](const Entry& entry) { return entry.windowID == windowID; });
    if (found == m_entries.end())
        return;
    m_totalCost -= found->cost;
    m_entries.erase(found);
}

void WindowPreviewThumbnailCacheStore::removeAll()
{
    const QMutexLocker locker(&m_mutex);
    m_entries.clear();
    m_totalCost = 0;
}

int WindowPreviewThumbnailCacheStore::count() const
{
    const QMutexLocker locker(&m_mutex);
    return static_cast<int>(m_entries.size());
}

qint64 WindowPreviewThumbnailCacheStore::totalCost() const
{
    const QMutexLocker locker(&m_mutex);
    return m_totalCost;
}

// MARK: Limiter

bool WindowPreviewCaptureLimiter::Acquire::await_ready() const noexcept
{
    if (m_limiter.m_activeCount >= m_limiter.m_limit)
        return false;
    ++m_limiter.m_activeCount;
    m_limiter.observe();
    return true;
}

void WindowPreviewCaptureLimiter::Acquire::await_suspend(std::coroutine_handle<> handle)
{
    m_limiter.m_waiters.push_back(handle);
}

void WindowPreviewCaptureLimiter::Acquire::await_resume() const noexcept
{
    m_limiter.observe();
}

void WindowPreviewCaptureLimiter::release()
{
    if (!m_waiters.empty()) {
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();
        return;
    }
    m_activeCount = std::max(0, m_activeCount - 1);
}

// MARK: Service

WindowThumbnailService::WindowThumbnailService(ImageCapture imageCapture, const Clock& clock, Duration refreshTTL, int limit)
    : m_imageCapture(std::move(imageCapture)), m_cache(clock, refreshTTL), m_limiter(limit)
{
}

QCoro::Task<std::optional<QImage>> WindowThumbnailService::capture(quint32 windowID)
{
    return capture(windowID, std::function<bool()>());
}

QCoro::Task<std::optional<QImage>> WindowThumbnailService::capture(quint32 windowID, std::function<bool()> isCancelled)
{
    const auto cancelled = [this, &isCancelled] { return m_isShutDown || (isCancelled && isCancelled()); };
    co_await m_limiter.acquire();
    if (cancelled()) {
        m_limiter.release();
        co_return std::nullopt;
    }
    std::optional<QImage> image;
    if (m_imageCapture)
        image = co_await m_imageCapture(windowID);
    m_limiter.release();
    if (cancelled() || !image)
        co_return std::nullopt;
    m_cache.store(*image, windowID);
    co_return image;
}

std::optional<WindowThumbnailCachedImage> WindowThumbnailService::cachedImage(quint32 windowID) const
{
    return m_cache.cachedImage(windowID);
}

void WindowThumbnailService::dropImage(quint32 windowID)
{
    m_cache.remove(windowID);
}

void WindowThumbnailService::dropAllImages()
{
    m_cache.removeAll();
}

} // namespace quaymark
