#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Awaits one blocking step on the shared pool and resumes the caller on the main thread.
template <class T>
class MotionWorkerStep {
public:
    // Ahead of background refreshes: the user waits for these steps.
    static constexpr int kPriority = 1;

    explicit MotionWorkerStep(std::function<T()> work) : m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        SerialQueue::runConcurrently(
            [result = m_result, work = std::move(m_work), handle] {
                *result = work();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
            },
            kPriority);
    }
    T await_resume() { return std::move(**m_result); }

private:
    std::function<T()> m_work;
    std::shared_ptr<std::optional<T>> m_result = std::make_shared<std::optional<T>>();
};

} // namespace quaymark
