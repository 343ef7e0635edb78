// What keeps the panel up when focus moves, what puts it and its drawers away before something is
// activated from it, and the hand-offs with the trackpad-opened application drawer.
#include "PanelFixture.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Support/LogSince.hpp"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;
using Kind = PanelDisplayReason::Kind;

class PanelProtectionTest : public PanelFixture {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        log.mark();
        controller->configure(&state);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        controller->clearApplicationDrawerGestureFlag = [this] { ++gestureFlagClears; };
    }
    void TearDown() override
    {
        drawers.reset();
    }
    void advance(double s) { scheduler.advance(seconds(s)); }
    void useCentredPosition()
    {
        state.current.displayPosition = PanelDisplayPosition::center;
        controller->updateFrame();
    }
    bool logged(const QString& line)
    {
        const auto snapshot = log.snapshot();
        for (const auto& entries : {snapshot.persistentEntries, snapshot.ephemeralEntries})
            for (const QString& entry : entries)
                if (entry.endsWith(line))
                    return true;
        return false;
    }
    QSet<Kind> kinds() const
    {
        QSet<Kind> result;
        for (const auto& reason : controller->displayReasons())
            result.insert(reason.kind);
        return result;
    }
    void showFor(const Reason& reason) { controller->show(reason, screen(kPrimaryID), false, false, false); }
    // Shown, then given the keyboard by the window system, as a window manager does.
    void showActive(const Reason& reason)
    {
        showFor(reason);
        ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    }

    quaymark::testing::LogSince log;
    std::unique_ptr<HoverDrawerInstances> drawers;
    int gestureFlagClears = 0;
};

// --- resignation ------------------------------------------------------------------------------

TEST_F(PanelProtectionTest, ATrackpadOpenedPanelIgnoresResignationForHalfASecond)
{
    struct Case {
        bool application;
        const char* line;
    };
    for (const Case c : {Case{false, "panel_resign_ignored source=trackpad"}, Case{true, "app_resign_ignored source=trackpad"}}) {
        SCOPED_TRACE(c.line);
        controller->toggleFromTrackpad();
        ASSERT_TRUE(controller->isShown());
        ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
        advance(0.3);
        c.application ? controller->handleApplicationResignedActive() : controller->handlePanelResignedKey();
        EXPECT_TRUE(controller->isShown()) << "handled on the next turn";
        scheduler.runDue();
        EXPECT_TRUE(controller->isShown());
        EXPECT_TRUE(logged(QString::fromLatin1(c.line)));

        advance(0.2); // 0.5 s after the tap
        c.application ? controller->handleApplicationResignedActive() : controller->handlePanelResignedKey();
        scheduler.runDue();
        EXPECT_FALSE(controller->isShown());
        EXPECT_FALSE(controller->trackpadPresentationProtectionDeadline()) << "cleared by the first check after it";
    }
}

// The window system reports the loss of the focus the program had before late, after the next
// press of the shortcut has shown the panel again: that report does not hide the new showing.
TEST_F(PanelProtectionTest, AFocusLossReportedAfterTheShortcutShowsThePanelAgainDoesNotHideIt)
{
    // Reported before the show, handled after it.
    controller->toggleFromKeyboardShortcut();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    controller->handleApplicationResignedActive();
    controller->toggleFromKeyboardShortcut();
    ASSERT_FALSE(controller->isShown());
    controller->toggleFromKeyboardShortcut();
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown());

    // Reported after the show, before the window was given the keyboard it asked for.
    controller->toggleFromKeyboardShortcut();
    ASSERT_FALSE(controller->isShown());
    QWidget elsewhere; // another window has the keyboard meanwhile
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    controller->toggleFromKeyboardShortcut();
    ASSERT_TRUE(panelWindow()->isAwaitingActivation());
    for (const bool application : {true, false}) {
        application ? controller->handleApplicationResignedActive() : controller->handlePanelResignedKey();
        scheduler.runDue();
        EXPECT_TRUE(controller->isShown()) << application;
    }
    EXPECT_TRUE(logged(QStringLiteral("app_resign_ignored source=activation")));

    // Once it has the keyboard, losing it hides the panel as before.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    EXPECT_FALSE(panelWindow()->isAwaitingActivation());
    controller->handleApplicationResignedActive();
    scheduler.runDue();
    EXPECT_FALSE(controller->isShown());

    // Shown again while the toolkit still took the hidden window for active: the loss of focus on
    // its way is ignored for half a second, not for good.
    controller->toggleFromKeyboardShortcut();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    controller->toggleFromKeyboardShortcut();
    controller->toggleFromKeyboardShortcut();
    ASSERT_TRUE(panelWindow()->isAwaitingActivation());
    controller->handleApplicationResignedActive();
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown());
    advance(0.5);
    controller->handleApplicationResignedActive();
    scheduler.runDue();
    EXPECT_FALSE(controller->isShown());
}

