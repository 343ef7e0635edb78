#include "Services/TabPreviews/BrowserTabPreviewCaptureLimiter.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>
#include <vector>

namespace quaymark {
namespace {

// One caller: records what acquire() answered.
QCoro::Task<void> limiterCaller(BrowserTabPreviewCaptureLimiter* limiter, std::stop_token stop,
                                std::vector<int>* order, int id, std::optional<bool>* answer)
{
    const bool admitted = co_await limiter->acquire(stop);
    *answer = admitted;
    if (admitted)
        order->push_back(id);
}

struct LimiterCallers {
    BrowserTabPreviewCaptureLimiter limiter;
    std::vector<int> order;
    std::vector<std::stop_source> stops = std::vector<std::stop_source>(4);
    std::vector<std::optional<bool>> answers = std::vector<std::optional<bool>>(4);
    std::vector<QCoro::Task<void>> tasks;

    void call(int id) { tasks.push_back(limiterCaller(&limiter, stops[id].get_token(), &order, id, &answers[id])); }
};

TEST(BrowserTabPreviewCaptureLimiter, AdmitsOneAtATimeInArrivalOrder)
{
    LimiterCallers callers;
    for (int id : {0, 1, 2})
        callers.call(id);
    EXPECT_EQ(callers.order, std::vector<int>({0}));
    EXPECT_EQ(callers.limiter.waiterCount(), 2);
    callers.limiter.release();
    EXPECT_EQ(callers.order, std::vector<int>({0, 1}));
    callers.limiter.release();
    EXPECT_EQ(callers.order, std::vector<int>({0, 1, 2}));
    EXPECT_TRUE(callers.limiter.isBusy());
    callers.limiter.release();
    EXPECT_FALSE(callers.limiter.isBusy());
    callers.limiter.release(); // while free: stays free
    EXPECT_FALSE(callers.limiter.isBusy());
}

TEST(BrowserTabPreviewCaptureLimiter, AStoppedWaiterLeavesTheQueue)
{
    LimiterCallers callers;
    for (int id : {0, 1, 2, 3})
        callers.call(id);
    callers.stops[2].request_stop();
    EXPECT_FALSE(callers.answers[2].has_value()); // the removal hops onto the limiter's thread
    QCoreApplication::processEvents();
    EXPECT_EQ(callers.answers[2], std::optional<bool>(false));
    EXPECT_EQ(callers.limiter.waiterCount(), 2);
    callers.limiter.release();
    callers.limiter.release();
    EXPECT_EQ(callers.order, std::vector<int>({0, 1, 3}));
}

TEST(BrowserTabPreviewCaptureLimiter, AnAlreadyStoppedCallerIsAdmittedOnlyWhenFree)
{
    LimiterCallers callers;
    callers.stops[0].request_stop();
    callers.stops[1].request_stop();
    callers.call(0);
    EXPECT_EQ(callers.answers[0], std::optional<bool>(true));
    callers.call(1);
    EXPECT_EQ(callers.answers[1], std::optional<bool>(false));
    EXPECT_EQ(callers.limiter.waiterCount(), 0);
    callers.limiter.release();
    EXPECT_FALSE(callers.limiter.isBusy());
}

TEST(BrowserTabPreviewCaptureLimiter, AStopAfterAdmissionChangesNothing)
{
    LimiterCallers callers;
    callers.call(0);
    callers.call(1);
    callers.call(2);
    callers.limiter.release(); // admits 1
    callers.stops[1].request_stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(callers.answers[1], std::optional<bool>(true));
    EXPECT_EQ(callers.limiter.waiterCount(), 1);
    callers.limiter.release();
    EXPECT_EQ(callers.order, std::vector<int>({0, 1, 2}));
}

} // namespace
} // namespace quaymark
