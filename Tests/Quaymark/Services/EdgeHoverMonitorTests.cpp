#include "PanelFixture.hpp"

#include "Services/EdgeHoverMonitor.hpp"
#include "Services/HoverDrawerController.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

struct BandCase {
    const char* name;
    QPointF point;
    double triggerWidth;
    bool inBand;
};

class EdgeBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(EdgeBandTest, Membership)
{
    const auto& c = GetParam();
    EXPECT_EQ(EdgeHoverMonitor::isInEdgeBand(c.point, kPrimaryFrame, c.triggerWidth), c.inBand);
}

INSTANTIATE_TEST_SUITE_P(Points, EdgeBandTest,
                         ::testing::Values(BandCase{"leftEdge", {0, 450}, 3, true},
                                           BandCase{"atTriggerWidth", {3, 450}, 3, true},
                                           BandCase{"pastTriggerWidth", {3.5, 450}, 3, false},
                                           BandCase{"widerTrigger", {11, 450}, 12, true},
                                           BandCase{"bottomMarginStart", {0, 80}, 3, true},
                                           BandCase{"inBottomMargin", {0, 79.5}, 3, false},
                                           BandCase{"inTopMargin", {0, 820}, 3, false},
                                           BandCase{"justBelowTopMargin", {0, 819.5}, 3, true},
                                           BandCase{"offScreen", {-1, 450}, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class EdgeHoverMonitorTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        monitor = std::make_unique<EdgeHoverMonitor>(*controller);
        monitor->isApplicationActive = [] { return false; };
        monitor->isMouseInQuaymarkWindow = [](const QPointF&) { return false; };
        monitor->start(&state);
    }
    void TearDown() override { monitor.reset(); }

    void pointerAt(QPointF p) { desktop->movePointer(p); }
    void advance(double s) { scheduler.advance(seconds(s)); }

    std::unique_ptr<EdgeHoverMonitor> monitor;
};

TEST_F(EdgeHoverMonitorTest, HoveringTheBandOpensThePanelAndLeavingHidesIt)
{
    pointerAt({1, 450});
    advance(0.11);
    EXPECT_FALSE(controller->isShown()) << "nothing before the first tick";
    advance(0.01);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::edgeHover()});
    EXPECT_EQ(monitor->activeEdgeScreenFrame(), kPrimaryFrame);
    EXPECT_EQ(didShow, 1);

    // Resting in the band, then moving across the panel and within its 24-point reach: it stays.
    advance(0.5);
    pointerAt({200, 450});
    advance(0.5);
    pointerAt({368 + 23, 450});
    advance(0.5);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(didShow, 1);

    pointerAt({800, 450});
    advance(0.12);
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(didHide, 1);
    EXPECT_FALSE(monitor->activeEdgeScreenFrame());
}

TEST_F(EdgeHoverMonitorTest, BandOfTheRightScreenOpensThePanelThere)
{
    pointerAt({1441, 500});
    advance(0.12);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->currentScreen()->id, kSecondID);
    EXPECT_EQ(controller->restingFrame(), QRectF(1448, 8, 360, 1064));
}

TEST_F(EdgeHoverMonitorTest, CentredPositionsIgnoreTheBand)
{
    state.current.displayPosition = PanelDisplayPosition::center;
    pointerAt({1, 450});
    advance(1.0);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(EdgeHoverMonitorTest, OtherReasonsSurviveTheHide)
{
    controller->show(Reason::menu(), screen(kPrimaryID), true, false, false);
    pointerAt({1, 450});
    advance(0.12);
    pointerAt({800, 450});
    advance(0.24);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::menu()});
}

TEST_F(EdgeHoverMonitorTest, PanelActionProtectionHoldsUntilThePointerMovedAndTimePassed)
{
    pointerAt({1, 450});
    advance(0.12);
    pointerAt({900, 450});
    monitor->armPanelActionProtection();
    advance(1.0);
    EXPECT_TRUE(controller->isShown()) << "the pointer has not moved from where the action happened";
    pointerAt({903, 450});
    advance(0.24);
    EXPECT_TRUE(controller->isShown()) << "0.3 s have not passed since the pointer moved";
    advance(0.24);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(EdgeHoverMonitorTest, ProgramWindowsInUsePauseSupervision)
{
    pointerAt({1, 450});
    advance(0.12);
    monitor->windowInteraction().activeWindowIDs.insert(QStringLiteral("shortcutEditor"));
    pointerAt({900, 450});
    advance(1.0);
    EXPECT_TRUE(controller->isShown());

    // Closed again: supervision waits for the pointer over one of the program's windows.
    monitor->windowInteraction().activeWindowIDs.clear();
    monitor->windowInteraction().waitsForQuaymarkSurfaceReturn = true;
    monitor->isApplicationActive = [] { return true; };
    advance(1.0);
    EXPECT_TRUE(controller->isShown());
    monitor->isMouseInQuaymarkWindow = [](const QPointF&) { return true; };
    advance(0.12);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(monitor->windowInteraction().waitsForQuaymarkSurfaceReturn);
}

TEST_F(EdgeHoverMonitorTest, AnOpenDrawerHoldsThePanelAndClosesWhenLeft)
{
    HoverDrawerController::Configuration c;
    c.drawerID = QStringLiteral("settings");
    c.width = [](double available) { return std::min(available, 780.0); };
    c.minWidth = 360;
    c.closeDelay = 0.18;
    HoverDrawerController drawer(c, *controller, nullptr, &notifications);
    drawer.animationsAllowed = [] { return false; };
    monitor->addDrawer(&drawer);

    pointerAt({1, 450});
    advance(0.12);
    drawer.show(QPointF(200, 450), false, false);
    ASSERT_TRUE(drawer.isVisible());

    // Far into the drawer, outside the panel's reach: the drawer holds the panel.
    pointerAt({900, 450});
    advance(0.5);
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(drawer.isVisible());

    // Out of both: the drawer's close is scheduled and the panel hides at once with it.
    pointerAt({1300, 880});
    advance(0.12);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(drawer.isVisible());
}

} // namespace
} // namespace quaymark::panel_test
