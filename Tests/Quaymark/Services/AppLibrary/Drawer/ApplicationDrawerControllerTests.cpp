// The application drawer's keep-open holds on a manual clock, with the pointer away from the
// drawer and the panel, so that only a hold keeps it: how long each keeps the drawer, what closes
// it with the panel, the window level rule and the file manager reveal.
#include "Quaymark/App/Panel/PanelFixture.hpp"

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;
using External = ExternalWindowPresentationReason;
constexpr double kForever = std::numeric_limits<double>::infinity();
const QPointF kAway{1300, 450}; // right of the drawer, which ends at x = 1156
const QPointF kOverDrawer{700, 400};

class ApplicationDrawerControllerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, false, false);
        makeDrawer();
    }
    void TearDown() override { application.reset(); }

    void makeDrawer()
    {
        application.reset();
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        application = std::make_unique<ApplicationDrawerController>(environment);
        application->drawer().animationsAllowed = [] { return false; };
    }
    // Shown at the panel's edge, then the pointer goes away.
    void showAway()
    {
        desktop->movePointer(kOverDrawer);
        application->show(controller->applicationDrawerAnchor(), false);
        ASSERT_TRUE(application->isPanelVisible());
        desktop->movePointer(kAway);
    }
    void advance(double s) { scheduler.advance(seconds(s)); }
    int level() const { return application->drawer().panel()->level(); }

    std::unique_ptr<ApplicationDrawerController> application;
};

TEST_F(ApplicationDrawerControllerTest, WithoutAHoldTheDrawerClosesShortlyAfterThePointerLeft)
{
    showAway();
    EXPECT_FALSE(application->keepsOpen());
    advance(0.3); // one monitor tick, then the close delay
    EXPECT_FALSE(application->isPanelVisible());
}

TEST_F(ApplicationDrawerControllerTest, EachHoldKeepsTheDrawerOpenForItsTime)
{
    struct Row {
        const char* name;
        std::function<void(ApplicationDrawerController&)> act;
        double heldFor; // seconds; kForever: until it is lifted; 0: not at all
    };
    const Row rows[] = {
        {"open context menu", [](auto& a) { a.beginContextMenu(); }, kForever},
        {"closed context menu", [](auto& a) { a.beginContextMenu(); a.endContextMenu(); }, 1.5},
        {"running drag", [](auto& a) { a.beginAppDrag(); }, kForever},
        {"ended drag", [](auto& a) { a.beginAppDrag(); a.endAppDrag(); }, 2.0},
        {"drag end without a drag", [](auto& a) { a.endAppDrag(); }, 0},
        {"hover bar shown", [](auto& a) { a.setHoverActionActive(true, true); }, kForever},
        {"hover bar gone, protected", [](auto& a) { a.setHoverActionActive(true, true); a.setHoverActionActive(false, true); }, 1.0},
        {"hover bar gone, unprotected", [](auto& a) { a.setHoverActionActive(true, true); a.setHoverActionActive(false, false); }, 0},
        {"alias editor open", [](auto& a) { a.setSearchAliasEditorActive(true); }, kForever},
        {"alias editor closed", [](auto& a) { a.setSearchAliasEditorActive(true); a.setSearchAliasEditorActive(false); }, 0},
        {"uninstall window", [](auto& a) { a.setExternalWindowPresentationActive(true, External::uninstallWindow); }, kForever},
        {"uninstall window closed",
         [](auto& a) {
             a.setExternalWindowPresentationActive(true, External::uninstallWindow);
             a.setExternalWindowPresentationActive(false, External::uninstallWindow);
         },
         0},
        {"file manager reveal", [](auto& a) { a.protectFinderRevealPresentation(1.8); }, 1.8},
        {"gesture pin", [](auto& a) { a.setGesturePinnedOpen(true); }, kForever},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeDrawer();
        showAway();
        row.act(*application);
        if (row.heldFor == kForever) {
            advance(10);
            EXPECT_TRUE(application->isPanelVisible());
            EXPECT_TRUE(application->keepsOpen());
            continue;
        }
        if (row.heldFor > 0) {
            advance(row.heldFor - 0.05);
            EXPECT_TRUE(application->isPanelVisible()) << "held until its time";
            advance(0.05);
            EXPECT_FALSE(application->keepsOpen()) << "the hold ends on time";
        }
        advance(0.35);
        EXPECT_FALSE(application->isPanelVisible()) << "closes once the hold ended";
    }
}

