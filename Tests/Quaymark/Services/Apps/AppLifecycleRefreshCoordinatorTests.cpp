#include "Services/Apps/AppLifecycleRefreshCoordinator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class AppLifecycleRefreshCoordinatorTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    std::vector<Duration> runs; // monotonic time of each refresh
    std::function<void()> refresh()
    {
        return [this] { runs.push_back(scheduler.clock().monotonic()); };
    }
};

TEST_F(AppLifecycleRefreshCoordinatorTest, BurstRunsOnceAfterTheLastRequest)
{
    AppLifecycleRefreshCoordinator coordinator(scheduler);
    coordinator.schedule(AppLifecycleRefreshCoordinator::afterLaunch, refresh());
    scheduler.advance(200ms);
    coordinator.schedule(AppLifecycleRefreshCoordinator::afterLaunch, refresh());
    scheduler.advance(200ms);
    coordinator.schedule(AppLifecycleRefreshCoordinator::afterLaunch, refresh());
    EXPECT_TRUE(coordinator.isWaiting());
    scheduler.advance(349ms);
    EXPECT_TRUE(runs.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], 750ms);
    EXPECT_FALSE(coordinator.isWaiting());
    scheduler.advance(5s);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(AppLifecycleRefreshCoordinatorTest, TerminationReplacesAPendingLaunchRefresh)
{
    AppLifecycleRefreshCoordinator coordinator(scheduler);
    coordinator.schedule(AppLifecycleRefreshCoordinator::afterLaunch, refresh());
    scheduler.advance(100ms);
    coordinator.schedule(AppLifecycleRefreshCoordinator::afterTermination, refresh());
    scheduler.advance(1s);
    EXPECT_EQ(runs, (std::vector<Duration>{180ms}));
}

TEST_F(AppLifecycleRefreshCoordinatorTest, ZeroDelayRunsLaterNeverInsideTheCall)
{
    AppLifecycleRefreshCoordinator coordinator(scheduler);
    coordinator.schedule(Duration(0), refresh());
    EXPECT_TRUE(runs.empty());
    scheduler.runDue();
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(AppLifecycleRefreshCoordinatorTest, ActionMayScheduleTheNextRefresh)
{
    AppLifecycleRefreshCoordinator coordinator(scheduler);
    int count = 0;
    std::function<void()> again = [&] {
        if (++count < 3)
            coordinator.schedule(100ms, again);
    };
    coordinator.schedule(100ms, again);
    scheduler.advance(1s);
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(coordinator.isWaiting());
}

TEST_F(AppLifecycleRefreshCoordinatorTest, RequestOfADestroyedCoordinatorIsDropped)
{
    auto coordinator = std::make_unique<AppLifecycleRefreshCoordinator>(scheduler);
    coordinator->schedule(100ms, refresh());
    coordinator.reset();
    scheduler.advance(1s);
    EXPECT_TRUE(runs.empty());
}

} // namespace
