#pragma once

// The recorder's runs, awaitables and small helpers, shared by its two source files.

#include "Foundation/Scheduler.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include <QFuture>
#include <QFutureWatcher>

#include <coroutine>
#include <memory>
#include <stop_token>
#include <utility>
#include <vector>

namespace quaymark::tab_preview_recording {

inline QString recorderIdentity(const BrowserTabPreviewKey& key)
{
    return BrowserTabPreviewCache::logicalIdentity(key);
}

inline QString milliseconds(Duration elapsed)
{
    return QString::number(static_cast<double>(elapsed.count()), 'f', 1);
}

// The future's result once it has finished; the fallback when it ended without one (cancelled,
// or its promise dropped).
template <typename T>
struct FutureResult {
    QFuture<T> future;
    T fallback;

    bool await_ready() const noexcept { return future.isFinished() || future.isCanceled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto* watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, handle] {
            watcher->deleteLater();
            handle.resume();
        });
        watcher->setFuture(future);
    }
    T await_resume() const { return future.resultCount() > 0 ? future.result() : fallback; }
};

// A task the recorder can cancel: a wait ends at once, the checks after it see the flag.
struct Run {
    bool cancelled = false;
    bool done = false;
    std::stop_source stop;
    Scheduler::TaskId timer = 0;
    std::coroutine_handle<> waiting;              // suspended in a wait
    std::vector<std::coroutine_handle<>> waiters; // callers waiting for the end
};

// A wait on the scheduler that a cancel ends at once; resumes with whether it ran its course.
struct DelayAwaiter {
    Scheduler* scheduler = nullptr;
    std::shared_ptr<Run> run;
    Duration duration{0};

    bool await_ready() const noexcept { return !scheduler || run->cancelled; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        run->waiting = handle;
        run->timer = scheduler->after(duration, nullptr, [run = run] {
            run->timer = 0;
            if (const std::coroutine_handle<> waiting = std::exchange(run->waiting, {}))
                waiting.resume();
        });
    }
    bool await_resume() const noexcept { return scheduler && !run->cancelled; }
};

// The end of a run (at once when there is none or it has ended).
struct DoneAwaiter {
    std::shared_ptr<Run> run;
    bool await_ready() const noexcept { return !run || run->done; }
    void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

} // namespace quaymark::tab_preview_recording
