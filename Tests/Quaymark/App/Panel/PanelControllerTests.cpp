#include "PanelFixture.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

class PanelControllerTest : public PanelFixture {
protected:
    void SetUp() override { controller->configure(&state); }
};

TEST_F(PanelControllerTest, EdgeHoverShowsTheSidePanelOnceAndRefreshesAfterTheFirstPaint)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);

    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(didShow, 1);
    EXPECT_EQ(state.browserAccessRefreshes, 1);
    // 8 points in from the visible frame's bottom-left corner, the visible height minus 16.
    EXPECT_EQ(controller->restingFrame(), QRectF(8, 8, 360, 859));
    EXPECT_EQ(windowFrame(), QRectF(8, 8, 360, 859));
    EXPECT_EQ(panelWindow()->level(), DockPanel::kFloatingLevel);
    EXPECT_TRUE(state.contentRefreshes.isEmpty()) << "the refresh waits for the paint";
    scheduler.runDue();
    EXPECT_EQ(state.contentRefreshes, QList<bool>{true});

    // The same reason again changes nothing and announces nothing.
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    scheduler.runDue();
    EXPECT_EQ(didShow, 1);
    EXPECT_EQ(state.contentRefreshes.size(), 1);
}

TEST_F(PanelControllerTest, TheWindowsPaintsAndClicksReachTheController)
{
    QSignalSpy painted(controller.get(), &PanelController::panelPainted);
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    ASSERT_TRUE(waitUntil([&] { return painted.count() > 0; }));

    // A click clears the browser-tab target; with no animation running the panel stays at rest.
    QTest::mouseClick(panelWindow()->windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(windowFrame(), QRectF(8, 8, 360, 859));
    EXPECT_EQ(state.shortcutTargetClears, 1);
}

TEST_F(PanelControllerTest, ReasonsAddUpAndOnlyTheLastOneHidesThePanel)
{
    controller->show(Reason::menu(), std::nullopt, true, true, true);
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    EXPECT_EQ(didShow, 1) << "a second reason on a shown panel posts nothing";

    controller->hide(Reason::appMenu(), false, false);
    EXPECT_EQ(controller->displayReasons().size(), 2) << "a reason not in the set changes nothing";

    controller->hide(Reason::edgeHover(), true, false);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(didHide, 0);
    EXPECT_EQ(state.shortcutTargetClears, 0);

    controller->hide(Reason::menu(), false, true);
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(panelWindow()->isVisible());
    EXPECT_EQ(didHide, 1);
    EXPECT_EQ(state.shortcutTargetClears, 1);
}

TEST_F(PanelControllerTest, MenuReasonKeepsThePanelWhenTheEdgeHoverEnds)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->show(Reason::menu(), std::nullopt, true, true, true);
    controller->hide();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::menu()});
}

TEST_F(PanelControllerTest, LosingTheKeyboardEndsOnlyTheShortcutsPresentation)
{
    // The panel shown by the shortcut takes the keyboard; another window taking it hides the panel.
    controller->show(Reason::menu(), std::nullopt, true, true, true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    QWidget other;
    other.setGeometry(800, 200, 200, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    scheduler.runDue(); // handled on the next turn
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(didHide, 1);

    // Edge hover and pinned do not depend on the keyboard.
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->show(Reason::menu(), std::nullopt, true, true, true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::edgeHover()});
}

TEST_F(PanelControllerTest, PreviewWindowLowersThePanelUntilItCloses)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->show(Reason::previewWindow(QStringLiteral("settings")), std::nullopt, false, false, true);
    EXPECT_EQ(panelWindow()->level(), DockPanel::kNormalLevel);
    EXPECT_TRUE(controller->hasPreviewWindow());
    // Another identifier is another reason; the same identifier is the same one.
    controller->show(Reason::previewWindow(QStringLiteral("other")), std::nullopt, false, false, true);
    EXPECT_EQ(controller->displayReasons().size(), 3);
    controller->hide(Reason::previewWindow(QStringLiteral("settings")), false, false);
    EXPECT_EQ(panelWindow()->level(), DockPanel::kNormalLevel);
    controller->hide(Reason::previewWindow(QStringLiteral("other")), false, false);
    EXPECT_EQ(panelWindow()->level(), DockPanel::kFloatingLevel);
    EXPECT_TRUE(controller->isShown());
}

TEST_F(PanelControllerTest, GestureDrawerShowsThePanelAndRefreshesWithoutBadges)
{
    controller->show(Reason::gestureApplicationDrawer(), std::nullopt, false, true, true);
    EXPECT_EQ(didShow, 1);
    scheduler.runDue();
    EXPECT_EQ(state.contentRefreshes, QList<bool>{false});
}

TEST_F(PanelControllerTest, LeavingTheEdgeEndsAGestureDrawerSessionOnlyOnceItsDrawerIsGone)
{
    bool drawerVisible = true;
    int sessionsEnded = 0;
    int flagsCleared = 0;
    controller->gestureApplicationDrawerIsVisible = [&] { return drawerVisible; };
    controller->endGestureApplicationDrawerSession = [&] { ++sessionsEnded; };
    controller->clearApplicationDrawerGestureFlag = [&] { ++flagsCleared; };
    controller->show(Reason::gestureApplicationDrawer(), std::nullopt, false, true, true);
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose = true;

    // The drawer is up: only the edge reason goes, the drawer keeps the panel.
    controller->hide();
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::gestureApplicationDrawer()});
    EXPECT_EQ(sessionsEnded, 0);
    EXPECT_EQ(flagsCleared, 0);

    // The drawer went away by itself: the session ends and the gesture flag with it.
    drawerVisible = false;
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->hide();
    EXPECT_TRUE(controller->displayReasons().isEmpty());
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(sessionsEnded, 1);
    EXPECT_EQ(flagsCleared, 1);
    EXPECT_FALSE(controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose);
    EXPECT_EQ(didHide, 1);
}

