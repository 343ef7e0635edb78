#include "PanelFixture.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Panel/HoverDrawerController.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

class HoverDrawerControllerTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, false, false);
        drawer = std::make_unique<HoverDrawerController>(configuration(), *controller, PanelWindows::hoverDrawer(),
                                                         nullptr, &notifications);
        drawer->animationsAllowed = [] { return false; };
        notifications.observe(QStringLiteral("Test.drawerDidShow"), &context, [this](const Notification&) { ++drawerShown; });
        notifications.observe(QStringLiteral("Test.drawerDidClose"), &context, [this](const Notification&) { ++drawerClosed; });
        notifications.observe(QStringLiteral("Test.drawerDidFinishClose"), &context,
                              [this](const Notification&) { ++drawerFinished; });
    }
    void TearDown() override { drawer.reset(); }

    static HoverDrawerController::Configuration configuration()
    {
        HoverDrawerController::Configuration c;
        c.drawerID = QStringLiteral("application");
        c.initialWidth = 780;
        c.width = [](double available) { return std::min(available, 780.0); };
        c.minWidth = 360;
        c.minHeight = 320;
        c.closeDelay = 0.18;
        c.didShowNotification = QStringLiteral("Test.drawerDidShow");
        c.didCloseNotification = QStringLiteral("Test.drawerDidClose");
        c.didFinishCloseNotification = QStringLiteral("Test.drawerDidFinishClose");
        c.makeRootView = [] { return new QLabel(QStringLiteral("drawer")); };
        return c;
    }

    // The real window the drawer built (none while it has none).
    HoverDrawerPanel* drawerWindow() const { return dynamic_cast<HoverDrawerPanel*>(drawer->panel()); }
    void pointerAt(QPointF p) { desktop->movePointer(p); }
    void advance(double s) { scheduler.advance(seconds(s)); }

    std::unique_ptr<HoverDrawerController> drawer;
    int drawerShown = 0;
    int drawerClosed = 0;
    int drawerFinished = 0;
};

TEST_F(HoverDrawerControllerTest, OpensBesideThePanelWithItsContent)
{
    pointerAt({200, 600});
    drawer->show(std::nullopt, true, false);
    ASSERT_TRUE(drawer->isVisible());
    // Right of the panel (8, 8, 360, 859), top-aligned, 780 wide, as tall as the panel.
    EXPECT_EQ(drawer->frame(), QRectF(376, 8, 780, 859));
    EXPECT_EQ(drawer->anchorFrame(), QRectF(172, 572, 56, 56));
    EXPECT_EQ(drawerShown, 1);
    EXPECT_NE(drawerWindow()->findChild<QLabel*>(), nullptr);
    const QRect expectedGeometry = platform::ScreenGeometry::toTopLeft(QRectF(376, 8, 780, 859), kPrimaryFrame).toAlignedRect();
    EXPECT_EQ(drawerWindow()->geometry(), expectedGeometry);
}

