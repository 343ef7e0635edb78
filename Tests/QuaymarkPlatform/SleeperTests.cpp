#include "Foundation/Sleeper.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(WaitUntil, ChecksAtOnceThenPollsUntilTheDeadline)
{
    ManualClock clock;
    ManualClockSleeper sleeper(clock);

    // Already true: no sleep at all.
    EXPECT_TRUE(waitUntil(clock, sleeper, Duration(800), [] { return true; }));
    EXPECT_EQ(sleeper.count(), 0);

    // Never true: polls every 20 ms, the last sleep only what is left, and ends at the deadline.
    QList<Duration> checks;
    EXPECT_FALSE(waitUntil(clock, sleeper, Duration(50), [&] {
        checks << clock.monotonic();
        return false;
    }));
    EXPECT_EQ(checks, (QList<Duration>{Duration(0), Duration(20), Duration(40), Duration(50)}));
    EXPECT_EQ(sleeper.total(), Duration(50));

    // True once the world changed during a sleep.
    const Duration start = clock.monotonic();
    bool changed = false;
    sleeper.setHook([&](Duration now) { changed = now - start >= Duration(60); });
    EXPECT_TRUE(waitUntil(clock, sleeper, Duration(1400), [&] { return changed; }));
    EXPECT_EQ(clock.monotonic() - start, Duration(60));

    // No time-out: one check.
    int calls = 0;
    EXPECT_FALSE(waitUntil(clock, sleeper, Duration(0), [&] { return ++calls > 1; }));
    EXPECT_EQ(calls, 1);
}
