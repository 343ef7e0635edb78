#include "Foundation/Sleeper.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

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
