#include "PanelFixture.hpp"

#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Services/Panel/HoverDrawerController.hpp"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;
using platform::GlobalEventType;
using platform::MouseButton;

class EdgeHoverMonitorTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        monitor = std::make_unique<EdgeHoverMonitor>(*controller, windowInteraction);
        monitor->setEventMonitor(desktop->platform().eventMonitor);
        monitor->isApplicationActive = [] { return false; };
        monitor->isMouseInQuaymarkWindow = [](const QPointF&) { return false; };
        monitor->start(&state);
    }
    void TearDown() override { monitor.reset(); }

    void pointerAt(QPointF p) { desktop->movePointer(p); }
    void advance(double s) { scheduler.advance(seconds(s)); }
    void sendGlobal(GlobalEventType type) { desktop->eventMonitor().send(platform::GlobalEvent{type}); }
    // A pointer move over one of the program's own windows, as the window system delivers it.
    void sendLocalMove(Qt::MouseButtons buttons)
    {
        QWindow window;
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
    }

    // The application drawer opened by a gesture: the panel shows for it and the drawer is up.
    void openGestureDrawer()
    {
        controller->gestureApplicationDrawerIsVisible = [this] { return gestureDrawerVisible; };
        controller->endGestureApplicationDrawerSession = [this] {
            ++gestureSessionEnds;
            gestureDrawerVisible = false;
        };
        controller->clearApplicationDrawerGestureFlag = [this] { ++gestureFlagClears; };
        controller->show(Reason::gestureApplicationDrawer(), std::nullopt, false, true, true);
        controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose = true;
        gestureDrawerVisible = true;
    }

    QuaymarkWindowInteractionCoordinator windowInteraction;
    std::unique_ptr<EdgeHoverMonitor> monitor;
    bool gestureDrawerVisible = false;
    int gestureSessionEnds = 0;
    int gestureFlagClears = 0; // the trackpad's "a spread closes the drawer" flag
};

enum class Delivery { globalMove, globalLeftDrag, localMove, localLeftDrag };

struct PointerEventCase {
    const char* name;
    Delivery delivery;
};

class EdgeHoverPointerEventTest : public EdgeHoverMonitorTest, public ::testing::WithParamInterface<PointerEventCase> {
protected:
    void deliver()
    {
        const bool drags = GetParam().delivery == Delivery::globalLeftDrag || GetParam().delivery == Delivery::localLeftDrag;
        desktop->setPressedMouseButtons(drags ? unsigned(MouseButton::Left) : 0);
        switch (GetParam().delivery) {
        case Delivery::globalMove: sendGlobal(GlobalEventType::MouseMoved); break;
        case Delivery::globalLeftDrag: sendGlobal(GlobalEventType::LeftMouseDragged); break;
        case Delivery::localMove: sendLocalMove(Qt::NoButton); break;
        case Delivery::localLeftDrag: sendLocalMove(Qt::LeftButton); break;
        }
    }
};

TEST_P(EdgeHoverPointerEventTest, TheFirstEventInABandOpensThePanelOnThatScreenBeforeAnyTick)
{
    pointerAt({10, 450});
    deliver();
    EXPECT_FALSE(controller->isShown()) << "outside the band";

    pointerAt({1, 450});
    deliver();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::edgeHover()});
    EXPECT_EQ(monitor->activeEdgeScreenFrame(), kPrimaryFrame);
    EXPECT_EQ(didShow, 1);

    // Along the shared border, in the right-hand screen's band: the panel moves there.
    pointerAt({1441, 500});
    deliver();
    EXPECT_EQ(controller->currentScreen()->id, kSecondID);
    EXPECT_EQ(monitor->activeEdgeScreenFrame(), kSecondFrame);
    EXPECT_EQ(didShow, 1);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, EdgeHoverPointerEventTest,
                         ::testing::Values(PointerEventCase{"globalMove", Delivery::globalMove},
                                           PointerEventCase{"globalLeftDrag", Delivery::globalLeftDrag},
                                           PointerEventCase{"localMove", Delivery::localMove},
                                           PointerEventCase{"localLeftDrag", Delivery::localLeftDrag}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EdgeHoverMonitorTest, PointerEventsOpenThePanelWhileAProgramWindowPausesTheTick)
{
    monitor->windowInteraction().activeWindowIDs.insert(QStringLiteral("shortcutEditor"));
    pointerAt({1, 450});
    advance(0.6);
    EXPECT_FALSE(controller->isShown()) << "the tick neither opens nor closes while the window is in use";
    sendGlobal(GlobalEventType::MouseMoved);
    EXPECT_TRUE(controller->isShown());
}

