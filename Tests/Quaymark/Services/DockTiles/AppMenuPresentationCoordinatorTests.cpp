#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"

#include <QStringList>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// The coordinator with an environment that writes down what it is told.
class AppMenuPresentationCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppMenuPresentationCoordinator::Environment environment;
        environment.setPanelMenuProtection = [this](bool on) { calls.append(on ? "panel+" : "panel-"); };
        environment.setWindowPreviewMenuProtection = [this](bool on) { calls.append(on ? "window+" : "window-"); };
        coordinator.setEnvironment(std::move(environment));
    }

    AppMenuPresentationCoordinator coordinator;
    QStringList calls;
};

TEST_F(AppMenuPresentationCoordinatorTest, OverlappingMenusReleaseTheProtectionsOnlyWhenTheLastCloses)
{
    coordinator.begin();
    coordinator.begin();
    EXPECT_EQ(coordinator.activeMenuCount(), 2);
    EXPECT_EQ(calls, QStringList({"panel+", "window+", "panel+", "window+"})) << "set again at every begin";
    calls.clear();
    coordinator.end();
    EXPECT_EQ(coordinator.activeMenuCount(), 1);
    EXPECT_TRUE(calls.isEmpty()) << "the second menu still holds the panel and the drawer";
    coordinator.end();
    EXPECT_EQ(coordinator.activeMenuCount(), 0);
    EXPECT_EQ(calls, QStringList({"panel-", "window-"}));
}

TEST_F(AppMenuPresentationCoordinatorTest, AnEndAtZeroStaysAtZeroAndStillLiftsTheProtections)
{
    coordinator.end();
    EXPECT_EQ(coordinator.activeMenuCount(), 0);
    EXPECT_EQ(calls, QStringList({"panel-", "window-"}));
    calls.clear();
    coordinator.begin();
    coordinator.end();
    EXPECT_EQ(coordinator.activeMenuCount(), 0) << "the extra end did not go below zero";
    EXPECT_EQ(calls, QStringList({"panel+", "window+", "panel-", "window-"}));
}

} // namespace
