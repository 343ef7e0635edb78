#include "Foundation/Deadline.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace std::chrono_literals;

TEST(Deadline, PollsAtOnceThenEveryIntervalAndNeverSleepsPastTheDeadline)
{
    ManualClock clock;
    ManualSleeper sleeper(clock);
    int checks = 0;
    const Deadline deadline(clock, 50ms);
    EXPECT_FALSE(pollUntil(deadline, sleeper, [&] {
        ++checks;
        return false;
    }));
    // At 0, 20, 40 and at the deadline itself; the last pause is what was left.
    EXPECT_EQ(checks, 4);
    EXPECT_EQ(sleeper.pauses(), QList<Duration>({20ms, 20ms, 10ms}));
    EXPECT_TRUE(deadline.hasPassed());
    EXPECT_EQ(deadline.remaining(), 0ms);
    EXPECT_FALSE(deadline.pause(sleeper, 20ms));
    EXPECT_EQ(sleeper.pauses().size(), 3);
}

TEST(Deadline, StopsAsSoonAsTheConditionHolds)
{
    ManualClock clock;
    ManualSleeper sleeper(clock);
    bool ready = false;
    sleeper.setOnSleep([&](Duration) { ready = clock.monotonic() >= 60ms; });
    EXPECT_TRUE(pollUntil(Deadline(clock, 1s), sleeper, [&] { return ready; }));
    EXPECT_EQ(clock.monotonic(), 60ms);

    // Already true: no pause at all, even with no time left.
    ManualSleeper idle(clock);
    EXPECT_TRUE(pollUntil(Deadline(clock, 0ms), idle, [] { return true; }));
    EXPECT_TRUE(idle.pauses().isEmpty());
}

TEST(DeadlineWait, EvaluatesAtOnceThenInStepsUntilTheDeadline)
{
    ManualClock clock;
    ManualSleeper sleeper(clock);
    QList<Duration> evaluatedAt;
    const bool held = waitUntil(clock, sleeper, Duration(50), [&] {
        evaluatedAt.append(clock.monotonic());
        return false;
    });
    EXPECT_FALSE(held);
    // At once, after each 20 ms step, and once more at the deadline after the shorter last step.
    EXPECT_EQ(evaluatedAt, (QList<Duration>{Duration(0), Duration(20), Duration(40), Duration(50)}));
    EXPECT_EQ(sleeper.longest(), Duration(20));
    EXPECT_EQ(sleeper.slept(), Duration(50));
}

TEST(DeadlineWait, StopsAsSoonAsTheConditionHolds)
{
    ManualClock clock;
    ManualSleeper sleeper(clock);
    int evaluations = 0;
    EXPECT_TRUE(waitUntil(clock, sleeper, Duration(700), [&] { return ++evaluations == 3; }));
    EXPECT_EQ(clock.monotonic(), Duration(40));

    // Something that changes while the caller sleeps (another application answering late).
    bool ready = false;
    sleeper.setOnSleep([&](Duration now) { ready = now >= Duration(100); });
    EXPECT_TRUE(waitUntil(clock, sleeper, Duration(120), [&] { return ready; }));
    EXPECT_EQ(clock.monotonic(), Duration(100));

    // No time at all: one look.
    evaluations = 0;
    EXPECT_FALSE(waitUntil(clock, sleeper, Duration(0), [&] { ++evaluations; return false; }));
    EXPECT_EQ(evaluations, 1);
}