// Shown again while the toolkit still takes the hidden window for active, the toolkit reports that
// old activation before the loss of focus from the hiding: that loss, reported next, does not hide
// the new showing; the activation after it ends the wait.
TEST_F(PanelProtectionTest, AnActivationReportedBeforeTheHidingsFocusLossDoesNotEndTheWait)
{
    controller->toggleFromKeyboardShortcut();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
    controller->toggleFromKeyboardShortcut();
    controller->toggleFromKeyboardShortcut();
    ASSERT_TRUE(controller->isShown());
    ASSERT_TRUE(panelWindow()->isAwaitingActivation());

    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(panelWindow(), &activate);
    EXPECT_TRUE(panelWindow()->isAwaitingActivation());
    controller->handleApplicationResignedActive();
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(panelWindow(), &deactivate);
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown()) << "the hiding's loss of focus";

    // The window manager's answer to the new showing.
    QCoreApplication::sendEvent(panelWindow(), &activate);
    EXPECT_FALSE(panelWindow()->isAwaitingActivation());
    controller->handleApplicationResignedActive();
    scheduler.runDue();
    EXPECT_FALSE(controller->isShown());
}

// The toolkit reports a loss of focus and, before it is handled, the panel's activation again (a
// window closed just before the shortcut loses the keyboard late, after the panel was given it):
// the loss was taken back and does not hide the panel; a loss not taken back does, whether the
// program or the panel reported it.
TEST_F(PanelProtectionTest, AFocusLossTakenBackBeforeItIsHandledDoesNotHideThePanel)
{
    const auto reportLoss = [this](bool application) {
        if (application) {
            controller->handleApplicationResignedActive();
            return;
        }
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(panelWindow(), &deactivate);
    };
    QWidget elsewhere; // has the keyboard before each showing
    elsewhere.show();
    for (const bool application : {true, false}) {
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        controller->toggleFromKeyboardShortcut();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panelWindow()));
        ASSERT_FALSE(panelWindow()->isAwaitingActivation());
        reportLoss(application);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(panelWindow(), &activate);
        scheduler.runDue();
        EXPECT_TRUE(controller->isShown()) << "taken back, reported by the " << (application ? "program" : "panel");
        reportLoss(application);
        scheduler.runDue();
        EXPECT_FALSE(controller->isShown()) << "not taken back, reported by the " << (application ? "program" : "panel");
    }
    EXPECT_TRUE(logged(QStringLiteral("app_resign_ignored source=reactivated")));
    EXPECT_TRUE(logged(QStringLiteral("panel_resign_ignored source=reactivated")));
}

