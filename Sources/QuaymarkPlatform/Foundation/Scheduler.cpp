#include "Foundation/Scheduler.hpp"

#include <QTimerEvent>

namespace quaymark {

namespace {

// An interval in whole seconds, rounded to the nearest, at least one.
Duration wholeSecondsOf(Duration interval)
{
    constexpr Duration::rep second = 1000;
    return Duration(std::max<Duration::rep>(1, (std::max<Duration::rep>(0, interval.count()) + second / 2) / second) * second);
}

} // namespace

QtScheduler::QtScheduler(const Clock& clock)
    : m_clock(clock)
{
}

QtScheduler::~QtScheduler()
{
    for (const Task& task : std::as_const(m_tasks))
        QObject::disconnect(task.contextGone);
}

Scheduler::TaskId QtScheduler::after(Duration delay, QObject* context, std::function<void()> work)
{
    return schedule(delay, false, context, std::move(work));
}

Scheduler::TaskId QtScheduler::every(Duration interval, QObject* context, std::function<void()> work)
{
    return schedule(interval, true, context, std::move(work));
}

Scheduler::TaskId QtScheduler::everyCoarse(Duration interval, QObject* context, std::function<void()> work)
{
    return schedule(wholeSecondsOf(interval), true, context, std::move(work), Qt::VeryCoarseTimer);
}

Scheduler::TaskId QtScheduler::schedule(Duration delay, bool repeating, QObject* context,
                                        std::function<void()> work, Qt::TimerType type)
{
    const TaskId id = m_nextId++;
    Task task;
    task.timerId = m_host.startTimer(std::chrono::milliseconds(std::max<Duration::rep>(0, delay.count())), type);
    task.repeating = repeating;
    task.hasContext = context != nullptr;
    task.guard = context;
    task.work = std::make_shared<std::function<void()>>(std::move(work));
    if (context)
        task.contextGone = QObject::connect(context, &QObject::destroyed, &m_host, [this, id] { cancel(id); });
    m_taskByTimer.insert(task.timerId, id);
    m_tasks.insert(id, std::move(task));
    return id;
}

void QtScheduler::TimerHost::timerEvent(QTimerEvent* event)
{
    m_scheduler.fire(event->timerId());
}

void QtScheduler::fire(int timerId)
{
    const auto found = m_taskByTimer.constFind(timerId);
    if (found == m_taskByTimer.cend())
        return;
    const TaskId id = found.value();
    const Task& task = m_tasks[id];
    if (task.hasContext && !task.guard) {
        cancel(id);
        return;
    }
    const std::shared_ptr<std::function<void()>> work = task.work;
    if (!task.repeating)
        cancel(id);
    (*work)();
}

void QtScheduler::cancel(TaskId id)
{
    const auto found = m_tasks.find(id);
    if (found == m_tasks.end())
        return;
    m_host.killTimer(found->timerId);
    m_taskByTimer.remove(found->timerId);
    QObject::disconnect(found->contextGone);
    m_tasks.erase(found);
}

bool QtScheduler::isPending(TaskId id) const
{
    return m_tasks.contains(id);
}

Scheduler::TaskId ManualScheduler::after(Duration delay, QObject* context, std::function<void()> work)
{
    return schedule(delay, Duration(0), context, std::move(work));
}

Scheduler::TaskId ManualScheduler::every(Duration interval, QObject* context, std::function<void()> work)
{
    // A repeating task with no interval would never let time move on.
    return schedule(interval, std::max(interval, Duration(1)), context, std::move(work));
}

Scheduler::TaskId ManualScheduler::everyCoarse(Duration interval, QObject* context, std::function<void()> work)
{
    constexpr Duration second{1000};
    const Duration every = wholeSecondsOf(interval);
    const Duration now = m_clock.monotonic();
    const Duration floor = Duration((now.count() / second.count()) * second.count());
    Duration due = floor + every;
    if (now - floor > second / 2)
        due += second;
    return schedule(due - now, every, context, std::move(work));
}

Scheduler::TaskId ManualScheduler::schedule(Duration delay, Duration interval, QObject* context,
                                            std::function<void()> work)
{
    const TaskId id = m_nextId++;
    Entry entry;
    entry.due = m_clock.monotonic() + std::max(delay, Duration(0));
    entry.interval = interval;
    entry.hasContext = context != nullptr;
    entry.context = context;
    entry.work = std::make_shared<std::function<void()>>(std::move(work));
    m_tasks.emplace(id, std::move(entry));
    return id;
}

void ManualScheduler::cancel(TaskId id)
{
    m_tasks.erase(id);
}

bool ManualScheduler::isPending(TaskId id) const
{
    return m_tasks.contains(id);
}

void ManualScheduler::advance(Duration by)
{
    const Duration target = m_clock.monotonic() + std::max(by, Duration(0));
    for (;;) {
        // Earliest due first; equal due times run in scheduling order (ids grow).
        auto next = m_tasks.end();
        for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
            if (it->second.due <= target && (next == m_tasks.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_tasks.end())
            break;
        const TaskId id = next->first;
        Entry& entry = next->second;
        if (entry.due > m_clock.monotonic())
            m_clock.advance(entry.due - m_clock.monotonic());
        if (entry.hasContext && !entry.context) {
            m_tasks.erase(next);
            continue;
        }
        auto work = entry.work;
        if (entry.interval.count() > 0) {
            // A repeating task keeps its id, so a cancel from inside its own work still holds.
            Entry again = entry;
            again.due = entry.due + entry.interval;
            m_tasks.erase(next);
            m_tasks.emplace(id, std::move(again));
        } else {
            m_tasks.erase(next);
        }
        (*work)();
    }
    if (target > m_clock.monotonic())
        m_clock.advance(target - m_clock.monotonic());
}

} // namespace quaymark
