#include "Services/Apps/AppTerminationWaiter.hpp"

#include "Foundation/Scheduler.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace termination_waiter_tests {

using namespace runtime_fakes;

// The waits the drawer's quit and force quit run, on a manual clock.
class TerminationWait : public ::testing::Test {
protected:
    std::shared_ptr<FakeRuntimeWorkspace> workspace = std::make_shared<FakeRuntimeWorkspace>();
    ManualScheduler scheduler;
    std::optional<bool> answer;
    Duration answeredAt{-1};

    void wait(QSet<QString> keys, Duration timeout)
    {
        [](TerminationWait* test, QSet<QString> keys, Duration timeout) -> QCoro::Task<void> {
            const bool stopped = co_await AppTerminationWaiter::waitUntilStopped(test->workspace, test->scheduler, std::move(keys), timeout);
            test->answer = stopped;
            test->answeredAt = test->scheduler.clock().monotonic();
        }(this, std::move(keys), timeout);
    }
};

TEST_F(TerminationWait, KeysOfAPathWithDotsAreTheCleanPath)
{
    EXPECT_EQ(AppTerminationWaiter::matchingIDs(QString(), QUrl::fromLocalFile("/Applications/./Tools/../Notes.app/"), std::nullopt),
              QSet<QString>{"path:/Applications/Notes.app"});
}

TEST_F(TerminationWait, AShortLimitTestsAtZeroAndTwoPausesThenGivesUp)
{
    workspace->applications = {process(5, "a", "/Applications/A.app")};
    wait({"pid:5"}, seconds(0.32));
    EXPECT_EQ(workspace->listings, 1);
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(answer);
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(workspace->listings, 3);
    EXPECT_EQ(answer, std::optional(false));
    EXPECT_EQ(answeredAt, seconds(0.4));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(TerminationWait, AnswersAtThePollAfterTheProcessEnded)
{
    workspace->applications = {process(5, "a", "/Applications/A.app")};
    wait({"pid:5"}, seconds(12));
    scheduler.advance(seconds(0.5));
    workspace->end(5);
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(answer, std::optional(true));
    EXPECT_EQ(answeredAt, seconds(0.6));
}

TEST_F(TerminationWait, AnotherInstanceOfTheSameBundleStillCounts)
{
    workspace->applications = {process(5, "a", "/Applications/A.app"), process(6, "a", "/Applications/A.app")};
    wait({"bundle:a", "pid:5"}, seconds(1));
    workspace->end(5);
    scheduler.advance(seconds(1.2));
    EXPECT_EQ(answer, std::optional(false));
    wait({"pid:5"}, seconds(1));
    EXPECT_EQ(answer, std::optional(true));
}

} // namespace termination_waiter_tests
} // namespace quaymark
