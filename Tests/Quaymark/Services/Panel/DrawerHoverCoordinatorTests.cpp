#include "Services/Panel/DrawerHoverCoordinator.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class DrawerHoverCoordinatorTest : public ::testing::Test {
protected:
    // Runs the polls up to the given time after the request (the polls fall every 40 ms).
    void advanceTo(Duration sinceStart) { scheduler.advance(sinceStart - (scheduler.clock().monotonic() - start)); }

    std::function<void()> counting(int& count)
    {
        return [&count] { ++count; };
    }

    ManualScheduler scheduler;
    Duration start = scheduler.clock().monotonic();
    QPointF pointer{200, 400};
    std::unique_ptr<DrawerHoverCoordinator> coordinator =
        std::make_unique<DrawerHoverCoordinator>(scheduler, [this] { return pointer; });
};

// How the pointer moves before each poll, and the poll (1-based) at which the drawer opens.
struct DrawerRestCase {
    const char* name;
    std::vector<double> stepBeforePoll; // points moved right before poll k; missing means still
    int opensAtPoll;                    // 0: never within the polls run
    int polls;
};

class DrawerHoverRestTest : public DrawerHoverCoordinatorTest, public ::testing::WithParamInterface<DrawerRestCase> {};

TEST_P(DrawerHoverRestTest, OpensOnlyAfterTheDelayAtRest)
{
    const DrawerRestCase& c = GetParam();
    int opened = 0;
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(opened));
    int openedAt = 0;
    for (int poll = 1; poll <= c.polls; ++poll) {
        if (poll - 1 < static_cast<int>(c.stepBeforePoll.size()))
            pointer += QPointF(0, c.stepBeforePoll[poll - 1]);
        advanceTo(DrawerHoverCoordinator::kPollInterval * poll);
        if (opened && !openedAt)
            openedAt = poll;
    }
    EXPECT_EQ(openedAt, c.opensAtPoll);
    EXPECT_LE(opened, 1);
    EXPECT_EQ(coordinator->activeDrawerID() == QStringLiteral("finder"), c.opensAtPoll != 0);
    EXPECT_EQ(coordinator->hasPendingSwitch(), c.opensAtPoll == 0);
    // The hovered drawer stays recorded after it opened, and while it waits.
    EXPECT_EQ(coordinator->hoveredDrawerID(), QStringLiteral("finder"));
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, DrawerHoverRestTest,
    ::testing::Values(DrawerRestCase{"still", {}, 3, 10},
                      DrawerRestCase{"threePointsPerPollIsRest", {3, 3, 3}, 3, 10},
                      DrawerRestCase{"keepsMoving", std::vector<double>(50, 3.5), 0, 50},
                      // A move at the second poll restarts the rest there: 120 ms later is poll 5.
                      DrawerRestCase{"movesOnceThenRests", {0, 10}, 5, 10},
                      DrawerRestCase{"movesUntilTheEnd", {4, 4, 4, 4, 4, 4}, 9, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawerHoverCoordinatorTest, TheActiveDrawersTransitAreaStretchesTheRestTo160ms)
{
    bool insideFinder = true;
    coordinator->registerTransitProtector(QStringLiteral("finder"), [&insideFinder](QPointF) { return insideFinder; });
    // Other drawers' tests do not count while they are not the active one.
    coordinator->registerTransitProtector(QStringLiteral("trash"), [](QPointF) { return true; });
    int finder = 0;
    coordinator->requestOpen(QStringLiteral("finder"), false, std::nullopt, counting(finder));
    ASSERT_EQ(finder, 1);
    ASSERT_EQ(coordinator->activeDrawerID(), QStringLiteral("finder"));

    // Protected: 0.16 s whatever the first-hover delay says; opens at the fourth poll.
    int settings = 0;
    start = scheduler.clock().monotonic();
    coordinator->requestOpen(QStringLiteral("settings"), true, 50ms, counting(settings));
    advanceTo(120ms);
    EXPECT_EQ(settings, 0);
    advanceTo(160ms);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("settings"));

    // Outside the active drawer's area the first-hover delay applies (here two polls).
    coordinator->releaseActiveDrawer(QStringLiteral("settings"));
    coordinator->setActiveDrawerID(QStringLiteral("finder"));
    insideFinder = false;
    int application = 0;
    start = scheduler.clock().monotonic();
    coordinator->requestOpen(QStringLiteral("application"), true, 80ms, counting(application));
    advanceTo(80ms);
    EXPECT_EQ(application, 1);

    // Hovering the active drawer's own button uses its own delay, not the switch delay.
    insideFinder = true;
    coordinator->setActiveDrawerID(QStringLiteral("finder"));
    coordinator->cancelPendingSwitch();
    int again = 0;
    start = scheduler.clock().monotonic();
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(again));
    advanceTo(120ms);
    EXPECT_EQ(again, 1);
}

