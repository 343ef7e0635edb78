#pragma once

#include <QObject>
#include <QUuid>

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <stop_token>

namespace quaymark {

// Lets one tab-preview capture run at a time; later requests wait in arrival order. Lives on one
// thread and is used from it. A waiting request whose stop token fires leaves the queue and is
// told it was not admitted.
class BrowserTabPreviewCaptureLimiter : public QObject {
public:
    explicit BrowserTabPreviewCaptureLimiter(QObject* parent = nullptr);
    ~BrowserTabPreviewCaptureLimiter() override;

    // True when the caller now holds the limiter and must call release() once; false when it was
    // stopped while it would have had to wait. A free limiter admits at once, stopped or not.
    QCoro::Task<bool> acquire(std::stop_token stop = {});
    // Hands the limiter to the oldest waiter, or frees it. Harmless while free.
    void release();

    bool isBusy() const { return m_isBusy; }
    int waiterCount() const { return static_cast<int>(m_waiters.size()); }

private:
    struct Waiter {
        QUuid id;
        std::coroutine_handle<> handle;
        bool* result = nullptr;
    };
    struct AcquireAwaiter;

    // Takes the waiter out of the queue and resumes it with false; nothing when it was admitted.
    void cancel(const QUuid& waiterID);

    bool m_isBusy = false;
    std::deque<Waiter> m_waiters;
};

} // namespace quaymark