TEST_F(EdgeHoverMonitorTest, OnlyPointerMovesAndLeftDragsReachTheFastPath)
{
    pointerAt({1, 450});
    sendGlobal(GlobalEventType::LeftMouseDown);
    sendGlobal(GlobalEventType::OtherMouseDown);
    QWidget widget; // widgets see the move after their window did
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
    EXPECT_FALSE(controller->isShown());

    state.current.displayPosition = PanelDisplayPosition::center;
    sendGlobal(GlobalEventType::MouseMoved);
    EXPECT_FALSE(controller->isShown()) << "centred positions ignore the band";
}

TEST_F(EdgeHoverMonitorTest, StartingAgainKeepsOneGlobalMonitorAndReleasingRemovesIt)
{
    EXPECT_TRUE(monitor->hasGlobalPointerMonitor());
    monitor->start(&state);
    EXPECT_EQ(desktop->eventMonitor().monitorCount(), 1);
    monitor.reset();
    EXPECT_EQ(desktop->eventMonitor().monitorCount(), 0);
    pointerAt({1, 450});
    sendGlobal(GlobalEventType::MouseMoved);
    sendLocalMove(Qt::NoButton);
    EXPECT_FALSE(controller->isShown());

    // A platform that refuses the monitor leaves the tick to find the band.
    desktop->eventMonitor().setRefusesMonitors(true);
    monitor = std::make_unique<EdgeHoverMonitor>(*controller);
    monitor->setEventMonitor(desktop->platform().eventMonitor);
    monitor->start(&state);
    EXPECT_FALSE(monitor->hasGlobalPointerMonitor());
    advance(0.12);
    EXPECT_TRUE(controller->isShown());
}

struct GestureClickCase {
    const char* name;
    QPointF pointer;
    unsigned buttons;
    bool drawerHolds;
    bool endsSession;
};

class GestureDrawerClickTest : public EdgeHoverMonitorTest, public ::testing::WithParamInterface<GestureClickCase> {};

