#include "Stores/DelayedRefreshSchedule.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quaymark {
namespace {

struct BurstCase {
    const char* name;
    DelayedRefreshMember member;
    std::vector<double> requestsAt; // seconds
    std::vector<double> refreshesAt;
};

class DelayedRefreshBurstTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P(DelayedRefreshBurstTest, RefreshTimes)
{
    const auto& c = GetParam();
    ManualScheduler scheduler;
    DelayedRefresh refresh(scheduler, c.member);
    std::vector<double> refreshedAt;
    double now = 0;
    auto advanceTo = [&](double t) {
        while (now + 0.005 < t) {
            scheduler.advance(seconds(0.01));
            now += 0.01;
        }
    };
    for (const double at : c.requestsAt) {
        advanceTo(at);
        refresh.request([&] { refreshedAt.push_back(scheduler.clock().monotonic().count() / 1000.0); });
    }
    advanceTo(now + 2.0);
    ASSERT_EQ(refreshedAt.size(), c.refreshesAt.size());
    for (size_t i = 0; i < refreshedAt.size(); ++i)
        EXPECT_NEAR(refreshedAt[i], c.refreshesAt[i], 0.011) << "refresh " << i;
    EXPECT_FALSE(refresh.hasPendingRefresh());
}

INSTANTIATE_TEST_SUITE_P(
    Members, DelayedRefreshBurstTest,
    ::testing::Values(
        // The Trash: a request 0.1 s after the first replaces it; one refresh at 0.22 s.
        BurstCase{"trashReplaces", DelayedRefreshMember::trashInfoSoon, {0, 0.1}, {0.22}},
        // Three disk callbacks within 0.1 s: one volume refresh 0.15 s after the third.
        BurstCase{"diskChangesCollapse", DelayedRefreshMember::volumeAfterDiskChange, {0, 0.05, 0.1}, {0.25}},
        // Requests far apart each refresh.
        BurstCase{"diskChangesApart", DelayedRefreshMember::volumeAfterDiskChange, {0, 0.5}, {0.15, 0.65}},
        // Running apps and volumes soon never collapse: every request refreshes after its own delay.
        BurstCase{"runningAppsEach", DelayedRefreshMember::runningAppsSoon, {0, 0.1}, {0.35, 0.45}},
        BurstCase{"volumesEach", DelayedRefreshMember::mountedVolumesSoon, {0, 0.2, 0.3}, {0.65, 0.85, 0.95}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DelayedRefreshTest, ReplacedRequestNeverRunsItsRefresh)
{
    ManualScheduler scheduler;
    DelayedRefresh refresh(scheduler, DelayedRefreshMember::trashInfoSoon);
    QList<int> runs;
    refresh.request([&] { runs.append(1); });
    scheduler.advance(seconds(0.1));
    refresh.request([&] { runs.append(2); });
    scheduler.advance(seconds(1));
    EXPECT_EQ(runs, QList<int>{2});
}

TEST(DelayedRefreshTest, PendingRefreshesEndWithTheOwner)
{
    ManualScheduler scheduler;
    int runs = 0;
    {
        DelayedRefresh refresh(scheduler, DelayedRefreshMember::runningAppsSoon);
        refresh.request([&] { ++runs; });
        refresh.request([&] { ++runs; });
        EXPECT_TRUE(refresh.hasPendingRefresh());
    }
    scheduler.advance(seconds(1));
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace quaymark
