#include "Services/Apps/WindowFrameEngine.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace desktopbuilder;

const QRectF kPrimaryFrame{0, 0, 1512, 982};

class WindowFrameEngineTest : public ::testing::Test {
protected:
    WindowFrameEngineTest()
    {
        SimulatedDesktopState state = trustedState();
        state.applications = {app(200, "com.example.Terminal", "Terminal"), app(300, "com.example.Notes", "Notes"),
                              app(400, "com.example.Dock", "Dock")};
        desktop = make(std::move(state));
        desktop->openWindow(window(11, 200, "back", {100, 100, 400, 300}));
        desktop->openWindow(window(21, 300, "middle", {200, 200, 400, 300}));
        desktop->openWindow(window(12, 200, "front", {300, 300, 400, 300}));
        auto overlay = window(41, 400, "overlay", {0, 0, 1512, 30});
        overlay.layer = 20;
        desktop->openWindow(overlay);
        engine = std::make_unique<WindowFrameEngine>(desktop->platform().accessibility, desktop->platform().windowServer);
    }

    AccessibilityElement element(quint32 number) const { return desktop->accessibility().windowElement(number); }
    WindowFrameEngine::Target target(quint32 number) const
    {
        const qint32 pid = desktop->window(number)->ownerPid;
        return {pid, desktop->accessibility().applicationElement(pid), element(number), desktop->window(number)->bounds,
                std::nullopt};
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<WindowFrameEngine> engine;
};

TEST_F(WindowFrameEngineTest, RecentApplicationsAreTheOwnersOfOrdinaryOnScreenWindowsFrontToBack)
{
    EXPECT_EQ(engine->recentAppPIDs({}, 5), (QList<qint32>{200, 300}));
    EXPECT_EQ(engine->recentAppPIDs({}, 1), QList<qint32>{200});
    EXPECT_EQ(engine->recentAppPIDs({200}, 5), QList<qint32>{300});
    desktop->setWindowMinimized(21, true);
    EXPECT_EQ(engine->recentAppPIDs({200}, 5), QList<qint32>{});
}

TEST_F(WindowFrameEngineTest, FramesAreReadWithOrWithoutTheWindowNumberLookup)
{
    EXPECT_EQ(engine->frame(element(12)), QRectF(300, 300, 400, 300));
    desktop->setWindowNumberLookupAvailable(false);
    EXPECT_EQ(engine->frame(element(12)), QRectF(300, 300, 400, 300));
    desktop->closeWindow(12);
    EXPECT_FALSE(engine->frame(element(12)));
}

TEST_F(WindowFrameEngineTest, MovesTakeAppKitFramesAndUnminimiseTheWindow)
{
    desktop->setWindowMinimized(11, true);
    // AppKit (10, 82) with height 600 is the top-left origin (10, 982 - 682).
    EXPECT_TRUE(engine->move(target(11), {10, 82, 800, 600}, kPrimaryFrame, true));
    EXPECT_EQ(desktop->window(11)->bounds, QRectF(10, 300, 800, 600));
    EXPECT_FALSE(desktop->window(11)->isMinimized);

    EXPECT_TRUE(engine->move(target(11), {50, 182, 200, 200}, kPrimaryFrame, false));
    EXPECT_EQ(desktop->window(11)->bounds, QRectF(50, 600, 800, 600)) << "placed by the requested top edge, not resized";

    const auto gone = target(21);
    desktop->closeWindow(21);
    EXPECT_FALSE(engine->move(gone, {0, 0, 100, 100}, kPrimaryFrame, true));
}

} // namespace
} // namespace quaymark