TEST_P(GestureDrawerClickTest, AClickOutsideThePanelAndTheDrawerEndsTheSession)
{
    const auto& c = GetParam();
    openGestureDrawer();
    pointerAt({1, 450});
    advance(0.12);
    ASSERT_EQ(controller->displayReasons(),
              (PanelDisplayReasons{Reason::gestureApplicationDrawer(), Reason::edgeHover()}));

    monitor->applicationDrawerHolds = [&c](const QPointF&) { return c.drawerHolds; };
    pointerAt(c.pointer);
    desktop->setPressedMouseButtons(c.buttons);
    advance(0.24);
    if (c.endsSession) {
        EXPECT_EQ(gestureSessionEnds, 1);
        EXPECT_GE(gestureFlagClears, 1) << "the next spread would close a drawer that is gone";
        EXPECT_FALSE(controller->isShown());
        EXPECT_TRUE(controller->displayReasons().isEmpty());
        EXPECT_EQ(didHide, 1);
        EXPECT_FALSE(controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose);
    } else {
        EXPECT_EQ(gestureSessionEnds, 0);
        EXPECT_TRUE(controller->displayReasons().contains(Reason::gestureApplicationDrawer()));
        EXPECT_TRUE(controller->isShown());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, GestureDrawerClickTest,
    ::testing::Values(GestureClickCase{"leftClickOutside", {900, 450}, unsigned(MouseButton::Left), false, true},
                      GestureClickCase{"rightClickOutside", {900, 450}, unsigned(MouseButton::Right), false, true},
                      GestureClickCase{"clickInPanelReach", {368 + 23, 450}, unsigned(MouseButton::Left), false, false},
                      GestureClickCase{"clickInDrawer", {900, 450}, unsigned(MouseButton::Left), true, false},
                      GestureClickCase{"noButtonOutside", {900, 450}, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EdgeHoverMonitorTest, TheGestureDrawerHoldsTheEdgePresentationUntilItCloses)
{
    openGestureDrawer();
    pointerAt({1, 450});
    advance(0.12);
    pointerAt({1300, 880});
    advance(1.0);
    EXPECT_EQ(controller->displayReasons(),
              (PanelDisplayReasons{Reason::gestureApplicationDrawer(), Reason::edgeHover()}));
    EXPECT_EQ(monitor->activeEdgeScreenFrame(), kPrimaryFrame);
    EXPECT_EQ(gestureSessionEnds, 0);

    // The drawer went away by itself: the next tick ends the session and hides the panel.
    gestureDrawerVisible = false;
    advance(0.12);
    EXPECT_EQ(gestureSessionEnds, 1);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(monitor->activeEdgeScreenFrame());
}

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
    monitor->windowInteraction().addWindow(QStringLiteral("shortcutEditor"));
    pointerAt({900, 450});
    advance(1.0);
    EXPECT_TRUE(controller->isShown());

    // Closed again: supervision waits for the pointer over one of the program's windows.
    monitor->windowInteraction().removeWindow(QStringLiteral("shortcutEditor"));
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
    HoverDrawerController drawer(c, *controller, PanelWindows::hoverDrawer(), nullptr, &notifications);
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

namespace quaymark::panel_test {
namespace {

// A global monitor that reports every move lets the tick sleep while nothing can need it.
class EdgeHoverSleepingTickTest : public EdgeHoverMonitorTest {
protected:
    void SetUp() override
    {
        desktop->eventMonitor().setReportsEveryPointerMove(true);
        EdgeHoverMonitorTest::SetUp();
    }
};

TEST_F(EdgeHoverSleepingTickTest, TheTickSleepsWhileHiddenAndAMoveOrAShowingWakesIt)
{
    pointerAt({900, 450});
    advance(0.12);
    EXPECT_FALSE(monitor->isTickRunning());

    // The move's event shows the panel at once and the tick supervises it again.
    pointerAt({1, 450});
    sendGlobal(GlobalEventType::MouseMoved);
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(monitor->isTickRunning());

    // Leaving the panel hides it on a tick, and the tick after that sleeps.
    pointerAt({900, 450});
    advance(0.36);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(monitor->isTickRunning());

    // A showing for another reason (the shortcut) wakes it too, and it hides the panel there.
    controller->show(Reason::edgeHover(), std::nullopt, false, false, false);
    EXPECT_TRUE(monitor->isTickRunning());
    advance(0.36);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(monitor->isTickRunning());

    // A pointer warped into the band sends no move: the look on the next whole seconds finds it.
    pointerAt({1, 450});
    advance(2.1);
    EXPECT_TRUE(controller->isShown());
}

TEST_F(EdgeHoverSleepingTickTest, AMoveOverTheProgramsOwnWindowsWakesTheTick)
{
    advance(0.12);
    ASSERT_FALSE(monitor->isTickRunning());
    pointerAt({1, 450});
    sendLocalMove(Qt::NoButton);
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(monitor->isTickRunning());
}

// The panel opened at the edge, the pointer resting in it, and the ticks counted until they stop.
class EdgeHoverShownRestTest : public EdgeHoverSleepingTickTest {
protected:
    void showAtEdgeAndRest()
    {
        pointerAt({1, 450});
        sendGlobal(GlobalEventType::MouseMoved);
        ASSERT_TRUE(controller->isShown());
        advance(0.5);
        ASSERT_FALSE(monitor->isTickRunning()) << "the ticks never rested with the pointer still in the panel";
        const quint64 ticks = monitor->tickCount();
        advance(5.0);
        ASSERT_EQ(monitor->tickCount(), ticks) << "a still pointer over the shown panel kept the tick running";
        ASSERT_TRUE(controller->isShown());
    }
};

TEST_F(EdgeHoverShownRestTest, TheShownPanelsTickRestsWhileThePointerIsStillAndAMoveWakesIt)
{
    ASSERT_NO_FATAL_FAILURE(showAtEdgeAndRest());
    // A move inside the panel: the tick looks again, then rests again.
    pointerAt({3, 460});
    sendGlobal(GlobalEventType::MouseMoved);
    EXPECT_TRUE(monitor->isTickRunning());
    const quint64 woken = monitor->tickCount();
    advance(0.5);
    EXPECT_GT(monitor->tickCount(), woken);
    EXPECT_FALSE(monitor->isTickRunning());
    EXPECT_TRUE(controller->isShown());
    // Leaving with a move hides the panel on the next tick.
    pointerAt({900, 450});
    sendGlobal(GlobalEventType::MouseMoved);
    advance(0.12);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(EdgeHoverShownRestTest, APointerWarpedAwayWithoutAMoveIsFoundByTheSecondsLook)
{
    ASSERT_NO_FATAL_FAILURE(showAtEdgeAndRest());
    pointerAt({900, 450});
    advance(0.5);
    EXPECT_TRUE(controller->isShown()) << "looked before the second's look";
    advance(0.8);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(EdgeHoverShownRestTest, ADrawerOpenedWhileTheTickRestsClosesOnceThePointerIsOutsideIt)
{
    HoverDrawerController::Configuration c;
    c.drawerID = QStringLiteral("settings");
    c.width = [](double available) { return std::min(available, 780.0); };
    c.minWidth = 360;
    c.closeDelay = 0.18;
    HoverDrawerController drawer(c, *controller, PanelWindows::hoverDrawer(), nullptr, &notifications);
    drawer.animationsAllowed = [] { return false; };
    monitor->addDrawer(&drawer);
    ASSERT_NO_FATAL_FAILURE(showAtEdgeAndRest());

    // Opened from the keyboard, no pointer event: the drawer's showing wakes the tick.
    drawer.show(QPointF(200, 450), false, false);
    ASSERT_TRUE(drawer.isVisible());
    EXPECT_TRUE(monitor->isTickRunning());

    // Warped (no move event) far into the drawer: it holds the panel, and the tick rests again.
    pointerAt({900, 450});
    advance(1.2);
    EXPECT_TRUE(drawer.isVisible());
    EXPECT_TRUE(controller->isShown());
    EXPECT_FALSE(monitor->isTickRunning());

    // Warped back over the panel: the second's look wakes the tick, whose rest checks leave the
    // close the drawer's supervision scheduled alone; the drawer closes, the panel stays.
    pointerAt({1, 450});
    advance(1.6);
    EXPECT_FALSE(drawer.isVisible()) << "the look at the rest took back the drawer's close on every tick";
    EXPECT_TRUE(controller->isShown());

    // Shown again and warped out of both: the drawer closes and the panel hides.
    drawer.show(QPointF(200, 450), false, false);
    pointerAt({900, 450});
    advance(1.2);
    ASSERT_TRUE(drawer.isVisible());
    pointerAt({1300, 880});
    advance(1.6);
    EXPECT_FALSE(drawer.isVisible());
    EXPECT_FALSE(controller->isShown());
}

TEST_F(EdgeHoverShownRestTest, ADrawerBesideAPanelThatStaysClosesWhenThePointerLeavesBoth)
{
    HoverDrawerController::Configuration c;
    c.drawerID = QStringLiteral("windowPreview");
    c.width = [](double available) { return std::min(available, 260.0); };
    c.minWidth = 260;
    c.closeDelay = 0.18;
    HoverDrawerController drawer(c, *controller, PanelWindows::hoverDrawer(), nullptr, &notifications);
    drawer.animationsAllowed = [] { return false; };
    monitor->addDrawer(&drawer);
    // The panel stays for a reason of its own; the edge's ticks keep running beside it.
    controller->show(Reason::pinned(), std::nullopt, false, false, false);
    ASSERT_TRUE(controller->isShown());
    pointerAt({200, 450});
    drawer.show(QPointF(200, 450), false, false);
    ASSERT_TRUE(drawer.isVisible());
    const QPointF inside = drawer.frame().center();
    pointerAt(inside);
    sendGlobal(GlobalEventType::MouseMoved);
    advance(0.6);
    ASSERT_TRUE(drawer.isVisible()) << "the pointer in the drawer holds it";

    // Moved away from both, a move at a time: the drawer's supervision schedules its close and
    // the edge's looks at its rest leave that close alone.
    for (const QPointF step : {QPointF(600, 500), QPointF(900, 300), QPointF(1300, 100)}) {
        pointerAt(step);
        sendGlobal(GlobalEventType::MouseMoved);
        advance(0.04);
    }
    advance(1.6);
    EXPECT_FALSE(drawer.isVisible()) << "the edge's rest look took back the drawer's close on every tick";
    EXPECT_TRUE(controller->isShown());
}

// Where the program's windows hear the pointer come and go (the X server's enter and leave,
// sent on a warp too), the resting shown panel is not looked at: a crossing of one of its windows,
// a drawer closing, or the panel hiding is what wakes its tick.
class EdgeHoverCrossingsTest : public EdgeHoverShownRestTest {
protected:
    void SetUp() override
    {
        EdgeHoverShownRestTest::SetUp();
        monitor->setOwnWindowsHearPointerCrossings(true);
    }
    // The pointer crossing one of the program's windows, as the window system tells it.
    void sendCrossing(QEvent::Type type)
    {
        QWindow window;
        QEvent crossing(type);
        QCoreApplication::sendEvent(&window, &crossing);
    }
};

TEST_F(EdgeHoverCrossingsTest, TheRestingShownPanelIsNotLookedAtAndACrossingWakesIt)
{
    const struct {
        const char* name;
        QEvent::Type crossing;
    } cases[] = {{"left a window", QEvent::Leave}, {"entered a window", QEvent::Enter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showAtEdgeAndRest());
        const quint64 looks = monitor->restCheckCount();
        // Warped away, no move: nothing looks while nothing tells.
        pointerAt({900, 450});
        advance(3.0);
        EXPECT_EQ(monitor->restCheckCount(), looks) << "the resting panel was looked at";
        EXPECT_FALSE(monitor->isTickRunning());
        sendCrossing(c.crossing);
        EXPECT_TRUE(monitor->isTickRunning());
        advance(0.24);
        EXPECT_FALSE(controller->isShown()) << "the crossing did not lead to the panel's hiding";
    }
}

TEST_F(EdgeHoverCrossingsTest, ADrawerClosingUnderTheRestingPointerWakesTheTick)
{
    HoverDrawerController::Configuration c;
    c.drawerID = QStringLiteral("settings");
    c.width = [](double available) { return std::min(available, 780.0); };
    c.minWidth = 360;
    c.closeDelay = 0.18;
    HoverDrawerController drawer(c, *controller, PanelWindows::hoverDrawer(), nullptr, &notifications);
    drawer.animationsAllowed = [] { return false; };
    monitor->addDrawer(&drawer);
    ASSERT_NO_FATAL_FAILURE(showAtEdgeAndRest());
    drawer.show(QPointF(200, 450), false, false);
    ASSERT_TRUE(drawer.isVisible());
    // The pointer rests in the drawer (it came there with moves, then stopped).
    pointerAt(drawer.frame().center());
    sendGlobal(GlobalEventType::MouseMoved);
    advance(1.0);
    ASSERT_TRUE(drawer.isVisible());
    ASSERT_FALSE(monitor->isTickRunning());
    // Closed from the keyboard: nothing holds the panel where the pointer is.
    drawer.hidePanel(true, false);
    EXPECT_TRUE(monitor->isTickRunning()) << "the drawer's closing left the tick asleep";
    advance(0.24);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(EdgeHoverCrossingsTest, APanelHiddenWhileItsTickRestsWatchesTheEdgeAgain)
{
    desktop->eventMonitor().setWatchesPointerArrivals(true);
    // Shown for a reason of its own with the pointer away from it, resting; then hidden without
    // any pointer event.
    pointerAt({900, 450});
    controller->show(Reason::pinned(), std::nullopt, false, false, false);
    advance(0.5);
    ASSERT_TRUE(controller->isShown());
    ASSERT_FALSE(monitor->isTickRunning());
    ASSERT_FALSE(monitor->watchesEdgeArrivals());
    controller->hide(Reason::pinned(), false, false);
    advance(0.5);
    ASSERT_FALSE(controller->isShown());
    EXPECT_TRUE(monitor->watchesEdgeArrivals()) << "the hidden panel's edge is not watched";
    EXPECT_FALSE(desktop->eventMonitor().arrivalAreas().isEmpty());
}

TEST_F(EdgeHoverMonitorTest, WithAMonitorThatMayMissMovesTheTickNeverSleeps)
{
    advance(1.0);
    EXPECT_TRUE(monitor->isTickRunning());
    pointerAt({1, 450});
    advance(0.12);
    EXPECT_TRUE(controller->isShown());
}

} // namespace
} // namespace quaymark::panel_test
