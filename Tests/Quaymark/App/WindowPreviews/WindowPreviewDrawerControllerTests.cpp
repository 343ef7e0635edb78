// Hover input to the window-preview drawer: the dwell, opening, switching in place, frames,
// closing and the calls of the panel, with a recording session (the program's own where its rules
// of opening and closing matter) and the real drawer windows.
#include "Quaymark/App/Panel/PanelFixture.hpp"
#include "Quaymark/App/RecordingPreviewSession.hpp"
#include "Quaymark/Services/WindowPreviews/WindowPreviewSessionFakes.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

WindowPreviewSnapshot wpdWindow(quint32 id)
{
    WindowPreviewSnapshot s;
    s.id = id;
    s.title = QStringLiteral("Window %1").arg(id);
    return s;
}

RunningAppInfo wpdApp(const QString& id, qint32 pid = 100)
{
    RunningAppInfo app;
    app.id = id;
    app.pid = pid;
    app.name = id;
    return app;
}

// Icons of the panel's tile strip, AppKit coordinates; the panel rests at (8, 8, 360, 859).
const QRectF kPreviewIconA{20, 600, 40, 40};
const QRectF kPreviewIconB{20, 540, 40, 40};
const QString kPreviewAppA = QStringLiteral("bundle:com.example.Mail");
const QString kPreviewAppB = QStringLiteral("bundle:com.example.Notes");

class WindowPreviewDrawerControllerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        previews().setSession(&session);
        previews().setContentFactory([this](WindowPreviewDrawerController&) {
            ++contentsMade;
            return new QLabel(QStringLiteral("previews"));
        });
        session.windowsByApp.insert(kPreviewAppA, {wpdWindow(1)});
        session.windowsByApp.insert(kPreviewAppB, {wpdWindow(2), wpdWindow(3)});
        for (const QString* name : {&WindowPreviewDrawerController::didShowNotification,
                                    &WindowPreviewDrawerController::didCloseNotification,
                                    &WindowPreviewDrawerController::didFinishCloseNotification})
            notifications.observe(*name, &context, [this, name](const Notification&) { posted << *name; });
        desktop->movePointer(kPreviewIconA.center());
        previews().open({wpdApp(kPreviewAppA), wpdApp(kPreviewAppB)});
    }
    void TearDown() override { drawers.reset(); }

    WindowPreviewDrawerController& previews() { return drawers->windowPreview(); }
    HoverDrawerController& drawer() { return previews().drawer(); }
    void advance(double s) { scheduler.advance(seconds(s)); }
    void hoverOn(const QString& id, const QRectF& icon, bool hovering = true)
    {
        previews().hover(wpdApp(id), hovering, icon, [id] { return std::optional<QString>(id); },
                         [] { return QList<HorizontalAppHoverAction>(); });
    }
    // Rests on A until the drawer shows it.
    void openOnA()
    {
        desktop->movePointer(kPreviewIconA.center());
        hoverOn(kPreviewAppA, kPreviewIconA);
        advance(0.32);
        ASSERT_TRUE(drawer().isVisible());
        posted.clear();
    }

    std::unique_ptr<HoverDrawerInstances> drawers;
    RecordingPreviewSession session;
    int contentsMade = 0;
    QStringList posted;
};

// How the pointer moves before each 40 ms sample, and the sample at which the drawer opens.
struct WindowDwellCase {
    const char* name;
    std::vector<QPointF> moveBeforeSample; // offset from the icon's centre before sample k (1-based)
    int opensAtSample;                     // 0: never
};

class WindowPreviewDwellTest : public WindowPreviewDrawerControllerTest, public ::testing::WithParamInterface<WindowDwellCase> {};