TEST_F(DrawerHoverCoordinatorTest, ALaterTransitRegistrationReplacesTheEarlierOne)
{
    coordinator->registerTransitProtector(QStringLiteral("finder"), [](QPointF) { return true; });
    coordinator->registerTransitProtector(QStringLiteral("finder"), [](QPointF) { return false; });
    coordinator->setActiveDrawerID(QStringLiteral("finder"));
    int settings = 0;
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, counting(settings));
    advanceTo(120ms);
    EXPECT_EQ(settings, 1);

    // A removed test protects nothing.
    coordinator->registerTransitProtector(QStringLiteral("settings"), [](QPointF) { return true; });
    coordinator->removeTransitProtector(QStringLiteral("settings"));
    EXPECT_FALSE(coordinator->hasTransitProtector(QStringLiteral("settings")));
    int application = 0;
    start = scheduler.clock().monotonic();
    coordinator->requestOpen(QStringLiteral("application"), true, std::nullopt, counting(application));
    advanceTo(120ms);
    EXPECT_EQ(application, 1);
}

TEST_F(DrawerHoverCoordinatorTest, TheProtectorIsAskedAboutTheCurrentPointer)
{
    std::vector<QPointF> asked;
    coordinator->registerTransitProtector(QStringLiteral("finder"), [&asked](QPointF p) {
        asked.push_back(p);
        return true;
    });
    coordinator->setActiveDrawerID(QStringLiteral("finder"));
    pointer = QPointF(310, 520);
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, [] {});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front(), QPointF(310, 520));
}

TEST_F(DrawerHoverCoordinatorTest, ASecondHoverForThePendingDrawerDoesNotRestartTheWait)
{
    int first = 0;
    int second = 0;
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, counting(first));
    advanceTo(80ms);
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, counting(second));
    advanceTo(120ms);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Once open after its own hover, a further hover for it is ignored too.
    int third = 0;
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, counting(third));
    EXPECT_FALSE(coordinator->hasPendingSwitch());
    advanceTo(1s);
    EXPECT_EQ(third, 0);
}

TEST_F(DrawerHoverCoordinatorTest, AHoverForAnotherDrawerReplacesThePendingOne)
{
    int finder = 0;
    int settings = 0;
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(finder));
    advanceTo(80ms);
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, counting(settings));
    EXPECT_EQ(coordinator->hoveredDrawerID(), QStringLiteral("settings"));
    advanceTo(160ms);
    EXPECT_EQ(settings, 0); // its own wait started at 80 ms
    advanceTo(200ms);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(finder, 0);
}

TEST_F(DrawerHoverCoordinatorTest, AClickOpensAtOnceAndCancelsAnotherPendingHover)
{
    int finder = 0;
    int settings = 0;
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(finder));
    advanceTo(80ms);
    coordinator->requestOpen(QStringLiteral("settings"), false, std::nullopt, counting(settings));
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("settings"));
    EXPECT_FALSE(coordinator->hoveredDrawerID().has_value());
    EXPECT_FALSE(coordinator->hasPendingSwitch());
    advanceTo(2s);
    EXPECT_EQ(finder, 0);
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("settings"));
}

