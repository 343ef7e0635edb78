#include "Foundation/CoalescedRefresh.hpp"
#include "Foundation/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

using namespace quaymark;

namespace {

using Decision = CoalescedRefresh::Decision;
using WhileRunning = CoalescedRefresh::WhileRunning;

} // namespace

TEST(CoalescedRefresh, RequestsDuringARunFollowThePolicy)
{
    struct Case {
        WhileRunning policy;
        bool force;
        Decision during;
        bool runsAgainAfter;
    };
    const Case cases[] = {
        {WhileRunning::RunsOnceMore, false, Decision::Queued, true},
        {WhileRunning::RunsOnceMore, true, Decision::Queued, true},
        {WhileRunning::ForcedRunsOnceMore, false, Decision::SkippedBusy, false},
        {WhileRunning::ForcedRunsOnceMore, true, Decision::Queued, true},
        {WhileRunning::Drops, true, Decision::SkippedBusy, false},
        {WhileRunning::ForcedSupersedes, false, Decision::SkippedBusy, false},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        CoalescedRefresh refresh(clock, {Duration(0), c.policy});
        ASSERT_EQ(refresh.request(), Decision::Start);
        const quint64 first = refresh.generation();
        EXPECT_EQ(refresh.request(c.force), c.during);
        EXPECT_EQ(refresh.request(c.force), c.during) << "a second request adds no second run";
        EXPECT_EQ(refresh.finish(first), c.runsAgainAfter);
        EXPECT_FALSE(refresh.isRunning());
        EXPECT_FALSE(refresh.hasPendingRun()) << "the remembered run is handed out once";
    }
}

TEST(CoalescedRefresh, AForcedRequestSupersedesTheRunningReadWhoseResultThenIsStale)
{
    ManualClock clock;
    CoalescedRefresh refresh(clock, {seconds(1.0), WhileRunning::ForcedSupersedes});
    ASSERT_EQ(refresh.request(), Decision::Start);
    const quint64 old = refresh.generation();
    ASSERT_EQ(refresh.request(true), Decision::Start);
    const quint64 newer = refresh.generation();
    EXPECT_FALSE(refresh.isCurrent(old));
    EXPECT_FALSE(refresh.finish(old));
    EXPECT_TRUE(refresh.isRunning()) << "the stale read ending does not end the newer one";
    EXPECT_TRUE(refresh.isCurrent(newer));
    refresh.finish(newer);
    EXPECT_FALSE(refresh.isRunning());
}

TEST(CoalescedRefresh, UnforcedRequestsKeepTheMinimumIntervalSinceTheLastStart)
{
    ManualClock clock;
    CoalescedRefresh refresh(clock, {seconds(4.0), WhileRunning::ForcedRunsOnceMore});
    ASSERT_EQ(refresh.request(), Decision::Start);
    refresh.finish(refresh.generation());
    clock.advance(seconds(3.9));
    EXPECT_EQ(refresh.request(), Decision::SkippedTooSoon);
    EXPECT_EQ(refresh.request(true), Decision::Start) << "a forced request ignores the interval";
    refresh.finish(refresh.generation());
    clock.advance(seconds(3.9));
    EXPECT_EQ(refresh.request(), Decision::SkippedTooSoon) << "the forced start counts as the last start";
    clock.advance(seconds(0.1));
    EXPECT_EQ(refresh.request(), Decision::Start);
}

TEST(CoalescedRefresh, InvalidateMakesTheRunUnderWayStaleButLetsItEnd)
{
    ManualClock clock;
    CoalescedRefresh refresh(clock);
    refresh.request();
    const quint64 run = refresh.generation();
    refresh.invalidate();
    EXPECT_FALSE(refresh.isCurrent(run));
    EXPECT_TRUE(refresh.isRunning());
    EXPECT_FALSE(refresh.finish(run));
    EXPECT_FALSE(refresh.isRunning()) << "the stale run still ends through its own generation";
    EXPECT_EQ(refresh.request(), CoalescedRefresh::Decision::Start);
}

TEST(CoalescedRefresh, AbandonLetsANewRunStartWhileTheOldReadIsStillOut)
{
    ManualClock clock;
    CoalescedRefresh refresh(clock, {seconds(4.0), CoalescedRefresh::WhileRunning::ForcedRunsOnceMore});
    ASSERT_EQ(refresh.request(true), CoalescedRefresh::Decision::Start);
    const quint64 abandoned = refresh.generation();
    EXPECT_EQ(refresh.request(true), CoalescedRefresh::Decision::Queued);
    refresh.abandon();
    EXPECT_FALSE(refresh.isRunning());
    EXPECT_FALSE(refresh.isCurrent(abandoned));
    EXPECT_TRUE(refresh.hasPendingRun()) << "the rerun asked for before stays asked for";
    ASSERT_EQ(refresh.request(true), CoalescedRefresh::Decision::Start);
    const quint64 newer = refresh.generation();
    EXPECT_FALSE(refresh.finish(abandoned));
    EXPECT_TRUE(refresh.isRunning()) << "the abandoned read's return ends nothing";
    EXPECT_FALSE(refresh.finish(newer));
    EXPECT_FALSE(refresh.isRunning());
}

TEST(CoalescedRefresh, RunDetachedReadsOffTheMainThreadAndPublishesOnIt)
{
    QObject owner;
    const QThread* mainThread = QThread::currentThread();
    const QThread* readThread = nullptr;
    const QThread* publishThread = nullptr;
    int published = 0;
    QEventLoop loop;
    CoalescedRefresh::runDetached(
        &owner,
        [&] {
            readThread = QThread::currentThread();
            return 41;
        },
        [&](int value) {
            publishThread = QThread::currentThread();
            published = value + 1;
            loop.quit();
        });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(published, 42);
    EXPECT_NE(readThread, mainThread);
    EXPECT_EQ(publishThread, mainThread);
}

TEST(CoalescedRefresh, RunDetachedPublishesNothingOnceTheOwnerIsGone)
{
    auto owner = std::make_unique<QObject>();
    bool published = false;
    QEventLoop loop;
    CoalescedRefresh::runDetached(
        owner.get(), [] { return 1; }, [&](int) { published = true; });
    owner.reset();
    SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5000));
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(published);
}