TEST_F(PanelControllerTest, RefreshAfterThePaintIsDroppedWhenThePanelHidMeanwhile)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->hide();
    scheduler.runDue();
    EXPECT_TRUE(state.contentRefreshes.isEmpty());
    EXPECT_EQ(didShow, 1);
    EXPECT_EQ(didHide, 1);
}

// Run once with the program's switch on the command line (ctest's KeepPanelsOpenSwitch) and once
// without it.
TEST_F(PanelControllerTest, KeepPanelsOpenSwitchHoldsTheEdgeHoverReason)
{
    const bool switched = QCoreApplication::arguments().contains(QStringLiteral("--debug-keep-panels-open"));
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->hide();
    EXPECT_EQ(controller->isShown(), switched);
    EXPECT_EQ(didHide, switched ? 0 : 1);
}

TEST_F(PanelControllerTest, ShowOnAnotherScreenMovesTheRestingFrame)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    controller->show(Reason::edgeHover(), screen(kSecondID), false, true, true);
    EXPECT_EQ(controller->currentScreen()->id, kSecondID);
    EXPECT_EQ(controller->restingFrame(), QRectF(1448, 8, 360, 1064));
    EXPECT_EQ(windowFrame(), QRectF(1448, 8, 360, 1064));
}

TEST_F(PanelControllerTest, FrameFollowsADisplayChange)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    // The primary's Dock grows to 70 points at the bottom.
    desktop->setDisplays({display(kPrimaryID, kPrimaryFrame, QRectF(0, 70, 1440, 805), true),
                          display(kSecondID, kSecondFrame, kSecondVisible, false)});
    EXPECT_EQ(controller->restingFrame(), QRectF(8, 78, 360, 789));
    EXPECT_EQ(windowFrame(), QRectF(8, 78, 360, 789));

    // The display the panel was on goes away: the panel moves to the interaction screen.
    desktop->movePointer({2000, 500});
    desktop->setDisplays({display(kSecondID, kSecondFrame, kSecondVisible, true)});
    EXPECT_EQ(controller->restingFrame(), QRectF(1448, 8, 360, 1064));
}

TEST_F(PanelControllerTest, CentredPositionsUseTheCentredWidthAndFrame)
{
    state.current.displayPosition = PanelDisplayPosition::center;
    controller->show(Reason::menu(), screen(kSecondID), true, false, false);
    // 420 wide, 76 % of 1080 high, centred on the visible frame.
    EXPECT_EQ(controller->restingFrame(), QRectF(1440 + 960 - 210, 540 - 410.4, 420, 820.8));
    EXPECT_TRUE(controller->usesCenteredQuickDrawerLayout());
}

TEST_F(PanelControllerTest, PinnedModeStaysOnTheLockedScreen)
{
    state.current.displayPosition = PanelDisplayPosition::sidePinned;
    state.current.pinnedScreenID = kSecondID;
    controller->synchronizePinnedMode();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::pinned()});
    EXPECT_EQ(controller->currentScreen()->id, kSecondID);

    // Edge hover on the primary adds its reason but the panel stays on the locked screen.
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    EXPECT_EQ(controller->currentScreen()->id, kSecondID);
    EXPECT_EQ(controller->restingFrame(), QRectF(1448, 8, 360, 1064));
    controller->hide();
    EXPECT_TRUE(controller->isShown()) << "the pinned reason holds the panel";
    EXPECT_EQ(didShow, 1);
}

TEST_F(PanelControllerTest, LeavingThePinnedPositionLeavesTheEdgeMonitorToHide)
{
    state.current.displayPosition = PanelDisplayPosition::sidePinned;
    controller->synchronizePinnedMode();
    state.current.displayPosition = PanelDisplayPosition::side;
    controller->synchronizePinnedMode();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::edgeHover()});
    EXPECT_EQ(didHide, 0);
    controller->hide();
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(didHide, 1);
}

TEST_F(PanelControllerTest, ScreenLockTogglesAndReplacesADisconnectedLock)
{
    // Outside the pinned position the toggle stores the panel's display for later.
    controller->show(Reason::edgeHover(), screen(kSecondID), false, true, true);
    controller->toggleScreenLock();
    EXPECT_EQ(state.current.pinnedScreenID, std::optional<quint32>(kSecondID));
    EXPECT_FALSE(controller->lockedScreen()) << "only the pinned position locks";

    state.current.displayPosition = PanelDisplayPosition::sidePinned;
    EXPECT_EQ(controller->lockedScreen()->id, kSecondID);
    controller->toggleScreenLock();
    EXPECT_EQ(state.current.pinnedScreenID, std::nullopt);

    // A lock on a display that is not connected is replaced by the panel's display.
    state.current.pinnedScreenID = 99;
    controller->toggleScreenLock();
    EXPECT_EQ(state.current.pinnedScreenID, std::optional<quint32>(kSecondID));
}

TEST_F(PanelControllerTest, CentredDrawerPresentationsCountOnlyInACentredPosition)
{
    controller->beginCenteredDrawerPresentation(QStringLiteral("application"));
    EXPECT_FALSE(controller->isCenteredDrawerPresentationActive());
    state.current.displayPosition = PanelDisplayPosition::centerTop;
    controller->beginCenteredDrawerPresentation(QStringLiteral("application"));
    EXPECT_TRUE(controller->isCenteredDrawerPresentationActive());
    state.current.displayPosition = PanelDisplayPosition::side;
    controller->updateFrame();
    EXPECT_TRUE(controller->centeredCoordinator().activeDrawerIDs.isEmpty());
}

} // namespace
} // namespace quaymark::panel_test
