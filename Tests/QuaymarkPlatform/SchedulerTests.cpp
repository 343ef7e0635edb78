#include "Foundation/Scheduler.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace std::chrono_literals;

TEST(ManualScheduler, RunsDelayedWorkInDueOrderOnlyWhenTimeReachesIt)
{
    ManualScheduler scheduler;
    QStringList ran;
    scheduler.after(300ms, nullptr, [&] { ran << "c"; });
    scheduler.after(100ms, nullptr, [&] { ran << "a"; });
    scheduler.after(100ms, nullptr, [&] { ran << "b"; }); // same due time: scheduling order

    scheduler.advance(99ms);
    EXPECT_TRUE(ran.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(ran, QStringList({"a", "b"}));
    scheduler.advance(1s);
    EXPECT_EQ(ran, QStringList({"a", "b", "c"}));
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(scheduler.clock().monotonic(), 1100ms);
}

TEST(ManualScheduler, WorkSeesTheClockAtItsDueTime)
{
    ManualScheduler scheduler;
    Duration seen{-1};
    scheduler.after(350ms, nullptr, [&] { seen = scheduler.clock().monotonic(); });
    scheduler.advance(2s);
    EXPECT_EQ(seen, 350ms);
}

TEST(ManualScheduler, RepeatsUntilCancelledEvenFromInsideItsWork)
{
    ManualScheduler scheduler;
    int ticks = 0;
    Scheduler::TaskId id = 0;
    id = scheduler.every(1s, nullptr, [&] {
        if (++ticks == 3)
            scheduler.cancel(id);
    });
    scheduler.advance(10s);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(scheduler.isPending(id));
}

TEST(ManualScheduler, CancelAndDeadContextDropWork)
{
    ManualScheduler scheduler;
    int ran = 0;
    const auto cancelled = scheduler.after(10ms, nullptr, [&] { ++ran; });
    scheduler.cancel(cancelled);
    {
        QObject context;
        scheduler.after(10ms, &context, [&] { ++ran; });
    }
    ScheduledTask owned(&scheduler, scheduler.after(10ms, nullptr, [&] { ++ran; }));
    owned = ScheduledTask(); // replacing cancels the old task
    scheduler.advance(1s);
    EXPECT_EQ(ran, 0);
}

TEST(ManualScheduler, WorkScheduledDuringAdvanceRunsWhenItFallsDue)
{
    ManualScheduler scheduler;
    QList<Duration> times;
    scheduler.after(100ms, nullptr, [&] {
        times << scheduler.clock().monotonic();
        scheduler.after(50ms, nullptr, [&] { times << scheduler.clock().monotonic(); });
    });
    scheduler.advance(120ms);
    EXPECT_EQ(times, QList<Duration>({100ms}));
    scheduler.advance(30ms);
    EXPECT_EQ(times, QList<Duration>({100ms, 150ms}));
}

TEST(ManualScheduler, CoarseTasksFireOnWholeSecondsAsQtPlacesVeryCoarseTimers)
{
    const struct {
        Duration start;
        Duration interval;
        Duration first;
        Duration second;
    } cases[] = {
        {0ms, 1s, 1s, 2s},
        {300ms, 1s, 1s, 2s},
        {500ms, 1s, 1s, 2s},       // a half second is not past it
        {501ms, 1s, 2s, 3s},       // past the half: one second more
        {1700ms, 3s, 5s, 8s},
        {200ms, 2400ms, 2s, 4s},   // the interval rounded to whole seconds
        {200ms, 0ms, 1s, 2s},      // at least one second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start.count() << " ms, interval " << c.interval.count() << " ms");
        ManualScheduler scheduler;
        scheduler.advance(c.start);
        QList<Duration> times;
        const auto id = scheduler.everyCoarse(c.interval, nullptr, [&] { times << scheduler.clock().monotonic(); });
        scheduler.advance(c.second - c.start);
        EXPECT_EQ(times, QList<Duration>({c.first, c.second}));
        scheduler.cancel(id);
        scheduler.advance(10s);
        EXPECT_EQ(times.size(), 2);
    }
}

TEST(ManualScheduler, CoarseTasksStartedApartFireTogether)
{
    ManualScheduler scheduler;
    QList<Duration> first;
    QList<Duration> second;
    scheduler.advance(200ms);
    scheduler.everyCoarse(1s, nullptr, [&] { first << scheduler.clock().monotonic(); });
    scheduler.advance(250ms);
    scheduler.everyCoarse(1s, nullptr, [&] { second << scheduler.clock().monotonic(); });
    scheduler.advance(3s);
    EXPECT_EQ(first, QList<Duration>({1s, 2s, 3s}));
    EXPECT_EQ(second, first);
}

namespace {
QCoro::Task<void> waitTwice(Scheduler& scheduler, QList<Duration>& marks)
{
    co_await scheduler.delay(seconds(0.35));
    marks << scheduler.clock().monotonic();
    co_await scheduler.delay(2s);
    marks << scheduler.clock().monotonic();
}
} // namespace

TEST(ManualScheduler, CoAwaitedDelayResumesWhenTheClockAdvances)
{
    ManualScheduler scheduler;
    QList<Duration> marks;
    auto task = waitTwice(scheduler, marks);
    EXPECT_TRUE(marks.isEmpty());
    scheduler.advance(349ms);
    EXPECT_TRUE(marks.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(marks, QList<Duration>({350ms}));
    scheduler.advance(5s);
    EXPECT_EQ(marks, QList<Duration>({350ms, 2350ms}));
    EXPECT_TRUE(task.isReady());
}

TEST(QtScheduler, RunsOnTheEventLoopAndHonoursCancel)
{
    QtScheduler scheduler;
    bool ran = false;
    bool cancelledRan = false;
    scheduler.after(5ms, nullptr, [&] { ran = true; });
    scheduler.cancel(scheduler.after(1ms, nullptr, [&] { cancelledRan = true; }));
    QElapsedTimer timer;
    timer.start();
    while (!ran && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(cancelledRan);
}

namespace {

// Exposes how many connections the object's destruction signal has.
class SchedulerContextProbe final : public QObject {
public:
    int destructionWatchers() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

// Counts the object churn a task would cause: children added, deletions posted.
class SchedulerChurnCounter final : public QObject {
public:
    int churn = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::DeferredDelete)
            ++churn;
        return false;
    }
};

template <typename Done>
void spinSchedulerLoopUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(QtScheduler, FinishedAndCancelledTasksLeaveNothingOnTheirContextOrTheLoop)
{
    QtScheduler scheduler;
    SchedulerContextProbe context;
    SchedulerChurnCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    int ran = 0;
    for (int i = 0; i < 20; ++i) {
        scheduler.after(0ms, &context, [&] { ++ran; });
        scheduler.cancel(scheduler.after(1h, &context, [] {}));
    }
    int repeats = 0;
    Scheduler::TaskId repeating = 0;
    repeating = scheduler.every(1ms, &context, [&] {
        if (++repeats == 3)
            scheduler.cancel(repeating);
    });
    spinSchedulerLoopUntil([&] { return ran == 20 && repeats == 3; });
    // A little longer: a repeating task cancelled from its own work stays cancelled.
    QElapsedTimer extra;
    extra.start();
    while (extra.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::instance()->removeEventFilter(&counter);

    EXPECT_EQ(ran, 20);
    EXPECT_EQ(repeats, 3);
    EXPECT_FALSE(scheduler.isPending(repeating));
    EXPECT_EQ(context.destructionWatchers(), 0);
    EXPECT_EQ(counter.churn, 0);
}

TEST(QtScheduler, DropsTheTaskOfADestroyedContextAndKeepsOthers)
{
    QtScheduler scheduler;
    auto context = std::make_unique<QObject>();
    bool dropped = false;
    bool kept = false;
    const Scheduler::TaskId gone = scheduler.after(1ms, context.get(), [&] { dropped = true; });
    scheduler.after(2ms, nullptr, [&] { kept = true; });
    context.reset();
    EXPECT_FALSE(scheduler.isPending(gone));
    spinSchedulerLoopUntil([&] { return kept; });
    EXPECT_TRUE(kept);
    EXPECT_FALSE(dropped);
}

TEST(QtScheduler, CoarseTasksStartedApartFireInOneWakeUpOfTheLoop)
{
    QtScheduler scheduler;
    int pass = 0;
    QList<int> firstPasses;
    QList<int> secondPasses;
    const auto spinUntil = [&](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 30000) {
            ++pass;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    ScheduledTask first(&scheduler, scheduler.everyCoarse(1s, nullptr, [&] { firstPasses << pass; }));
    // The second begins 0.3 s after the first fired: one-second timers of exact time would fire
    // that far apart, in wake-ups of their own.
    spinUntil([&] { return !firstPasses.isEmpty(); });
    ScheduledTask second;
    bool begun = false;
    scheduler.after(300ms, nullptr, [&] {
        second = ScheduledTask(&scheduler, scheduler.everyCoarse(1s, nullptr, [&] { secondPasses << pass; }));
        begun = true;
    });
    spinUntil([&] { return begun && secondPasses.size() >= 3; });
    first.cancel();
    second.cancel();
    ASSERT_GE(secondPasses.size(), 3);
    for (const int at : std::as_const(secondPasses))
        EXPECT_TRUE(firstPasses.contains(at)) << "the second task woke the loop on its own at pass " << at;
}

TEST(Seconds, RoundsToMilliseconds)
{
    EXPECT_EQ(seconds(0.12), 120ms);
    EXPECT_EQ(seconds(1.5), 1500ms);
    EXPECT_EQ(seconds(0.0004), 0ms);
}
