#include "Services/TabPreviews/BrowserTabPreviewCaptureLimiter.hpp"

#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace quaymark {

struct BrowserTabPreviewCaptureLimiter::AcquireAwaiter {
    BrowserTabPreviewCaptureLimiter* limiter = nullptr;
    std::stop_token stop;
    QUuid id = QUuid::createUuid();
    bool result = false;
    std::shared_ptr<std::stop_callback<std::function<void()>>> onStop;

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        if (stop.stop_requested())
            return false; // resumes at once with false, nothing queued
        limiter->m_waiters.push_back(Waiter{id, handle, &result});
        // The stop may fire on any thread: it only queues the removal onto the limiter's thread.
        onStop = std::make_shared<std::stop_callback<std::function<void()>>>(stop, std::function<void()>([target = QPointer(limiter), waiterID = id] {
                           if (target)
                               QMetaObject::invokeMethod(
                                   target.data(),
                                   [target, waiterID] {
                                       if (target)
                                           target->cancel(waiterID);
                                   },
                                   Qt::QueuedConnection);
                       }));
        return true;
    }

    bool await_resume()
    {
        onStop.reset();
        return result;
    }
};

BrowserTabPreviewCaptureLimiter::BrowserTabPreviewCaptureLimiter(QObject* parent) : QObject(parent) {}

BrowserTabPreviewCaptureLimiter::~BrowserTabPreviewCaptureLimiter()
{
    // Waiters left at destruction are told they were not admitted.
    while (!m_waiters.empty()) {
        const Waiter waiter = m_waiters.front();
        m_waiters.pop_front();
        *waiter.result = false;
        waiter.handle.resume();
    }
}

QCoro::Task<bool> BrowserTabPreviewCaptureLimiter::acquire(std::stop_token stop)
{
    if (!m_isBusy) {
        m_isBusy = true;
        co_return true;
    }
    AcquireAwaiter awaiter;
    awaiter.limiter = this;
    awaiter.stop = std::move(stop);
    const bool admitted = co_await awaiter;
    co_return admitted;
}

void BrowserTabPreviewCaptureLimiter::release()
{
    if (m_waiters.empty()) {
        m_isBusy = false;
        return;
    }
    const Waiter next = m_waiters.front();
    m_waiters.pop_front();
    *next.result = true;
    next.handle.resume();
}

void BrowserTabPreviewCaptureLimiter::cancel(const QUuid& waiterID)
{
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        if (it->id != waiterID)
            continue;
        const Waiter waiter = *it;
        m_waiters.erase(it);
        *waiter.result = false;
        waiter.handle.resume();
        return;
    }
}

} // namespace quaymark
