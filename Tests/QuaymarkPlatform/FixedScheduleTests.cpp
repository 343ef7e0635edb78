#include "Foundation/FixedSchedule.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace std::chrono_literals;

TEST(FixedSchedule, BlockingWalkPausesBeforeEachStepAndStopsWhenAStepIsDone)
{
    ManualClock clock;
    ManualSleeper sleeper(clock);
    QList<Duration> stepTimes;
    const auto end = runFixedSchedule({0ms, 25ms, 60ms, 120ms}, sleeper, [&](int index) {
        stepTimes.append(clock.monotonic());
        return index == 2;
    });
    EXPECT_EQ(end, FixedScheduleEnd::stopped);
    EXPECT_EQ(stepTimes, QList<Duration>({0ms, 25ms, 85ms}));
    EXPECT_EQ(sleeper.pauses(), QList<Duration>({25ms, 60ms}));

    int steps = 0;
    bool cancelled = false;
    sleeper.reset();
    EXPECT_EQ(runFixedSchedule({10ms, 10ms}, sleeper, [&](int) { return ++steps, false; }), FixedScheduleEnd::finished);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(runFixedSchedule({10ms, 10ms}, sleeper, [&](int) { return cancelled = true, false; }, [&] { return cancelled; }),
              FixedScheduleEnd::cancelled);
}

namespace {

QCoro::Task<void> walkThreeSteps(ManualScheduler* scheduler, TaskSlot::Token token, QList<Duration>* stepTimes,
                                 std::optional<FixedScheduleEnd>* end)
{
    FixedSchedule pauses;
    pauses << 0ms << 50ms << 100ms;
    *end = co_await runFixedSchedule(pauses, *scheduler, token, [=](int) -> QCoro::Task<bool> {
        stepTimes->append(scheduler->clock().monotonic());
        co_return false;
    });
}

} // namespace

TEST(FixedSchedule, MainThreadWalkFollowsTheSchedulerAndEndsSilentlyOnceCancelled)
{
    ManualScheduler scheduler;
    TaskSlot slot;
    QList<Duration> stepTimes;
    std::optional<FixedScheduleEnd> end;
    auto walk = [&](TaskSlot::Token token) { walkThreeSteps(&scheduler, token, &stepTimes, &end); };
    walk(slot.start());
    EXPECT_EQ(stepTimes, QList<Duration>({0ms}));
    scheduler.advance(50ms);
    EXPECT_EQ(stepTimes, QList<Duration>({0ms, 50ms}));
    scheduler.advance(100ms);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, FixedScheduleEnd::finished);

    stepTimes.clear();
    end.reset();
    walk(slot.start());
    slot.start(); // replaced before its second step
    scheduler.advance(200ms);
    EXPECT_EQ(stepTimes.size(), 1);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, FixedScheduleEnd::cancelled);
}