TEST_P(WindowPreviewDwellTest, OpensOnlyAfterThePointerRestedForTheDelay)
{
    const WindowDwellCase& c = GetParam();
    hoverOn(kPreviewAppA, kPreviewIconA);
    int openedAt = 0;
    for (int sample = 1; sample <= 20 && openedAt == 0; ++sample) {
        if (sample <= static_cast<int>(c.moveBeforeSample.size()))
            desktop->movePointer(kPreviewIconA.center() + c.moveBeforeSample[sample - 1]);
        advance(0.04);
        if (drawer().isVisible())
            openedAt = sample;
    }
    EXPECT_EQ(openedAt, c.opensAtSample);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPreviewDwellTest,
    ::testing::Values(
        // 0.3 s of rest: the 8th sample (0.32 s) is the first at or past it.
        WindowDwellCase{"Still", {}, 8},
        // Moves of 3 pt between samples are rest.
        WindowDwellCase{"SmallMoves", {{3, 0}, {6, 0}, {6, 3}, {6, 6}}, 8},
        // One jump of more than 3 pt at sample 3 starts the count again there.
        WindowDwellCase{"OneJump", {{0, 0}, {0, 0}, {4, 0}}, 11},
        // Off the icon by more than 12 pt: the hover is dropped.
        WindowDwellCase{"LeavesTheIcon", {{0, 0}, {0, 0}, {0, 40}}, 0},
        // Within 12 pt of the icon (one jump, then rest there).
        WindowDwellCase{"StaysNearTheIcon", {{0, 0}, {0, 0}, {0, 30}}, 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowPreviewDrawerControllerTest, OpeningShowsTheApplicationBesideThePanel)
{
    hoverOn(kPreviewAppA, kPreviewIconA);
    EXPECT_EQ(session.count(QStringLiteral("prewarm ") + kPreviewAppA), 1) << "prewarmed as the hover begins";
    advance(0.32);
    ASSERT_TRUE(drawer().isVisible());
    EXPECT_EQ(posted, QStringList{WindowPreviewDrawerController::didShowNotification});
    EXPECT_EQ(session.count(QStringLiteral("select ") + kPreviewAppA), 1);
    EXPECT_EQ(previews().requestedAppID(), kPreviewAppA);
    EXPECT_EQ(previews().placement().title(), kPreviewAppA);
    EXPECT_EQ(previews().windowCounts().value(kPreviewAppA), 1);
    // One window: a 260 x 202 drawer 8 pt right of the panel, its top level with the icon's.
    EXPECT_EQ(drawer().frame(), QRectF(376, 438, 260, 202));
    EXPECT_EQ(contentsMade, 1);
    EXPECT_TRUE(session.isDrawerVisible());
    // Resting on the icon keeps it open.
    advance(1.0);
    EXPECT_TRUE(drawer().isVisible());
}

TEST_F(WindowPreviewDrawerControllerTest, LeavingTheIconBeforeTheCommitShowsNothing)
{
    hoverOn(kPreviewAppA, kPreviewIconA);
    // Ended within 12 pt of the icon: still pending.
    desktop->movePointer({kPreviewIconA.center().x(), kPreviewIconA.bottom() + 11});
    hoverOn(kPreviewAppA, kPreviewIconA, false);
    EXPECT_TRUE(previews().hasPendingHoverCommit());
    EXPECT_EQ(session.count(QStringLiteral("cancelPrewarm")), 0);
    // Beyond it: dropped, and the prewarm with it.
    desktop->movePointer({500, 100});
    hoverOn(kPreviewAppA, kPreviewIconA, false);
    EXPECT_FALSE(previews().hasPendingHoverCommit());
    EXPECT_FALSE(previews().isDwelling());
    EXPECT_EQ(session.count(QStringLiteral("cancelPrewarm")), 1);
    advance(1.0);
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(WindowPreviewDrawerControllerTest, ASecondHoverOnThePendingApplicationDoesNotRestartTheDwell)
{
    hoverOn(kPreviewAppA, kPreviewIconA);
    advance(0.2);
    hoverOn(kPreviewAppA, kPreviewIconA);
    advance(0.12);
    EXPECT_TRUE(drawer().isVisible());
}

TEST_F(WindowPreviewDrawerControllerTest, SwitchingReplacesTheContentInPlace)
{
    openOnA();
    HoverDrawerWindow* before = drawer().panel();
    desktop->movePointer(kPreviewIconB.center());
    hoverOn(kPreviewAppB, kPreviewIconB);
    advance(0.16);
    EXPECT_EQ(previews().requestedAppID(), kPreviewAppA);
    advance(0.04); // 0.2 s: the first sample past the 0.18 s switch delay
    EXPECT_EQ(previews().requestedAppID(), kPreviewAppB);
    EXPECT_TRUE(previews().isReplacingVisibleContent());
    EXPECT_NE(drawer().panel(), before) << "the window is rebuilt";
    EXPECT_EQ(drawer().panel()->opacity(), 0) << "transparent until revealed";
    QCoreApplication::processEvents();
    EXPECT_FALSE(previews().isReplacingVisibleContent());
    EXPECT_EQ(drawer().panel()->opacity(), 1);
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_TRUE(posted.isEmpty()) << "no did-show, did-close or did-finish-close";
    EXPECT_EQ(session.selected, kPreviewAppB);
    // Two windows: 408 pt high, hanging from B's icon.
    EXPECT_EQ(drawer().frame(), QRectF(376, 580 - 408, 260, 408));
    EXPECT_EQ(contentsMade, 2);
}

// A tile's context menu open over the panel: the drawer neither opens under it nor switches.
TEST_F(WindowPreviewDrawerControllerTest, WhileAMenuIsOpenTileHoversOpenAndSwitchNothing)
{
    struct Case {
        const char* name;
        bool drawerOpen;       // the drawer shows A before the menu opens
        bool menuBeforeHover;  // else the menu opens during the dwell
    };
    const Case cases[] = {
        {"hover under an open menu", false, true},
        {"menu opened during the dwell", false, false},
        {"another tile under a menu beside the open drawer", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.drawerOpen)
            openOnA();
        const QString target = c.drawerOpen ? kPreviewAppB : kPreviewAppA;
        const QRectF icon = c.drawerOpen ? kPreviewIconB : kPreviewIconA;
        QMenu menu;
        menu.addAction(QStringLiteral("Quit"));
        if (c.menuBeforeHover)
            menu.popup(QPoint(600, 600));
        desktop->movePointer(icon.center());
        hoverOn(target, icon);
        if (!c.menuBeforeHover)
            menu.popup(QPoint(600, 600));
        ASSERT_TRUE(menu.isVisible());
        advance(1.0);
        EXPECT_NE(previews().requestedAppID(), std::optional<QString>(target)) << "nothing opens or switches under the menu";
        EXPECT_EQ(drawer().isVisible(), previews().requestedAppID() == std::optional<QString>(kPreviewAppA));
        EXPECT_FALSE(previews().hasPendingHoverCommit());
        menu.close();
        QCoreApplication::processEvents();
        // Once it closed, hovers count again.
        hoverOn(target, icon);
        advance(1.0);
        QCoreApplication::processEvents(); // a switch in place reveals the new window on the next turn
        EXPECT_TRUE(drawer().isVisible());
        EXPECT_EQ(previews().requestedAppID(), target);
        previews().closeDrawer(true);
        advance(1.0);
        QuickDrawerSwitch::reset(); // the next case starts with a dwell again
    }
}

TEST_F(WindowPreviewDrawerControllerTest, BackOnTheShownIconCancelsAScheduledClose)
{
    openOnA();
    desktop->movePointer({1300, 100});
    advance(0.08);
    ASSERT_TRUE(drawer().hasPendingClose());
    desktop->movePointer(kPreviewIconA.center());
    hoverOn(kPreviewAppA, kPreviewIconA);
    EXPECT_FALSE(drawer().hasPendingClose());
    EXPECT_FALSE(previews().hasPendingHoverCommit());
    EXPECT_EQ(session.count(QStringLiteral("prewarm ") + kPreviewAppA), 1) << "only the first hover prewarmed";
    advance(1.0);
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(WindowPreviewDrawerControllerTest, ClosingDuringAReplacementRevealsNothing)
{
    openOnA();
    desktop->movePointer(kPreviewIconB.center());
    hoverOn(kPreviewAppB, kPreviewIconB);
    advance(0.2);
    ASSERT_TRUE(previews().isReplacingVisibleContent());
    session.visibility.clear();
    previews().closeDrawer(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_FALSE(session.visibility.contains(true)) << "the session is never told the drawer shows";
    EXPECT_FALSE(previews().requestedAppID());
    EXPECT_FALSE(previews().placement().app());
    EXPECT_FALSE(previews().hoverState().displayedAppID);
}

TEST_F(WindowPreviewDrawerControllerTest, AReconcileAskedForDuringAReplacementRunsOnceAfterTheReveal)
{
    openOnA();
    desktop->movePointer(kPreviewIconB.center());
    hoverOn(kPreviewAppB, kPreviewIconB);
    advance(0.2);
    ASSERT_TRUE(previews().isReplacingVisibleContent());
    // B gains a window while its new content is still hidden.
    session.windowsByApp[kPreviewAppB].append(wpdWindow(4));
    previews().requestFrameReconcile();
    previews().requestFrameReconcile();
    EXPECT_FALSE(previews().hasPendingFrameReconcile());
    QCoreApplication::processEvents();
    EXPECT_TRUE(previews().hasPendingFrameReconcile());
    scheduler.runDue();
    // Three windows need 590 pt in one column, more than the 572 below B's icon: two columns.
    EXPECT_EQ(drawer().frame(), QRectF(376, 580 - 408, 508, 408));
}

TEST_F(WindowPreviewDrawerControllerTest, WindowCountsFollowTheSessionAndMoveTheDrawer)
{
    openOnA();
    // While the inventory settles only the count's own change refreshes the title.
    session.stable = false;
    int titleRefreshes = 0;
    previews().placement().titleProvider = [&] {
        ++titleRefreshes;
        return std::optional<QString>(kPreviewAppA);
    };
    session.windowCountDidChange(kPreviewAppA, 1);
    EXPECT_EQ(titleRefreshes, 0) << "an unchanged count refreshes no title";
    session.windowsByApp[kPreviewAppA] = {wpdWindow(1), wpdWindow(5)};
    session.windowCountDidChange(kPreviewAppA, 2);
    EXPECT_EQ(titleRefreshes, 1);
    EXPECT_EQ(previews().windowCounts().value(kPreviewAppA), 2);

    // Settled: the drawer grows to two cards.
    session.stable = true;
    session.windowCountDidChange(kPreviewAppA, 2);
    scheduler.runDue();
    EXPECT_EQ(drawer().frame(), QRectF(376, 640 - 408, 260, 408));
    session.windowCountDidChange(kPreviewAppA, std::nullopt);
    EXPECT_FALSE(previews().windowCounts().contains(kPreviewAppA));
}

TEST_F(WindowPreviewDrawerControllerTest, ADrawerShrinkingFromUnderThePointerStaysUntilThePointerLeavesTheOldFrame)
{
    session.windowsByApp[kPreviewAppA] = {wpdWindow(1), wpdWindow(5)};
    openOnA();
    ASSERT_EQ(drawer().frame(), QRectF(376, 232, 260, 408));
    desktop->movePointer({500, 300});
    advance(0.2);
    // One window closes: the drawer shrinks to its top 202 pt, away from the pointer.
    session.windowsByApp[kPreviewAppA] = {wpdWindow(1)};
    session.windowCountDidChange(kPreviewAppA, 1);
    scheduler.runDue();
    ASSERT_EQ(drawer().frame(), QRectF(376, 438, 260, 202));
    EXPECT_TRUE(previews().placement().frameTransitionProtection.isActive());
    advance(1.0);
    EXPECT_TRUE(drawer().isVisible()) << "still over the frame it had";
    desktop->movePointer({500, 200});
    advance(0.4);
    EXPECT_FALSE(drawer().isVisible());
}

TEST_F(WindowPreviewDrawerControllerTest, TheDrawerFollowsThePanelsFrame)
{
    openOnA();
    state.current.panelWidth = 420;
    controller->updateFrame();
    scheduler.runDue();
    EXPECT_EQ(drawer().frame().left(), controller->restingFrame().right() + 8);
    EXPECT_EQ(drawer().frame().left(), 8 + 420 + 8);
}

class RecordingMenuAnchor final : public QObject, public WindowPreviewAppMenuAnchor {
public:
    bool visible = true;
    int presented = 0;
    bool isInVisibleWindow() const override { return visible; }
    void presentMenu(QWidget*, const QPointF&, bool reportsButtonState) override
    {
        EXPECT_FALSE(reportsButtonState);
        ++presented;
    }
};

TEST_F(WindowPreviewDrawerControllerTest, TheShownApplicationsTileOpensTheHeadersMenu)
{
    openOnA();
    auto anchor = std::make_unique<RecordingMenuAnchor>();
    RecordingMenuAnchor other;
    previews().registerAppMenuAnchor(anchor.get(), kPreviewAppA);
    EXPECT_TRUE(previews().presentAppMenuIfVisible(kPreviewAppA, nullptr, {4, 4}));
    EXPECT_EQ(anchor->presented, 1);

    EXPECT_FALSE(previews().presentAppMenuIfVisible(kPreviewAppB, nullptr, {4, 4})) << "another application";
    anchor->visible = false;
    EXPECT_FALSE(previews().presentAppMenuIfVisible(kPreviewAppA, nullptr, {4, 4})) << "the button's window is not visible";
    anchor->visible = true;
    previews().unregisterAppMenuAnchor(&other);
    EXPECT_TRUE(previews().presentAppMenuIfVisible(kPreviewAppA, nullptr, {4, 4})) << "another anchor leaves the registration";
    anchor.reset();
    EXPECT_FALSE(previews().presentAppMenuIfVisible(kPreviewAppA, nullptr, {4, 4})) << "the anchor is gone";
    previews().registerAppMenuAnchor(&other, kPreviewAppA);
    previews().closeDrawer(true);
    EXPECT_FALSE(previews().presentAppMenuIfVisible(kPreviewAppA, nullptr, {4, 4})) << "the drawer is closed";
    EXPECT_EQ(other.presented, 0);
}

TEST_F(WindowPreviewDrawerControllerTest, TheTrashIsLaidOutForOneCard)
{
    const QString trash = QStringLiteral("quaymark.utility.trash");
    session.windowsByApp.insert(trash, {wpdWindow(7), wpdWindow(8), wpdWindow(9)});
    RunningAppInfo app = wpdApp(trash, -1);
    app.isRunning = false;
    previews().closeSession();
    previews().hover(app, true, kPreviewIconA, {}, {});
    advance(0.32);
    ASSERT_TRUE(drawer().isVisible());
    EXPECT_EQ(session.count(QStringLiteral("select ") + trash), 1) << "a pseudo application opens the session";
    EXPECT_EQ(drawer().frame(), QRectF(376, 438, 260, 202));
}

TEST_F(WindowPreviewDrawerControllerTest, ActivationClosesTheDrawerAndActivatesOnlyListedWindows)
{
    openOnA();
    previews().activate(wpdWindow(99));
    EXPECT_TRUE(drawer().isVisible()) << "a window no longer listed is ignored";
    EXPECT_TRUE(session.activated.isEmpty());
    previews().activate(wpdWindow(1));
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_EQ(session.activated, QList<quint32>{1});
}

TEST_F(WindowPreviewDrawerControllerTest, CentredActivationWaitsForTheNextTurnAndRechecks)
{
    state.current.displayPosition = PanelDisplayPosition::center;
    controller->updateFrame();
    openOnA();
    previews().activate(wpdWindow(1));
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_TRUE(session.activated.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(session.activated, QList<quint32>{1});

    openOnA();
    previews().activate(wpdWindow(1));
    session.windowsByApp[kPreviewAppA].clear(); // the window went away in between
    QCoreApplication::processEvents();
    EXPECT_EQ(session.activated.size(), 1);
}

TEST_F(WindowPreviewDrawerControllerTest, OtherDrawersShowingCloseIt)
{
    const QString names[] = {QStringLiteral("Quaymark.applicationDrawerDidShow"), QStringLiteral("Quaymark.finderDrawerDidShow"),
                             QStringLiteral("Quaymark.settingsDrawerDidShow")};
    for (const QString& name : names) {
        openOnA();
        notifications.post(name);
        QCoreApplication::processEvents();
        EXPECT_FALSE(drawer().isVisible()) << name.toStdString();
        EXPECT_FALSE(previews().requestedAppID()) << name.toStdString();
    }
}

TEST_F(WindowPreviewDrawerControllerTest, ADrawerThatClosedByItselfForgetsItsContentAndReopensAfterTheOpeningDelay)
{
    openOnA();
    desktop->movePointer({1300, 100});
    advance(0.5);
    ASSERT_FALSE(drawer().isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(previews().requestedAppID());
    EXPECT_FALSE(previews().placement().app());
    EXPECT_EQ(previews().hoverState().displayedAppID, kPreviewAppA) << "the hover state keeps the displayed application";
    desktop->movePointer(kPreviewIconA.center());
    hoverOn(kPreviewAppA, kPreviewIconA);
    advance(0.28);
    EXPECT_FALSE(drawer().isVisible());
    advance(0.04);
    EXPECT_TRUE(drawer().isVisible());
    EXPECT_EQ(session.count(QStringLiteral("reopen ") + kPreviewAppA), 1) << "the same selection is refreshed";
}

TEST_F(WindowPreviewDrawerControllerTest, OpeningClosesTheOtherDrawers)
{
    drawers->finder().drawer().show(QPointF(300, 400), false, false);
    ASSERT_TRUE(drawers->finder().isVisible());
    openOnA();
    EXPECT_FALSE(drawers->finder().isVisible());
}

TEST_F(WindowPreviewDrawerControllerTest, PanelCallsResetAndDisable)
{
    hoverOn(kPreviewAppA, kPreviewIconA);
    previews().open({wpdApp(kPreviewAppA)});
    EXPECT_FALSE(previews().hasPendingHoverCommit());
    EXPECT_FALSE(previews().isDwelling());
    EXPECT_TRUE(drawer().panel()) << "the window exists before the first hover";
    EXPECT_FALSE(drawer().isVisible());

    openOnA();
    previews().disable();
    EXPECT_FALSE(drawer().isVisible());
    EXPECT_TRUE(previews().windowCounts().isEmpty());
    EXPECT_EQ(session.calls.last(), QStringLiteral("disable"));
}

TEST_F(WindowPreviewDrawerControllerTest, WithoutASessionHoversAreIgnored)
{
    previews().setSession(nullptr);
    hoverOn(kPreviewAppA, kPreviewIconA);
    advance(1.0);
    EXPECT_FALSE(previews().hasPendingHoverCommit());
    EXPECT_FALSE(drawer().isVisible());
}

// The program's own session closes itself when the panel opens with no running application to
// select; one that runs later, while the panel stays shown, opens its drawer from its tile all
// the same, also when the session had read it for the panel's showing before.
TEST_F(WindowPreviewDrawerControllerTest, AnApplicationRunningOnlySinceThePanelOpenedOpensItsDrawer)
{
    struct Case {
        const char* what;
        bool ranAtAnEarlierShowing;
    };
    for (const Case& c : {Case{"nothing ran since the start", false}, Case{"it ran when the panel showed before", true}}) {
        SCOPED_TRACE(c.what);
        testing::SessionHarness h;
        const RunningAppInfo editor = h.editor();
        h.setScan(editor, {testing::windowSnapshot(1)});
        previews().setSession(h.session.get());
        if (c.ranAtAnEarlierShowing) {
            previews().open({editor});
            h.advance(Duration(500));
            ASSERT_EQ(h.session->selectedAppID(), editor.id);
            previews().closeSession();
        }
        previews().open({});
        ASSERT_FALSE(h.session->isPanelOpen()) << "no running application to select";

        desktop->movePointer(kPreviewIconA.center());
        previews().hover(editor, true, kPreviewIconA, [] { return std::optional<QString>(QStringLiteral("Editor")); },
                         [] { return QList<HorizontalAppHoverAction>(); });
        for (int step = 0; step < 50 && !(drawer().isVisible() && h.session->isInventoryStable()); ++step) {
            advance(0.04);
            h.advance(Duration(40));
        }
        // The session read the application's one window, and the drawer of its card stands beside
        // the panel, its top level with the icon's.
        EXPECT_TRUE(h.session->isPanelOpen());
        EXPECT_EQ(h.session->selectedAppID(), editor.id);
        EXPECT_TRUE(h.session->isInventoryStable());
        EXPECT_EQ(h.shownIDs(), QList<quint32>{1});
        EXPECT_TRUE(drawer().isVisible());
        EXPECT_EQ(drawer().frame(), QRectF(376, 438, 260, 202));
        previews().closeDrawer(true);
        previews().closeSession();
        previews().setSession(&session);
    }
}

TEST_F(WindowPreviewDrawerControllerTest, MenusAndTheTrashConfirmationBlockTheAutomaticClose)
{
    openOnA();
    previews().isMenuProtected = true;
    desktop->movePointer({1300, 100});
    advance(1.0);
    EXPECT_TRUE(drawer().isVisible());
    previews().isMenuProtected = false;
    previews().placement().setConfirmingEmptyTrash(true);
    advance(1.0);
    EXPECT_TRUE(drawer().isVisible());
    previews().placement().setConfirmingEmptyTrash(false);
    advance(0.5);
    EXPECT_FALSE(drawer().isVisible());
}

} // namespace
} // namespace quaymark::panel_test
