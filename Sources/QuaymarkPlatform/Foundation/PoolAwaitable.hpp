#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// Awaiting it runs the job on the shared pool and resumes the awaiting coroutine on the main
// thread with its result. Lighter than awaiting a future (no watcher object per wait). Name it
// before awaiting it: no temporary in the awaited expression.
template <typename R>
class PoolAwaitable {
public:
    explicit PoolAwaitable(std::function<R()> job, int priority = 0) : m_job(std::move(job)), m_priority(priority) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        SerialQueue::runConcurrently(
            [state = m_state, job = std::move(m_job), waiting] {
                state->emplace(job());
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
            },
            m_priority);
    }
    R await_resume() { return std::move(**m_state); }

private:
    std::function<R()> m_job;
    int m_priority = 0;
    std::shared_ptr<std::optional<R>> m_state = std::make_shared<std::optional<R>>();
};

} // namespace quaymark