TEST_F(HoverDrawerControllerTest, TheWindowCarriesTheDrawersNameAndSettingsShortcut)
{
    int settingsOpened = 0;
    auto c = configuration();
    c.drawerID = QStringLiteral("settings");
    c.settingsShortcutAction = [&] { ++settingsOpened; };
    HoverDrawerController settings(c, *controller, PanelWindows::hoverDrawer(), nullptr, &notifications);
    settings.animationsAllowed = [] { return false; };
    settings.show(QPointF(200, 600), false, false);
    auto* window = dynamic_cast<HoverDrawerPanel*>(settings.panel());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("settings"));
    // Through the window, as the window system delivers it (the click lets queued work run); the
    // controller's own key handling, on a panel fixture without start-up.
    QTest::keyClick(window->windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(HoverDrawerControllerTest, ClosesOnceThePointerLeavesItsCorridor)
{
    pointerAt({200, 600});
    drawer->show(std::nullopt, true, false);

    // Between the anchor and the drawer (the corridor) the drawer stays.
    pointerAt({300, 600});
    advance(1.0);
    EXPECT_TRUE(drawer->isVisible());
    EXPECT_FALSE(drawer->hasPendingClose());

    // Into the drawer, then back to the corridor: once entered the corridor no longer counts.
    pointerAt({600, 600});
    advance(0.1);
    EXPECT_TRUE(drawer->hasMouseEnteredDrawer());
    pointerAt({300, 600});
    advance(0.08);
    EXPECT_TRUE(drawer->hasPendingClose());
    // Back inside before the delay ends: the next tick cancels the close.
    pointerAt({600, 600});
    advance(0.08);
    EXPECT_FALSE(drawer->hasPendingClose());
    advance(1.0);
    EXPECT_TRUE(drawer->isVisible());

    // Out for good: closed after the 0.18 s delay.
    pointerAt({1300, 870});
    advance(0.08);
    EXPECT_TRUE(drawer->isVisible());
    advance(0.2);
    EXPECT_FALSE(drawer->isVisible());
    EXPECT_EQ(drawerClosed, 1);
    EXPECT_EQ(drawerFinished, 1) << "without animation the finish follows the close at once";
}

TEST_F(HoverDrawerControllerTest, HeldButtonAndOwnerVetoKeepItOpen)
{
    pointerAt({600, 600});
    drawer->show(std::nullopt, true, false);
    pointerAt({1300, 870});
    desktop->setPressedMouseButtons(static_cast<unsigned>(platform::MouseButton::Left));
    advance(1.0);
    EXPECT_TRUE(drawer->isVisible()) << "a held button keeps the drawer";
    desktop->setPressedMouseButtons(0);

    bool blocked = true;
    drawer->isAutoCloseBlocked = [&] { return blocked; };
    advance(1.0);
    EXPECT_TRUE(drawer->isVisible()) << "the owner's veto keeps the drawer";
    blocked = false;
    advance(0.3);
    EXPECT_FALSE(drawer->isVisible());
}

TEST_F(HoverDrawerControllerTest, HidingAHiddenDrawerPostsNothing)
{
    drawer->hidePanel(true, true);
    EXPECT_EQ(drawerClosed, 0);
    EXPECT_EQ(drawerFinished, 0);
    drawer->show(QPointF(200, 600), false, false);
    drawer->hidePanel(false, true);
    EXPECT_EQ(drawerClosed, 0) << "the close notification was not asked for";
    EXPECT_EQ(drawerFinished, 1);
}

TEST_F(HoverDrawerControllerTest, FollowsThePanelOnceAfterABurstOfChanges)
{
    drawer->show(QPointF(200, 600), false, false);
    controller->show(Reason::edgeHover(), screen(kSecondID), false, false, false);
    controller->updateFrame();
    EXPECT_EQ(drawer->frame(), QRectF(376, 8, 780, 859)) << "the update waits for the next turn";
    scheduler.runDue();
    // Beside the panel on the second display (1448, 8, 360, 1064).
    EXPECT_EQ(drawer->frame(), QRectF(1816, 8, 780, 1064));
}

TEST_F(HoverDrawerControllerTest, ClosesWithTheMainPanel)
{
    drawer->show(QPointF(200, 600), false, false);
    controller->hide();
    EXPECT_FALSE(drawer->isVisible());
    EXPECT_EQ(drawerClosed, 1);
}

TEST_F(HoverDrawerControllerTest, CentredPanelPlacesAQuickDrawerThroughItsLayout)
{
    state.current.displayPosition = PanelDisplayPosition::center;
    controller->updateFrame();
    // Panel 420 x 665 centred on the primary's visible frame.
    const QRectF panel = controller->restingFrame();
    drawer->show(QPointF(700, 450), false, false);
    const QRectF frame = drawer->frame();
    EXPECT_EQ(frame.x(), panel.x() + panel.width() + 8);
    EXPECT_EQ(frame.width(), 1440 - (panel.x() + panel.width()) - 16) << "narrowed to the room beside the panel";
    EXPECT_EQ(frame.y() + frame.height(), panel.y() + panel.height()) << "top edges aligned";
    EXPECT_TRUE(controller->isCenteredDrawerPresentationActive());
    drawer->hidePanel(true, false);
    EXPECT_FALSE(controller->isCenteredDrawerPresentationActive());
}

TEST_F(HoverDrawerControllerTest, ExternallyManagedFramesAreTakenAsGiven)
{
    auto c = configuration();
    c.drawerID = QStringLiteral("windowPreview");
    c.framePolicy = HoverDrawerFramePolicy::externallyManaged;
    c.heightPolicy = HoverDrawerHeightPolicy::externallyManaged;
    c.layoutRole = HoverDrawerLayoutRole::anchored;
    c.minHeight = 1;
    HoverDrawerController preview(c, *controller, PanelWindows::hoverDrawer(), nullptr, &notifications);
    preview.animationsAllowed = [] { return false; };
    preview.show(QPointF(200, 600), false, false);
    EXPECT_FALSE(preview.targetLayoutFrame());
    preview.applyExternalFrame({376, 400, 260, 180});
    EXPECT_EQ(preview.frame(), QRectF(376, 400, 260, 180));
    drawer->applyExternalFrame({0, 0, 10, 10});
    EXPECT_NE(drawer->frame(), QRectF(0, 0, 10, 10)) << "an automatic drawer ignores external frames";
}

TEST_F(HoverDrawerControllerTest, AfterAnAnimatedCloseTheNextShowPutsTheWindowBack)
{
    drawer->animationsAllowed = [] { return true; };
    drawer->show(QPointF(200, 600), false, false);
    const QRect shownGeometry = drawerWindow()->geometry();
    drawer->hidePanel(true, true);
    ASSERT_TRUE(waitUntil([&] { return !drawer->isClosing(); }));
    EXPECT_FALSE(drawerWindow()->isVisible());
    EXPECT_NE(drawerWindow()->geometry(), shownGeometry) << "the hidden window stays where it slid to";

    drawer->show(QPointF(200, 600), false, false);
    EXPECT_EQ(drawer->frame(), QRectF(376, 8, 780, 859));
    EXPECT_EQ(drawerWindow()->geometry(), shownGeometry);
}

TEST_F(HoverDrawerControllerTest, AFrameChangeDuringTheOpeningRetargetsAndTheOpeningStillEnds)
{
    drawer->animationsAllowed = [] { return true; };
    drawer->show(QPointF(200, 600), true, false);
    ASSERT_TRUE(drawer->isOpening());
    const QRectF retarget(400, 20, 700, 800);
    drawer->applyLayoutFrame(retarget, true);
    ASSERT_TRUE(waitUntil([&] { return !drawer->isOpening(); }));
    EXPECT_EQ(drawer->frame(), retarget);
    EXPECT_DOUBLE_EQ(drawerWindow()->windowOpacity(), 1.0);
}

TEST_F(HoverDrawerControllerTest, AWindowClosedByTheSystemIsBuiltAnewOnTheNextShow)
{
    state.current.displayPosition = PanelDisplayPosition::center;
    controller->updateFrame();
    drawer->show(QPointF(700, 450), false, false);
    ASSERT_TRUE(controller->isCenteredDrawerPresentationActive());
    QPointer<HoverDrawerPanel> first = drawerWindow();
    first->close();
    EXPECT_EQ(drawer->panel(), nullptr);
    EXPECT_FALSE(controller->isCenteredDrawerPresentationActive()) << "the closed drawer no longer holds the panel";
    EXPECT_FALSE(drawer->hasPendingClose());

    drawer->show(QPointF(700, 450), false, false);
    ASSERT_NE(drawer->panel(), nullptr);
    EXPECT_TRUE(drawer->isVisible());
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
}

TEST_F(HoverDrawerControllerTest, ReplacingTheContentRebuildsTheWindowAndRevealsItOnTheNextTurn)
{
    drawer->show(QPointF(200, 600), false, false);
    QPointer<HoverDrawerPanel> first = drawerWindow();
    const int shown = drawerShown;
    bool updated = false;
    int revealed = 0;
    drawer->replaceVisibleContent(QPointF(300, 500), [&] {
        updated = true;
        EXPECT_DOUBLE_EQ(drawerWindow()->windowOpacity(), 0.0);
        drawer->applyLayoutFrame(QRectF(376, 100, 500, 400), false);
    }, [&] { ++revealed; });
    EXPECT_TRUE(updated);
    EXPECT_NE(drawerWindow(), first.data());
    EXPECT_FALSE(drawerWindow()->isVisible());
    EXPECT_EQ(drawer->anchorFrame(), QRectF(272, 472, 56, 56));
    ASSERT_TRUE(waitUntil([&] { return revealed == 1; }));
    EXPECT_TRUE(drawer->isVisible());
    EXPECT_DOUBLE_EQ(drawerWindow()->windowOpacity(), 1.0);
    EXPECT_EQ(drawer->frame(), QRectF(376, 100, 500, 400));
    EXPECT_EQ(drawerShown, shown) << "no notification";

    // A hide before the reveal wins.
    drawer->replaceVisibleContent(std::nullopt, {}, [&] { ++revealed; });
    drawer->hidePanel(true, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(revealed, 1);
    EXPECT_FALSE(drawer->isVisible());
}

} // namespace
} // namespace quaymark::panel_test
