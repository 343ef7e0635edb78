#include "Support/Panel/DrawerSearchReset.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

using namespace quaymark;

namespace {

class DrawerSearchResetTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    DrawerSearchReset reset{scheduler};
    QString query = "safari";
    int clears = 0;

    void close()
    {
        reset.drawerDidClose([this] {
            ++clears;
            query.clear();
        });
    }
};

TEST_F(DrawerSearchResetTest, UsedResultIsClearedAtOnceWhenTheDrawerShowsAgainEarly)
{
    reset.markResultUsed();
    close();
    scheduler.advance(seconds(0.1));
    EXPECT_EQ(query, "safari");
    reset.drawerDidShow();
    EXPECT_TRUE(query.isEmpty());
    EXPECT_EQ(clears, 1);
    scheduler.advance(seconds(10));
    EXPECT_EQ(clears, 1) << "the cancelled task must not run the action again";
}

TEST_F(DrawerSearchResetTest, UsedResultIsClearedShortlyAfterClose)
{
    reset.markResultUsed();
    close();
    scheduler.advance(seconds(0.22));
    EXPECT_EQ(clears, 0);
    scheduler.advance(seconds(0.02));
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(reset.isWaiting());
}

TEST_F(DrawerSearchResetTest, UnusedQuerySurvivesFiveSeconds)
{
    close();
    scheduler.advance(seconds(4));
    reset.drawerDidShow();
    EXPECT_EQ(query, "safari") << "reopening within 5 s keeps the query";
    scheduler.advance(seconds(10));
    EXPECT_EQ(clears, 0) << "the show dropped the pending clear";

    close();
    scheduler.advance(seconds(6));
    EXPECT_TRUE(query.isEmpty());
    EXPECT_EQ(clears, 1);
}

TEST_F(DrawerSearchResetTest, SecondCloseKeepsOnlyTheSecondActionWithItsOwnDelay)
{
    int firstRuns = 0;
    reset.drawerDidClose([&] { ++firstRuns; });
    scheduler.advance(seconds(1));
    reset.markResultUsed();
    close();
    scheduler.advance(seconds(0.23));
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(clears, 1);
    scheduler.advance(seconds(10));
    EXPECT_EQ(firstRuns, 0);
}

TEST_F(DrawerSearchResetTest, ReopenAfterUseThenCloseWithoutUseWaitsTheFullFiveSeconds)
{
    reset.markResultUsed();
    close();
    scheduler.advance(seconds(0.1));
    reset.drawerDidShow();
    ASSERT_EQ(clears, 1);

    query = "mail";
    close();
    scheduler.advance(seconds(4.9));
    EXPECT_EQ(query, "mail");
    scheduler.advance(seconds(0.1));
    EXPECT_TRUE(query.isEmpty());
    EXPECT_EQ(clears, 2);
}

TEST(DrawerSearchResetLifetimeTest, ReleasedResetNeverRunsTheWaitingAction)
{
    ManualScheduler scheduler;
    int runs = 0;
    auto reset = std::make_unique<DrawerSearchReset>(scheduler);
    reset->drawerDidClose([&] { ++runs; });
    reset.reset();
    scheduler.advance(seconds(10));
    EXPECT_EQ(runs, 0);
}

} // namespace
