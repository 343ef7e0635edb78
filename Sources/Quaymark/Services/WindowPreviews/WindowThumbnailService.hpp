#pragma once

#include "Foundation/Clock.hpp"
#include "Services/WindowPreviews/WindowThumbnailProvider.hpp"

#include <QDateTime>
#include <QMutex>

#include <coroutine>
#include <deque>
#include <functional>
#include <list>

namespace quaymark {

// The thumbnails by window number with the time each was taken, bounded by count and by pixel
// bytes after every store (least recently stored or read go first). Age only marks an entry stale. Safe from any
// thread.
class WindowPreviewThumbnailCacheStore {
public:
    static constexpr int defaultCountLimit = 48;
    static constexpr qint64 defaultCostLimit = 64LL * 1024 * 1024;

    explicit WindowPreviewThumbnailCacheStore(const Clock& clock, Duration refreshTTL = seconds(5.0),
                                              int countLimit = defaultCountLimit, qint64 costLimit = defaultCostLimit);

    std::optional<WindowThumbnailCachedImage> cachedImage(quint32 windowID) const;
    void store(const QImage& image, quint32 windowID);
    void remove(quint32 windowID);
    void removeAll();
    int count() const;
    qint64 totalCost() const;
    // The bytes the picture's pixels take, rows padded and at its own depth; 0 for a null image.
    static qint64 cost(const QImage& image);

private:
    struct Entry {
        quint32 windowID = 0;
        QImage image;
        QDateTime capturedAt;
        qint64 cost = 0;
    };
    void evictLocked();

    const Clock& m_clock;
    Duration m_refreshTTL;
    int m_countLimit;
    qint64 m_costLimit;
    mutable QMutex m_mutex;
    mutable std::list<Entry> m_entries; // most recent first
    qint64 m_totalCost = 0;
};

// Hands out a fixed number of slots; further requests wait in arrival order. Waiting is not
// cancellable. Main thread.
class WindowPreviewCaptureLimiter {
public:
    explicit WindowPreviewCaptureLimiter(int limit = 2) : m_limit(limit) {}
    WindowPreviewCaptureLimiter(const WindowPreviewCaptureLimiter&) = delete;
    WindowPreviewCaptureLimiter& operator=(const WindowPreviewCaptureLimiter&) = delete;

    class Acquire {
    public:
        explicit Acquire(WindowPreviewCaptureLimiter& limiter) : m_limiter(limiter) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept;

    private:
        WindowPreviewCaptureLimiter& m_limiter;
    };
    // co_await returns once a slot is held.
    Acquire acquire() { return Acquire(*this); }
    // Passes the slot to the first waiter (resuming it here), or frees it.
    void release();

    int limit() const { return m_limit; }
    int activeCount() const { return m_activeCount; }
    int waiterCount() const { return static_cast<int>(m_waiters.size()); }
    int maximumObservedCount() const { return m_maximumObservedCount; }

private:
    void observe() { m_maximumObservedCount = std::max(m_maximumObservedCount, m_activeCount); }

    int m_limit;
    int m_activeCount = 0;
    std::deque<std::coroutine_handle<>> m_waiters;
    int m_maximumObservedCount = 0;
};

// The window-preview thumbnails: captures through an image function, at most two at a time, and
// keeps each result in a cache that answers at once (stale after 5 s). Main thread; the capture
// function does its blocking work elsewhere.
class WindowThumbnailService final : public WindowThumbnailProvider {
public:
    using ImageCapture = std::function<QCoro::Task<std::optional<QImage>>(quint32 windowID)>;

    WindowThumbnailService(ImageCapture imageCapture, const Clock& clock, Duration refreshTTL = seconds(5.0), int limit = 2);

    QCoro::Task<std::optional<QImage>> capture(quint32 windowID) override;
    // The same; isCancelled is asked before and after the capture, and a cancelled request answers
    // none and leaves the cache as it was.
    QCoro::Task<std::optional<QImage>> capture(quint32 windowID, std::function<bool()> isCancelled);
    std::optional<WindowThumbnailCachedImage> cachedImage(quint32 windowID) const override;
    void dropImage(quint32 windowID) override;
    void dropAllImages() override;
    // Its owner goes (and the clock with it): captures still running store nothing and answer none.
    void shutDown() { m_isShutDown = true; }

    const WindowPreviewThumbnailCacheStore& cacheStore() const { return m_cache; }
    const WindowPreviewCaptureLimiter& limiter() const { return m_limiter; }

private:
    ImageCapture m_imageCapture;
    WindowPreviewThumbnailCacheStore m_cache;
    WindowPreviewCaptureLimiter m_limiter;
    bool m_isShutDown = false;
};

} // namespace quaymark