// Show Files from the panel's menu hands the keyboard to the Finder drawer: the panel, shown by
// the shortcut, stays with it; the program losing the keyboard to another one still hides it.
TEST_F(PanelProtectionTest, HandingTheKeyboardToADrawerKeepsTheShortcutPresentation)
{
    controller->setHoverDrawers(drawers.get());
    showFor(Reason::menu());
    HoverDrawerController& finder = drawers->finder().drawer();
    finder.show(QPointF(300, 300), false, true);
    ASSERT_NE(finder.panel(), nullptr);
    auto* window = dynamic_cast<HoverDrawerPanel*>(finder.panel());
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(drawers->hasKeyDrawer());

    controller->handlePanelResignedKey();
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown()) << "the keyboard stayed in the program";
    EXPECT_TRUE(kinds().contains(Kind::menu));

    controller->handleApplicationResignedActive();
    scheduler.runDue();
    EXPECT_FALSE(controller->isShown()) << "another program took the keyboard";

    // Without a drawer holding the keyboard the panel's own resignation hides it as before.
    finder.hidePanel(false, false);
    EXPECT_FALSE(drawers->hasKeyDrawer());
    showActive(Reason::menu());
    controller->handlePanelResignedKey();
    scheduler.runDue();
    EXPECT_FALSE(controller->isShown());
}

TEST_F(PanelProtectionTest, ResignationHidesOnlyTheShortcutPresentationAndNotWhileAProgramWindowIsInUse)
{
    // Only the edge holds the panel: nothing changes.
    showFor(Reason::edgeHover());
    controller->handleResignation(true);
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(kinds(), QSet<Kind>{Kind::edgeHover});

    // The shortcut editor is open: clicking elsewhere keeps the panel.
    controller->hide(Reason::edgeHover(), false, false);
    showActive(Reason::menu());
    auto& windows = QuaymarkWindowInteractionCoordinator::shared();
    windows.addWindow(QStringLiteral("shortcutEditor"));
    controller->handleResignation(true);
    EXPECT_TRUE(controller->isShown());
    windows.removeWindow(QStringLiteral("shortcutEditor"));
    windows.waitsForQuaymarkSurfaceReturn = false;
    controller->handleResignation(true);
    EXPECT_FALSE(controller->isShown());
}

// --- menus and external windows ---------------------------------------------------------------

