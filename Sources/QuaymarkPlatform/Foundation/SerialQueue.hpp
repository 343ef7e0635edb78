#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>

namespace quaymark {

class WorkerPool;

// Jobs run one at a time, in the order they were queued, on a thread lent by a worker pool for
// as long as the queue has work: a queue with nothing to do holds no thread. Pooled queues share
// one pool that starts a thread when every thread it has is busy, so a job that waits for another
// queue's job cannot starve it; a dedicated queue, for jobs that block for long (a process or socket
// wait), lends its own thread. Idle threads retire after a few seconds, a pool's only one after 20.
// While a job runs, its thread carries threadName(label) as its name.
// co_await queue.submit(...) resumes the caller on its own thread with the job's result.
class SerialQueue {
public:
    enum class Kind { pooled, dedicated };

    // Threads the pooled queues share at most: a guard against runaway growth, far above the
    // number of queues that are busy at once.
    static constexpr int sharedPoolThreadLimit = 64;
    // How long an idle pool thread waits for work before it ends.
    static constexpr std::chrono::seconds idleThreadRetirement{5};
    // Jobs a pooled queue runs in one turn before it lets the others' turns go first.
    static constexpr int jobsPerTurn = 32;

    explicit SerialQueue(QString label, Kind kind = Kind::pooled);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    // Runs the jobs already queued, then lets its thread go.
    ~SerialQueue();

    const QString& label() const;

    void async(std::function<void()> job);

    template <typename F>
    auto submit(F&& job) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        async([promise, job = std::forward<F>(job)]() mutable {
            if constexpr (std::is_void_v<R>) {
                job();
            } else {
                promise->addResult(job());
            }
            promise->finish();
        });
        return future;
    }

    // Runs a job in the queue's order and returns its result, blocking the caller: on the caller's
    // own thread while the queue is idle (no thread is woken or started for it), else after the jobs
    // queued before it. Called from one of the queue's own jobs, it runs the job at once. The job
    // must not end its own queue.
    template <typename F>
    auto sync(F&& job) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (isCurrent())
            return job();
        if (std::shared_ptr<Strand> taken = enterIfIdle()) {
            const struct Leave {
                std::shared_ptr<Strand> strand;
                ~Leave() { leaveInline(strand); }
            } leave{std::move(taken)};
            return job();
        }
        QFuture<R> future = submit(std::forward<F>(job));
        future.waitForFinished();
        if constexpr (!std::is_void_v<R>)
            return future.result();
    }

    // Blocks until every job queued before this call has run. Never call it from the queue itself.
    void waitUntilIdle();
    bool isCurrent() const;

    // The thread name of a queue's jobs: the label without the program's reverse-domain prefix,
    // cut to the 15 bytes a thread name holds.
    static QByteArray threadName(const QString& label);
    // Runs a job on the shared pool, beside every other job (no order, no strand): the one home of
    // the program's unordered background work, so that its threads retire with the queues'. A job
    // waiting for a thread starts before the waiting jobs of a lower priority.
    static void runConcurrently(std::function<void()> job, int priority = 0);
    // Threads of the shared pool alive now, busy or idle.
    static int sharedPoolThreads();
    // Blocks until no job of any pooled queue is queued or running, or the time-out passed
    // (whether it got there): before a process's static objects go, a job must not be using them.
    static bool waitForSharedPoolWork(std::chrono::milliseconds timeout);

    struct Strand;

private:
    // sync's inline turn: takes the strand when no turn holds it, and gives it back (to a turn for
    // the jobs queued meanwhile) with the caller's thread name and strand restored.
    std::shared_ptr<Strand> enterIfIdle() const;
    static void leaveInline(const std::shared_ptr<Strand>& strand);

    std::shared_ptr<WorkerPool> m_ownPool;
    std::shared_ptr<Strand> m_strand;
};

} // namespace quaymark
