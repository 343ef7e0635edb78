#include "PanelFixture.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;
using platform::GlobalEventType;
using platform::MouseButton;

// A 1512 x 982 screen with a 200 x 32 camera housing at its top centre.
const QRectF kNotchedFrame{0, 0, 1512, 982};
const QRectF kNotchedVisible{0, 0, 1512, 950};
const QRectF kHousing{656, 950, 200, 32};
const QRectF kStrip{570, 896, 300, 4}; // the plain primary screen's 300 x 4 strip

platform::SimulatedDisplay notchedPrimary()
{
    auto d = display(kPrimaryID, kNotchedFrame, kNotchedVisible, true);
    d.display.setCameraHousing(kHousing);
    return d;
}

class NotchHoverTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        monitor = std::make_unique<EdgeHoverMonitor>(*controller);
        monitor->setEventMonitor(desktop->platform().eventMonitor);
        monitor->setConfigurationStore(&store);
        monitor->isApplicationActive = [] { return false; };
        monitor->isMouseInQuaymarkWindow = [](const QPointF&) { return false; };
    }
    void TearDown() override { monitor.reset(); }

    void useNotchedPrimary()
    {
        desktop->setDisplays({notchedPrimary(), display(kSecondID, {1512, 0, 1920, 1080}, {1512, 0, 1920, 1080}, false)});
    }
    void setOption(bool on)
    {
        store.updateConfiguration([on](QuaymarkConfiguration& c) { c.notchHoverOpensMainPanel = on; });
    }
    void moveTo(QPointF p)
    {
        desktop->movePointer(p);
        desktop->eventMonitor().send(platform::GlobalEvent{GlobalEventType::MouseMoved});
    }
    void advance(double s) { scheduler.advance(seconds(s)); }

    QuaymarkConfigurationStore store{folder.filePath(QStringLiteral("configuration.json"))};
    std::unique_ptr<EdgeHoverMonitor> monitor;
};

struct ScreenCase {
    const char* name;
    bool notched;
    PanelDisplayPosition position;
    QRectF region;
};

class NotchHoverScreenTest : public NotchHoverTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(NotchHoverScreenTest, EnteringTheRegionOpensThePanelWhichStaysOneSecondAfterLeaving)
{
    const auto& c = GetParam();
    if (c.notched)
        useNotchedPrimary();
    state.current.displayPosition = c.position;
    setOption(true);
    monitor->start(&state);
    ASSERT_EQ(monitor->notchRegions().size(), 2);
    EXPECT_EQ(monitor->notchRegions().first().region, c.region);

    // Just below the region, then just beside it: nothing opens.
    const QPointF inside(c.region.center().x(), c.region.bottom() - 1);
    moveTo({inside.x(), c.region.y() - 1});
    moveTo({c.region.x() - 1, inside.y()});
    advance(0.24);
    EXPECT_FALSE(controller->isShown());

