#pragma once

#include "Foundation/Clock.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>

class QTimerEvent;

namespace quaymark {

// Runs work after a delay or repeatedly, on the thread that owns the scheduler.
// The program uses QtScheduler; tests use ManualScheduler and advance its clock.
class Scheduler {
public:
    using TaskId = quint64;

    virtual ~Scheduler() = default;
    virtual const Clock& clock() const = 0;

    // A task whose context object is destroyed before it fires is dropped.
    virtual TaskId after(Duration delay, QObject* context, std::function<void()> work) = 0;
    virtual TaskId every(Duration interval, QObject* context, std::function<void()> work) = 0;
    // Repeats on whole seconds of the clock, every whole number of seconds (the interval rounded,
    // at least one): such tasks fire together in one wake-up of the thread, each up to half a
    // second from where every() would have put it. For checks that need a second's precision.
    virtual TaskId everyCoarse(Duration interval, QObject* context, std::function<void()> work)
    {
        return every(interval, context, std::move(work));
    }
    virtual void cancel(TaskId id) = 0;
    virtual bool isPending(TaskId id) const = 0;

    class DelayAwaiter {
    public:
        DelayAwaiter(Scheduler& scheduler, Duration delay) : m_scheduler(scheduler), m_delay(delay) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_scheduler.after(m_delay, nullptr, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Scheduler& m_scheduler;
        Duration m_delay;
    };

    // co_await scheduler.delay(seconds(0.35));
    DelayAwaiter delay(Duration d) { return DelayAwaiter(*this, d); }
};

// Owns one scheduled task and cancels it when replaced or destroyed.
class ScheduledTask {
public:
    ScheduledTask() = default;
    ScheduledTask(Scheduler* scheduler, Scheduler::TaskId id) : m_scheduler(scheduler), m_id(id) {}
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;
    ScheduledTask(ScheduledTask&& other) noexcept { *this = std::move(other); }
    ScheduledTask& operator=(ScheduledTask&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_scheduler = std::exchange(other.m_scheduler, nullptr);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    ~ScheduledTask() { cancel(); }

    void cancel()
    {
        if (m_scheduler && m_id)
            m_scheduler->cancel(m_id);
        m_scheduler = nullptr;
        m_id = 0;
    }
    bool isPending() const { return m_scheduler && m_id && m_scheduler->isPending(m_id); }

private:
    Scheduler* m_scheduler = nullptr;
    Scheduler::TaskId m_id = 0;
};

class QtScheduler final : public Scheduler {
public:
    explicit QtScheduler(const Clock& clock = SystemClock::shared());
    ~QtScheduler() override;

    const Clock& clock() const override { return m_clock; }
    TaskId after(Duration delay, QObject* context, std::function<void()> work) override;
    TaskId every(Duration interval, QObject* context, std::function<void()> work) override;
    // Qt's very coarse timers, which fire on whole seconds of the monotonic clock.
    TaskId everyCoarse(Duration interval, QObject* context, std::function<void()> work) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;

private:
    // One object carries every task's Qt timer, so a task costs no object of its own.
    class TimerHost final : public QObject {
    public:
        explicit TimerHost(QtScheduler& scheduler) : m_scheduler(scheduler) {}

    protected:
        void timerEvent(QTimerEvent* event) override;

    private:
        QtScheduler& m_scheduler;
    };
    struct Task {
        int timerId = 0;
        bool repeating = false;
        bool hasContext = false;
        QPointer<QObject> guard;
        QMetaObject::Connection contextGone;
        // Shared: the work may cancel its own task while it runs.
        std::shared_ptr<std::function<void()>> work;
    };

    TaskId schedule(Duration delay, bool repeating, QObject* context, std::function<void()> work,
                    Qt::TimerType type = Qt::PreciseTimer);
    void fire(int timerId);

    const Clock& m_clock;
    TimerHost m_host{*this};
    QHash<TaskId, Task> m_tasks;
    QHash<int, TaskId> m_taskByTimer;
    TaskId m_nextId = 1;
};

// Time moves only through advance(); due tasks run in order of due time, then of scheduling.
class ManualScheduler final : public Scheduler {
public:
    ManualScheduler() = default;

    const Clock& clock() const override { return m_clock; }
    ManualClock& manualClock() { return m_clock; }
    TaskId after(Duration delay, QObject* context, std::function<void()> work) override;
    TaskId every(Duration interval, QObject* context, std::function<void()> work) override;
    // As Qt places very coarse timers: the first firing on the whole second that is the interval
    // after now rounded down, one more when now is past a half second; then every interval.
    TaskId everyCoarse(Duration interval, QObject* context, std::function<void()> work) override;
    void cancel(TaskId id) override;
    bool isPending(TaskId id) const override;

    // Moves the clock forward, running every task that falls due on the way.
    void advance(Duration by);
    // Runs what is due now (tasks scheduled with no delay).
    void runDue() { advance(Duration(0)); }
    int pendingCount() const { return static_cast<int>(m_tasks.size()); }

private:
    struct Entry {
        Duration due;
        Duration interval; // zero: runs once
        bool hasContext = false;
        QPointer<QObject> context;
        std::shared_ptr<std::function<void()>> work;
    };
    TaskId schedule(Duration delay, Duration interval, QObject* context, std::function<void()> work);

    ManualClock m_clock;
    std::map<TaskId, Entry> m_tasks;
    TaskId m_nextId = 1;
};

} // namespace quaymark
