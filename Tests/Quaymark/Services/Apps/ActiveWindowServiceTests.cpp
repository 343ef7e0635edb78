#include "Services/Apps/ActiveWindowService.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

TEST(ActiveWindowSelection, FrontMostNormalLayerMember)
{
    const QList<ActiveWindowCandidate> frontToBack{{9, 25}, {4, 0}, {7, 0}, {3, -1}};
    EXPECT_EQ(ActiveWindowSelectionPolicy::activeWindowID(frontToBack, {7, 4}), 4u);
    EXPECT_EQ(ActiveWindowSelectionPolicy::activeWindowID(frontToBack, {7}), 7u);
    EXPECT_EQ(ActiveWindowSelectionPolicy::activeWindowID(frontToBack, {9, 3}), std::nullopt);
    EXPECT_EQ(ActiveWindowSelectionPolicy::activeWindowID(frontToBack, {}), std::nullopt);
}

TEST(ActiveWindowService, FollowsTheWindowServersOrder)
{
    auto state = trustedState();
    state.applications = {app(100, "com.example.pages", "Pages")};
    state.windows = {window(1, 100, "A", QRectF(0, 0, 500, 400)), window(2, 100, "B", QRectF(50, 50, 500, 400))};
    auto desktop = make(state);
    ActiveWindowService service(desktop->platform().windowServer);
    EXPECT_EQ(service.activeWindowID({1, 2}), 1u);
    desktop->raiseWindow(2);
    EXPECT_EQ(service.activeWindowID({1, 2}), 2u);
    desktop->setWindowMinimized(2, true);
    EXPECT_EQ(service.activeWindowID({2}), std::nullopt);
    EXPECT_EQ(service.activeWindowID({}), std::nullopt);
}

} // namespace