    // The pointer event opens it before any tick, on the notch's screen.
    moveTo(inside);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::edgeHover()});
    EXPECT_EQ(controller->currentScreen()->id, kPrimaryID);
    EXPECT_EQ(monitor->activeEdgeScreenFrame(), c.notched ? kNotchedFrame : kPrimaryFrame);
    advance(0.36);
    EXPECT_EQ(didShow, 1);

    // Away from the notch and the panel: the grace holds it for one second, then the tick hides it.
    moveTo({1300, 450});
    advance(0.96);
    EXPECT_TRUE(controller->isShown());
    advance(0.12);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(monitor->notchHoverSession().isActive());
    EXPECT_EQ(didHide, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, NotchHoverScreenTest,
    ::testing::Values(ScreenCase{"notchedSide", true, PanelDisplayPosition::side, kHousing},
                      ScreenCase{"notchedCentred", true, PanelDisplayPosition::center, kHousing},
                      ScreenCase{"plainSide", false, PanelDisplayPosition::side, kStrip},
                      ScreenCase{"plainCentred", false, PanelDisplayPosition::centerTop, kStrip}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotchHoverTest, WithTheOptionOffTheNotchDoesNothing)
{
    useNotchedPrimary();
    monitor->start(&state);
    moveTo(kHousing.center());
    advance(0.6);
    EXPECT_FALSE(monitor->isNotchHoverEnabled());
    EXPECT_TRUE(monitor->notchRegions().isEmpty());
    EXPECT_EQ(monitor->notchHoverSession(), NotchHoverSession{});
    EXPECT_FALSE(controller->isShown());
}

TEST_F(NotchHoverTest, TurningTheOptionOnWhileThePointerRestsOnTheNotchOpensAtOnceAndOffEndsIt)
{
    useNotchedPrimary();
    monitor->start(&state);
    desktop->movePointer(kHousing.center());
    setOption(true);
    EXPECT_TRUE(controller->isShown()) << "the refresh after the change makes an update";
    EXPECT_TRUE(monitor->notchHoverSession().isActive());

    // A change of another option leaves the session alone.
    store.updateConfiguration([](QuaymarkConfiguration& c) { c.menuBarBadgesEnabled = !c.menuBarBadgesEnabled; });
    EXPECT_TRUE(monitor->notchHoverSession().isActive());

    setOption(false);
    EXPECT_TRUE(monitor->notchRegions().isEmpty());
    desktop->movePointer({1300, 450});
    advance(0.12);
    EXPECT_FALSE(controller->isShown()) << "no grace once the option is off";
}

TEST_F(NotchHoverTest, ReturningWithinTheGraceKeepsThePanelWithoutAGap)
{
    useNotchedPrimary();
    setOption(true);
    monitor->start(&state);
    moveTo(kHousing.center());
    moveTo({1300, 450});
    advance(0.6);
    moveTo(kHousing.center());
    advance(0.6);
    moveTo({1300, 450});
    advance(0.96);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(didHide, 0);
    advance(0.12);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(NotchHoverTest, MovingIntoThePanelsReachEndsTheSessionAtOnce)
{
    useNotchedPrimary();
    setOption(true);
    monitor->start(&state);
    moveTo(kHousing.center());
    ASSERT_TRUE(controller->isShown());
    const QRectF reach = controller->reach();
    moveTo({reach.right() - 2, reach.center().y()});
    EXPECT_FALSE(monitor->notchHoverSession().isActive());
    advance(0.6);
    EXPECT_TRUE(controller->isShown()) << "the reach holds it";
    desktop->movePointer({1300, 450});
    advance(0.12);
    EXPECT_FALSE(controller->isShown()) << "no grace left";
}

TEST_F(NotchHoverTest, EnteringWithAButtonHeldOpensOnlyAfterComingBack)
{
    setOption(true);
    monitor->start(&state);
    desktop->setPressedMouseButtons(unsigned(MouseButton::Left));
    desktop->movePointer(kStrip.center());
    desktop->eventMonitor().send(platform::GlobalEvent{GlobalEventType::LeftMouseDragged});
    advance(0.24);
    EXPECT_FALSE(controller->isShown());
    desktop->setPressedMouseButtons(0);
    advance(0.24);
    EXPECT_FALSE(controller->isShown()) << "still on the same region";
    moveTo({720, 450});
    moveTo(kStrip.center());
    EXPECT_TRUE(controller->isShown());
}

TEST_F(NotchHoverTest, ADisplayChangeRebuildsTheRegionsAndClearsTheSession)
{
    setOption(true);
    monitor->start(&state);
    moveTo(kStrip.center());
    ASSERT_TRUE(monitor->notchHoverSession().isActive());
    desktop->movePointer({1300, 450});
    useNotchedPrimary();
    EXPECT_EQ(monitor->notchHoverSession(), NotchHoverSession{});
    ASSERT_EQ(monitor->notchRegions().size(), 2);
    EXPECT_EQ(monitor->notchRegions().first().region, kHousing);
    advance(0.12);
    EXPECT_FALSE(controller->isShown()) << "the cleared session holds nothing";
}

} // namespace
} // namespace quaymark::panel_test