TEST_F(PanelProtectionTest, MenuProtectionRecordsTheReasonWithoutShowing)
{
    controller->setMenuProtection(true);
    EXPECT_TRUE(controller->displayReasons().contains(Reason::appMenu()));
    EXPECT_FALSE(controller->panel()->isOnScreen());
    EXPECT_EQ(didShow, 0);
    controller->setMenuProtection(false);
    EXPECT_TRUE(controller->displayReasons().isEmpty());

    // Over a shown panel the menu's reason holds it after the others went.
    showFor(Reason::edgeHover());
    controller->setMenuProtection(true);
    controller->hide(Reason::edgeHover(), true, false);
    EXPECT_TRUE(controller->isShown());
    controller->setMenuProtection(false);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(PanelProtectionTest, AnExternalWindowLowersThePanelUntilItsNextShowing)
{
    showFor(Reason::edgeHover());
    EXPECT_EQ(controller->panel()->level(), PanelWindow::kFloatingLevel);
    controller->setLowersForExternalWindow(true);
    EXPECT_EQ(controller->panel()->level(), PanelWindow::kNormalLevel);
    controller->setLowersForExternalWindow(false);
    EXPECT_EQ(controller->panel()->level(), PanelWindow::kFloatingLevel);

    controller->setLowersForExternalWindow(true);
    controller->hide(Reason::edgeHover(), false, false);
    showFor(Reason::menu());
    EXPECT_FALSE(controller->lowersForExternalWindow());
    EXPECT_EQ(controller->panel()->level(), PanelWindow::kFloatingLevel);
}

// --- activation from the panel ----------------------------------------------------------------

TEST_F(PanelProtectionTest, ActivationPutsAwayTheReasonsOfItsKind)
{
    struct Case {
        const char* name;
        bool centred;
        bool windowPreview;
        QSet<Kind> remaining;
    };
    const QSet<Kind> all{Kind::pinned, Kind::edgeHover, Kind::menu, Kind::appMenu, Kind::gestureApplicationDrawer,
                         Kind::previewWindow};
    const Case cases[] = {
        {"content, beside the edge", false, false, all},
        {"content, centred", true, false, {Kind::pinned, Kind::previewWindow}},
        {"window preview, beside the edge", false, true, all},
        {"window preview, centred", true, true, {Kind::pinned}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.current.displayPosition = c.centred ? PanelDisplayPosition::center : PanelDisplayPosition::side;
        controller->updateFrame();
        for (const Reason& reason : {Reason::pinned(), Reason::edgeHover(), Reason::menu(), Reason::gestureApplicationDrawer(),
                                     Reason::previewWindow(QStringLiteral("one")), Reason::previewWindow(QStringLiteral("two"))})
            showFor(reason);
        controller->setMenuProtection(true);
        drawers->windowPreview().drawer().show(QPointF(300, 400), false, false);
        gestureFlagClears = 0;

        c.windowPreview ? controller->prepareForWindowPreviewActivation() : controller->prepareForContentActivation();
        EXPECT_EQ(kinds(), c.remaining);
        EXPECT_TRUE(controller->isShown()) << "a pinned panel stays";
        EXPECT_EQ(gestureFlagClears, c.centred ? 1 : 0);
        // The preview drawer activates the window itself; content activation closes it.
        EXPECT_EQ(drawers->windowPreview().isVisible(), !c.centred || c.windowPreview);

        controller->hide(Reason::pinned(), false, false);
        const PanelDisplayReasons rest = controller->displayReasons();
        for (const auto& reason : rest)
            controller->hide(reason, false, false);
        ASSERT_FALSE(controller->isShown());
    }
}

TEST_F(PanelProtectionTest, AWindowPreviewActivationOfAnUnpinnedCentredPanelHidesItAtOnce)
{
    useCentredPosition();
    showFor(Reason::menu());
    showFor(Reason::previewWindow(QStringLiteral("row")));
    state.shortcutTargetClears = 0;
    controller->prepareForWindowPreviewActivation();
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(didHide, 1);
    EXPECT_EQ(state.shortcutTargetClears, 1);
}

// --- preview windows --------------------------------------------------------------------------

TEST_F(PanelProtectionTest, ThePreviewWindowOfTheSettingsEndsTheDrawerPreviewItOpened)
{
    controller->settingsWindowScreen = [this] { return screen(kSecondID); };
    controller->setPreviewWindowActive(true, QStringLiteral("settings"));
    ASSERT_TRUE(controller->isShown());
    EXPECT_EQ(controller->currentScreen()->id, kSecondID) << "on the settings window's screen";
    EXPECT_EQ(controller->panel()->level(), PanelWindow::kNormalLevel);

    controller->showApplicationDrawerForSettingsPreview();
    ASSERT_TRUE(drawers->application().isVisible());
    EXPECT_TRUE(drawers->application().isSettingsPreviewActive());
    EXPECT_EQ(drawers->application().drawer().panel()->level(), HoverDrawerWindow::kNormalLevel);

    controller->setPreviewWindowActive(false, QStringLiteral("settings"));
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(drawers->application().isVisible());
    EXPECT_FALSE(drawers->application().isSettingsPreviewActive());
}

// --- every drawer with the panel --------------------------------------------------------------

// Records the order the panel puts its drawers away in.
class PanelProtectionRecordingDrawers final : public PanelHoverDrawers {
public:
    QStringList calls;
    bool isApplicationDrawerVisible() const override { return false; }
    std::optional<QRectF> applicationDrawerFrame() const override { return std::nullopt; }
    void setApplicationDrawerGesturePinnedOpen(bool) override { calls << "application pinned"; }
    void showApplicationDrawerFromGesture(const QPointF&) override { calls << "application show"; }
    void hideApplicationDrawer(bool) override { calls << "application hide"; }
    void closeApplicationDrawerWithPanel() override { calls << "application"; }
    bool isApplicationDrawerSettingsPreviewActive() const override { return false; }
    void endApplicationDrawerSettingsPreview() override {}
    void showApplicationDrawerForSettingsPreview(const QPointF&) override {}
    void closeFinderDrawer() override { calls << "finder close"; }
    void closeFinderDrawerWithPanel(const QPointF&) override { calls << "finder"; }
    void hideSettingsDrawer() override { calls << "settings"; }
    void pauseAndHideTrashDrawer() override { calls << "trash"; }
    void closeWindowPreviewDrawer(bool immediately) override { calls << (immediately ? "preview now" : "preview"); }
    void closeWindowPreviewSession() override { calls << "preview session"; }
    void cancelTabPreviewHoverAndClose() override { calls << "tab preview close"; }
    void closeTabPreviewWithPanel() override { calls << "tab preview"; }
};

TEST_F(PanelProtectionTest, HidingClosesEveryDrawerInItsOrder)
{
    PanelProtectionRecordingDrawers recording;
    controller->setHoverDrawers(&recording);
    controller->cancelPendingDrawerSwitch = [&] { recording.calls << "switch"; };
    showFor(Reason::edgeHover());
    controller->hide(Reason::edgeHover(), false, false);
    EXPECT_EQ(recording.calls, (QStringList{"switch", "application", "finder", "settings", "trash", "preview",
                                            "preview session", "tab preview"}));
    controller->setHoverDrawers(drawers.get());
}

TEST_F(PanelProtectionTest, TheProgramsDrawersCloseWithThePanelAndAResizedFinderDrawerStays)
{
    showFor(Reason::edgeHover());
    for (auto* owner : drawers->owners())
        owner->drawer().show(QPointF(300, 400), false, false);
    drawers->finder().focusedResizeProtectionFrame = QRectF(0, 0, 1440, 900);
    desktop->movePointer({700, 450});
    bool paused = false;
    struct PausedContent final : TrashDrawerContent {
        bool& paused;
        explicit PausedContent(bool& p) : paused(p) {}
        TrashDrawerLoadState loadState() const override { return TrashDrawerLoadState::loading; }
        qsizetype itemCount() const override { return 0; }
        bool showsPreview() const override { return false; }
        bool showsFinderPermission() const override { return false; }
        bool isBusy() const override { return false; }
        bool hasConfirmation() const override { return false; }
        void setVisible(bool) override {}
        void prepareForFirstShow() override {}
        void pause() override { paused = true; }
        void refresh() override {}
        void showTrashList() override {}
        void showFinderPermissionCard(std::optional<QUrl>) override {}
    } content(paused);
    drawers->trash().setContent(&content, {});

    controller->hide(Reason::edgeHover(), false, false);
    for (auto* owner : drawers->owners())
        EXPECT_EQ(owner->isVisible(), owner == &drawers->finder()) << qPrintable(owner->drawerID());
    EXPECT_TRUE(paused);

    // With the pointer outside its protection frame it goes too, and forgets the frame.
    showFor(Reason::edgeHover());
    drawers->finder().focusedResizeProtectionFrame = QRectF(0, 0, 10, 10);
    controller->hide(Reason::edgeHover(), false, false);
    EXPECT_FALSE(drawers->finder().isVisible());
    EXPECT_FALSE(drawers->finder().focusedResizeProtectionFrame);
    drawers->trash().setContent(nullptr, {});
}

// --- the gesture-opened application drawer ---------------------------------------------------

// The clicks into the panel through XTest where the server shows it, the pointer moved there along
// a path. Runs as PanelProtectionStartupOnX11 under Xvfb (skipped elsewhere).
class PanelProtectionOnX11 : public PanelProtectionTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as PanelProtectionStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        PanelProtectionTest::SetUp();
    }
    bool clickIntoThePanel() { return user.clickOn(panelWindow(), panelWindow()->rect().center()); }

    // The user's steps leave the test's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(PanelProtectionOnX11, ThePinchShowsThePanelWithTheApplicationDrawerBesideIt)
{
    drawers->settings().drawer().show(QPointF(300, 400), false, false);
    controller->showApplicationDrawerFromGesture();
    EXPECT_TRUE(controller->displayReasons().contains(Reason::gestureApplicationDrawer()));
    ASSERT_TRUE(drawers->application().isVisible());
    EXPECT_TRUE(drawers->application().isGesturePinnedOpen());
    EXPECT_FALSE(drawers->settings().isVisible());
    const QRectF panelFrame = controller->restingFrame();
    EXPECT_EQ(drawers->application().drawer().anchorFrame(),
              HoverDrawerPlacement::anchorFrame({AppKitRect::maxX(panelFrame), AppKitRect::midY(panelFrame)}));
    EXPECT_GT(drawers->application().drawer().frame().left(), AppKitRect::maxX(panelFrame));
    EXPECT_EQ(drawers->application().drawer().panel()->level(), HoverDrawerWindow::kFloatingLevel);

    // Pinned open: the pointer far away does not close it.
    desktop->movePointer({1400, 20});
    advance(1);
    EXPECT_TRUE(drawers->application().isVisible());

    // A click into the panel closes the drawer, once the click is handled, and leaves the panel
    // under the pointer.
    ASSERT_TRUE(clickIntoThePanel()) << "the click reached the panel";
    EXPECT_TRUE(waitUntil([&] { return !drawers->application().isVisible(); }));
    EXPECT_EQ(kinds(), QSet<Kind>{Kind::edgeHover});
    EXPECT_EQ(gestureFlagClears, 1);
}

TEST_F(PanelProtectionOnX11, InTheCentredLayoutAClickIntoThePanelKeepsTheGestureDrawer)
{
    useCentredPosition();
    controller->showApplicationDrawerFromGesture();
    ASSERT_TRUE(drawers->application().isVisible());
    ASSERT_TRUE(clickIntoThePanel()) << "the click reached the panel";
    // Whatever the click queued has run.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(drawers->application().isVisible());
    EXPECT_TRUE(controller->displayReasons().contains(Reason::gestureApplicationDrawer()));
    EXPECT_EQ(gestureFlagClears, 0);
}

TEST_F(PanelProtectionTest, ClosingTheGestureDrawerBesideTheEdgeKeepsThePanelOnlyNearIt)
{
    struct Case {
        const char* name;
        QPointF pointer;
        bool panelStays;
    };
    for (const Case c : {Case{"within 24 points", {8 + 360 + 20, 400}, true}, Case{"far away", {1300, 400}, false}}) {
        SCOPED_TRACE(c.name);
        controller->showApplicationDrawerFromGesture();
        desktop->movePointer(c.pointer);
        drawers->application().hidePanel(true);
        scheduler.runDue();
        EXPECT_FALSE(controller->displayReasons().contains(Reason::gestureApplicationDrawer()));
        EXPECT_EQ(controller->isShown(), c.panelStays);
        if (c.panelStays) {
            EXPECT_EQ(kinds(), QSet<Kind>{Kind::edgeHover});
        }
        controller->hide(Reason::edgeHover(), false, false);
    }
}

TEST_F(PanelProtectionTest, InTheCentredLayoutASwitchAwayFromTheGestureDrawerKeepsThePanel)
{
    useCentredPosition();
    controller->showApplicationDrawerFromGesture();
    ASSERT_TRUE(drawers->application().isVisible());
    controller->preserveGestureDrawerSessionForHandoff();
    drawers->application().hidePanel(true);
    drawers->settings().drawer().show(std::nullopt, false, false);
    scheduler.runDue();
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(controller->displayReasons().contains(Reason::gestureApplicationDrawer()));
    EXPECT_FALSE(controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose) << "consumed";

    // Without the hand-off the close ends the gesture presentation.
    drawers->settings().hidePanel(true, false);
    controller->showApplicationDrawerFromGesture();
    drawers->application().hidePanel(true);
    scheduler.runDue();
    EXPECT_FALSE(controller->isShown());
}

} // namespace
} // namespace quaymark::panel_test