TEST_F(DrawerHoverCoordinatorTest, LeavingTheButtonCancelsOnlyItsOwnPendingOpen)
{
    coordinator->setActiveDrawerID(QStringLiteral("application"));
    int finder = 0;
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(finder));
    advanceTo(40ms);
    coordinator->cancelPendingSwitch(QStringLiteral("settings"));
    EXPECT_TRUE(coordinator->hasPendingSwitch());
    EXPECT_EQ(coordinator->hoveredDrawerID(), QStringLiteral("finder"));

    coordinator->cancelPendingSwitch(QStringLiteral("finder"));
    EXPECT_FALSE(coordinator->hasPendingSwitch());
    EXPECT_FALSE(coordinator->hoveredDrawerID().has_value());
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("application"));
    advanceTo(1s);
    EXPECT_EQ(finder, 0);

    // A full cancel ends any pending open.
    start = scheduler.clock().monotonic();
    coordinator->requestOpen(QStringLiteral("finder.link.1b4e28ba-2fa1-11d2-883f-0016d3cca427"), true, std::nullopt,
                             counting(finder));
    coordinator->cancelPendingSwitch();
    advanceTo(1s);
    EXPECT_EQ(finder, 0);
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("application"));
}

TEST_F(DrawerHoverCoordinatorTest, ReleasingANonActiveDrawerChangesNothing)
{
    coordinator->setActiveDrawerID(QStringLiteral("finder"));
    int settings = 0;
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, counting(settings));
    coordinator->releaseActiveDrawer(QStringLiteral("trash"));
    coordinator->releaseActiveDrawer(QStringLiteral("settings")); // pending, but not the open one
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("finder"));
    EXPECT_EQ(coordinator->hoveredDrawerID(), QStringLiteral("settings"));
    EXPECT_TRUE(coordinator->hasPendingSwitch());

    // The active drawer's release clears it but keeps another drawer's pending open.
    coordinator->releaseActiveDrawer(QStringLiteral("finder"));
    EXPECT_FALSE(coordinator->activeDrawerID().has_value());
    EXPECT_TRUE(coordinator->hasPendingSwitch());
    advanceTo(120ms);
    EXPECT_EQ(settings, 1);
}

TEST_F(DrawerHoverCoordinatorTest, ReleasingTheActiveDrawerCancelsItsOwnPendingHover)
{
    coordinator->setActiveDrawerID(QStringLiteral("finder"));
    int finder = 0;
    // A hover on the open drawer's own button is pending when that drawer closes.
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(finder));
    coordinator->releaseActiveDrawer(QStringLiteral("finder"));
    EXPECT_FALSE(coordinator->hasPendingSwitch());
    EXPECT_FALSE(coordinator->hoveredDrawerID().has_value());
    advanceTo(1s);
    EXPECT_EQ(finder, 0);
}

TEST_F(DrawerHoverCoordinatorTest, AnActionMayRequestTheNextOpen)
{
    int settings = 0;
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, [&] {
        coordinator->requestOpen(QStringLiteral("settings"), false, std::nullopt, counting(settings));
    });
    advanceTo(120ms);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("settings"));
}

TEST_F(DrawerHoverCoordinatorTest, APendingOpenEndsWithTheCoordinator)
{
    int finder = 0;
    coordinator->requestOpen(QStringLiteral("finder"), true, std::nullopt, counting(finder));
    coordinator.reset();
    scheduler.advance(1s);
    EXPECT_EQ(finder, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(DrawerHoverCoordinatorTest, TheSharedInstanceIsClearedWhenItGoes)
{
    DrawerHoverCoordinator::installShared(coordinator.get());
    EXPECT_EQ(DrawerHoverCoordinator::shared(), coordinator.get());
    coordinator.reset();
    EXPECT_EQ(DrawerHoverCoordinator::shared(), nullptr);
}

} // namespace
} // namespace quaymark