TEST_F(ApplicationDrawerControllerTest, ClosingWithThePanelRespectsTheHoldsButNotThePinOrTheHoverBar)
{
    struct Row {
        const char* name;
        std::function<void(ApplicationDrawerController&)> act;
        double after; // seconds waited (the pointer over the drawer, so that only the panel closes it)
        bool closes;
    };
    const Row rows[] = {
        {"nothing", [](auto&) {}, 0, true},
        {"gesture pin", [](auto& a) { a.setGesturePinnedOpen(true); }, 0, true},
        {"hover bar", [](auto& a) { a.setHoverActionActive(true, false); }, 0, true},
        {"settings preview", [](auto& a) { a.showForSettingsPreview(std::nullopt); }, 0, false},
        {"running drag", [](auto& a) { a.beginAppDrag(); }, 0, false},
        {"drag ended 1.9 s ago", [](auto& a) { a.beginAppDrag(); a.endAppDrag(); }, 1.9, false},
        {"drag ended 2.1 s ago", [](auto& a) { a.beginAppDrag(); a.endAppDrag(); }, 2.1, true},
        {"uninstall window", [](auto& a) { a.setExternalWindowPresentationActive(true, External::uninstallWindow); }, 0, false},
        {"open context menu", [](auto& a) { a.beginContextMenu(); }, 0, false},
        {"context menu closed 1 s ago", [](auto& a) { a.beginContextMenu(); a.endContextMenu(); }, 1.0, false},
        {"alias editor", [](auto& a) { a.setSearchAliasEditorActive(true); }, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeDrawer();
        desktop->movePointer(kOverDrawer);
        application->show(controller->applicationDrawerAnchor(), false);
        row.act(*application);
        advance(row.after);
        ASSERT_TRUE(application->isPanelVisible());
        application->closeWithMainPanel();
        EXPECT_EQ(application->isPanelVisible(), !row.closes);
        if (!row.closes)
            application->endSettingsPreview();
    }
}

TEST_F(ApplicationDrawerControllerTest, AContextMenuClosedASecondAgoStillHoldsForCloseSoonAndTheEdgeTest)
{
    showAway();
    application->beginContextMenu();
    application->endContextMenu();
    advance(1.0);
    application->closeSoon();
    EXPECT_FALSE(application->drawer().hasPendingClose());
    EXPECT_TRUE(application->contains(kAway));
    EXPECT_TRUE(application->edgeHoverTick(kAway));
    EXPECT_FALSE(application->drawer().hasPendingClose());
    advance(0.6);
    EXPECT_FALSE(application->contains(kAway));
}

TEST_F(ApplicationDrawerControllerTest, TheHiddenDrawersEdgeTestIgnoresTheDragButNotAnOpenMenu)
{
    showAway();
    application->hidePanel(false);
    application->beginAppDrag();
    EXPECT_FALSE(application->contains(kAway)) << "hidden: the drag does not hold";
    application->beginContextMenu();
    EXPECT_TRUE(application->contains(kAway));
}

TEST_F(ApplicationDrawerControllerTest, AGesturePinHoldsThePointerOverThePanelAndSchedulesNoClose)
{
    showAway();
    application->setGesturePinnedOpen(true);
    const QPointF overPanel = controller->restingFrame().center();
    EXPECT_TRUE(application->contains(overPanel));
    EXPECT_FALSE(application->contains(kAway));
    EXPECT_FALSE(application->edgeHoverTick(kAway));
    EXPECT_FALSE(application->drawer().hasPendingClose()) << "pinned: the pointer outside closes nothing";
    application->setGesturePinnedOpen(false);
    EXPECT_FALSE(application->edgeHoverTick(kAway));
    EXPECT_TRUE(application->drawer().hasPendingClose());
}

TEST_F(ApplicationDrawerControllerTest, TheAliasEditorClosingWithThePointerOverTheDrawerSchedulesNothing)
{
    showAway();
    application->setSearchAliasEditorActive(true);
    desktop->movePointer(kOverDrawer);
    application->setSearchAliasEditorActive(false);
    EXPECT_FALSE(application->drawer().hasPendingClose());
    desktop->movePointer(kAway);
    application->setSearchAliasEditorActive(true);
    application->setSearchAliasEditorActive(false);
    EXPECT_TRUE(application->drawer().hasPendingClose());
}

TEST_F(ApplicationDrawerControllerTest, TheWindowLevelFollowsTheSettingsPreviewAndOutsideWindows)
{
    application->showForSettingsPreview(std::nullopt);
    EXPECT_EQ(level(), HoverDrawerWindow::kNormalLevel);
    application->hidePanel(true);
    EXPECT_TRUE(application->isSettingsPreviewActive()) << "only its end clears the preview";
    application->show(std::nullopt, false);
    EXPECT_EQ(level(), HoverDrawerWindow::kNormalLevel);
    application->endSettingsPreview();
    EXPECT_FALSE(application->isPanelVisible());
    application->show(std::nullopt, false);
    EXPECT_EQ(level(), HoverDrawerWindow::kFloatingLevel);

    // A reveal's end while the uninstall window is open leaves the drawer low.
    application->setExternalWindowPresentationActive(true, External::uninstallWindow);
    EXPECT_EQ(level(), HoverDrawerWindow::kNormalLevel);
    application->protectFinderRevealPresentation(1.8);
    advance(2.0);
    EXPECT_FALSE(application->hasFinderRevealProtection());
    EXPECT_EQ(application->externalWindowPresentationReasons(), QSet<External>({External::uninstallWindow}));
    EXPECT_EQ(level(), HoverDrawerWindow::kNormalLevel);
    application->setExternalWindowPresentationActive(false, External::uninstallWindow);
    EXPECT_EQ(level(), HoverDrawerWindow::kFloatingLevel);
}

TEST_F(ApplicationDrawerControllerTest, ASecondRevealStartsTheTimeAgainAndTheFirstsEndClearsNothing)
{
    showAway();
    application->protectFinderRevealPresentation(1.8);
    EXPECT_EQ(level(), HoverDrawerWindow::kNormalLevel);
    advance(1.0);
    application->protectFinderRevealPresentation(1.8);
    advance(1.0); // past the first reveal's end
    EXPECT_TRUE(application->externalWindowPresentationReasons().contains(External::finderReveal));
    EXPECT_EQ(level(), HoverDrawerWindow::kNormalLevel);
    EXPECT_TRUE(application->isPanelVisible());
    advance(0.8); // the second one's end
    EXPECT_TRUE(application->externalWindowPresentationReasons().isEmpty());
    EXPECT_TRUE(!application->isPanelVisible() || level() == HoverDrawerWindow::kFloatingLevel);
    advance(0.3);
    EXPECT_FALSE(application->isPanelVisible()) << "the end re-checks and closes";
}

TEST_F(ApplicationDrawerControllerTest, HidingClearsEveryHoldButTheSettingsPreview)
{
    showAway();
    application->showForSettingsPreview(std::nullopt);
    application->setGesturePinnedOpen(true);
    application->beginContextMenu();
    application->beginAppDrag();
    application->setHoverActionActive(true, true);
    application->setSearchAliasEditorActive(true);
    application->setExternalWindowPresentationActive(true, External::uninstallWindow);
    application->protectFinderRevealPresentation(1.8);
    application->hidePanel(true);
    EXPECT_FALSE(application->isGesturePinnedOpen());
    EXPECT_FALSE(application->isContextMenuOpen());
    EXPECT_FALSE(application->isSearchAliasEditorActive());
    EXPECT_FALSE(application->isHoverActionActive());
    EXPECT_TRUE(application->externalWindowPresentationReasons().isEmpty());
    EXPECT_EQ(application->dragProtection(), ApplicationDrawerDragProtection{});
    EXPECT_EQ(application->contextMenuProtectionUntil(), Duration::min());
    EXPECT_EQ(application->hoverActionProtectionUntil(), Duration::min());
    EXPECT_FALSE(application->hasFinderRevealProtection());
    EXPECT_TRUE(application->isSettingsPreviewActive());
    EXPECT_TRUE(application->keepsOpen()) << "the preview alone";
}

TEST_F(ApplicationDrawerControllerTest, ShowingClosesTheOtherDrawersFirstAndPostsItsNotification)
{
    QStringList calls;
    application->pauseAndHideTrashDrawer = [&] { calls << "trash"; };
    application->closeFinderDrawer = [&] { calls << "finder"; };
    application->hideSettingsDrawer = [&] { calls << "settings"; };
    int shown = 0;
    notifications.observe(ApplicationDrawerController::didShowNotification, &context, [&](const Notification&) {
        calls << "shown";
        ++shown;
    });
    application->show(std::nullopt, false);
    EXPECT_EQ(calls, QStringList({"trash", "finder", "settings", "shown"}));
    application->showPinnedForGesture(controller->applicationDrawerAnchor());
    EXPECT_TRUE(application->isGesturePinnedOpen());
    EXPECT_EQ(shown, 2) << "posted on every show";
    int closed = 0;
    notifications.observe(ApplicationDrawerController::didCloseNotification, &context, [&](const Notification&) { ++closed; });
    application->closeForDrawerSwitch();
    EXPECT_FALSE(application->isPanelVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(application->isGesturePinnedOpen());
}

TEST_F(ApplicationDrawerControllerTest, ASwitchAwayFromAGestureDrawerOfTheCentredPanelHandsTheSessionOver)
{
    struct Row {
        const char* name;
        bool centred;
        bool gesture;
        bool preserves;
    };
    const Row rows[] = {
        {"centred, gesture", true, true, true},
        {"centred, no gesture", true, false, false},
        {"beside the edge, gesture", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state.current.displayPosition = row.centred ? PanelDisplayPosition::center : PanelDisplayPosition::side;
        controller->updateFrame();
        if (row.gesture)
            controller->show(Reason::gestureApplicationDrawer(), screen(kPrimaryID), false, false, false);
        controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose = false;
        application->show(std::nullopt, false);
        application->closeForDrawerSwitch();
        EXPECT_FALSE(application->isPanelVisible());
        EXPECT_EQ(controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose, row.preserves);
        controller->hide(Reason::gestureApplicationDrawer(), false, false);
    }
}

} // namespace
} // namespace quaymark::panel_test
