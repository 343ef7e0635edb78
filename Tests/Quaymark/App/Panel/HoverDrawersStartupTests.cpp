// The program's six drawers as start-up makes them on the demo desktop: their configurations, the
// trackpad pinch that opens the application drawer beside the panel, and a quick switch from it to
// the settings drawer.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"
#include "Simulated/SimulatedMultitouch.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quaymark {
namespace {

using Layout = HoverDrawerLayoutRole;
using Frame = HoverDrawerFramePolicy;
using Height = HoverDrawerHeightPolicy;

platform::MultitouchFrame hoverDrawersFourFingers(double radius)
{
    QList<platform::MultitouchContact> contacts;
    for (int i = 0; i < 4; ++i) {
        const double angle = M_PI / 4 + M_PI / 2 * i;
        contacts << platform::MultitouchContact{i + 1, 4, float(0.5 + radius * std::cos(angle)),
                                                float(0.5 + radius * std::sin(angle)), 0.2f};
    }
    return platform::MultitouchFrame{4, contacts};
}

class HoverDrawersStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        loadDemoDesktop();
        platform.multitouch = multitouch;
        startDelegate();
        configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.launchpadGestureOpensApplicationDrawer = true; });
        QCoreApplication::processEvents();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        QuickDrawerSwitch::reset();
    }
    void feed(const platform::MultitouchFrame& frame)
    {
        multitouch->feed(frame);
        QCoreApplication::processEvents();
    }
    void advance(double s)
    {
        scheduler.advance(seconds(s));
        QCoreApplication::processEvents();
    }

    std::shared_ptr<platform::SimulatedMultitouch> multitouch = std::make_shared<platform::SimulatedMultitouch>();
    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(HoverDrawersStartupTest, TheSixDrawersHaveTheirConfigurations)
{
    struct Row {
        const char* id;
        double initialWidth, widthIn1000, minWidth, minHeight;
        bool defers;
        Frame frame;
        Height height;
        Layout role;
        double closeDelay, cornerRadius;
        bool preservesText, makesKey;
        const char *willShow, *didShow, *didClose, *didFinishClose;
    };
    const Row rows[] = {
        {"application", 780, 780, 360, 320, false, Frame::automatic, Height::followsMainPanel, Layout::quick, 0.18, 28, true, true,
         "", "Quaymark.applicationDrawerDidShow", "Quaymark.applicationDrawerDidClose", ""},
        {"browserTabPreview", 260, 260, 260, 1, true, Frame::externallyManaged, Height::externallyManaged, Layout::anchored, 0.18, 18,
         false, false, "", "Quaymark.browserTabPreviewDrawerDidShow", "", "Quaymark.browserTabPreviewDrawerDidFinishClose"},
        {"finder", 412, 412, 240, 320, false, Frame::automatic, Height::externallyManaged, Layout::quick, 0.18, 28, true, true,
         "Quaymark.finderDrawerWillShow", "Quaymark.finderDrawerDidShow", "Quaymark.finderDrawerDidClose", ""},
        {"settings", 780, 780, 360, 320, false, Frame::automatic, Height::followsMainPanel, Layout::quick, 0.18, 28, true, true, "",
         "Quaymark.settingsDrawerDidShow", "Quaymark.settingsDrawerDidClose", ""},
        {"trash", 300, 300, 300, 360, false, Frame::automatic, Height::externallyManaged, Layout::quick, 0.35, 28, false, false, "",
         "quaymarkTrashDrawerDidShow", "quaymarkTrashDrawerDidClose", ""},
        {"windowPreview", 260, 260, 260, 1, false, Frame::externallyManaged, Height::externallyManaged, Layout::anchored, 0.18, 18,
         false, false, "", "Quaymark.windowPreviewDrawerDidShow", "Quaymark.windowPreviewDrawerDidClose",
         "Quaymark.windowPreviewDrawerDidFinishClose"},
    };
    const auto owners = drawers->owners();
    ASSERT_EQ(owners.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        const HoverDrawerController& drawer = owners[i]->drawer();
        const auto& c = drawer.configuration();
        EXPECT_EQ(c.drawerID, QString::fromLatin1(row.id));
        EXPECT_EQ(c.initialWidth, row.initialWidth);
        ASSERT_TRUE(c.width);
        EXPECT_EQ(c.width(1000), row.widthIn1000);
        // The Finder drawer sizes itself from its layout; the generic drawer keeps it in the room.
        const bool finder = QString::fromLatin1(row.id) == QStringLiteral("finder");
        EXPECT_EQ(c.width(200), finder ? 412 : 200) << "never wider than the room";
        // The Finder and Trash drawers place their own frames.
        EXPECT_EQ(bool(c.adjustFrame), finder || QString::fromLatin1(row.id) == QStringLiteral("trash"));
        EXPECT_EQ(c.minWidth, row.minWidth);
        EXPECT_EQ(c.minHeight, row.minHeight);
        EXPECT_EQ(c.defersFrameUpdatesWhileOpening, row.defers);
        EXPECT_EQ(c.framePolicy, row.frame);
        EXPECT_EQ(c.heightPolicy, row.height);
        EXPECT_EQ(c.layoutRole, row.role);
        EXPECT_EQ(c.closeDelay, row.closeDelay);
        EXPECT_EQ(c.cornerRadius, row.cornerRadius);
        EXPECT_EQ(c.preservesTextInputFocus, row.preservesText);
        EXPECT_EQ(c.makesKeyOnShow, row.makesKey);
        EXPECT_EQ(c.willShowNotification, QString::fromLatin1(row.willShow));
        EXPECT_EQ(c.didShowNotification, QString::fromLatin1(row.didShow));
        EXPECT_EQ(c.didCloseNotification, QString::fromLatin1(row.didClose));
        EXPECT_EQ(c.didFinishCloseNotification, QString::fromLatin1(row.didFinishClose));
        // Shared by all six.
        EXPECT_EQ(c.panelGap, 8);
        EXPECT_EQ(c.hoverOutset, 12);
        EXPECT_TRUE(c.protectsPanelFocusInCenteredMode);
        EXPECT_EQ(c.openingPresentation, HoverDrawerOpeningPresentation::offsetFromFinal);
        EXPECT_TRUE(c.keepsOpenWhileMouseIsPressed);
        EXPECT_TRUE(c.animatesOpacity);
        EXPECT_TRUE(c.animatesPosition);
        EXPECT_TRUE(c.settingsShortcutAction);
        EXPECT_EQ(bool(drawer.hoverProtection), QString::fromLatin1(row.id) == QStringLiteral("windowPreview"));
        EXPECT_FALSE(drawer.closesWithMainPanel) << "the panel closes the program's drawers itself";
        EXPECT_TRUE(delegate->mainPanel()->drawerHover().hasTransitProtector(c.drawerID));
    }
}

TEST_F(HoverDrawersStartupTest, APinchOpensTheApplicationDrawerBesideThePanelAndItSwitchesToTheSettingsDrawer)
{
    PanelController& panel = delegate->mainPanel()->panel();
    ASSERT_TRUE(delegate->trackpadGestures()->isListening());
    // The panel is up after start-up; the pinch adds the drawer beside it.
    feed(hoverDrawersFourFingers(0.20));
    feed(hoverDrawersFourFingers(0.14));
    ASSERT_TRUE(panel.displayReasons().contains(PanelDisplayReason::gestureApplicationDrawer()));
    ApplicationDrawerController& application = drawers->application();
    ASSERT_TRUE(application.isVisible());
    EXPECT_TRUE(application.isGesturePinnedOpen());
    const auto target = application.drawer().targetLayoutFrame();
    ASSERT_TRUE(target);
    EXPECT_GE(target->left(), AppKitRect::maxX(panel.restingFrame())) << "right of the panel";
    EXPECT_TRUE(panel.gestureApplicationDrawerIsVisible());
    EXPECT_NE(application.contentHost(), nullptr);
    DrawerHoverCoordinator& hover = delegate->mainPanel()->drawerHover();
    EXPECT_EQ(hover.activeDrawerID(), QStringLiteral("application"));

    // From the application drawer to the settings drawer, the pointer over the panel (which then
    // stays as if hovered): the first leaves at once, the second is shown in place.
    for (auto* owner : drawers->owners())
        owner->drawer().animationsAllowed = [] { return true; };
    desktop->movePointer(panel.restingFrame().center());
    application.hidePanel(true);
    ASSERT_TRUE(application.drawer().isClosing());
    advance(0.05);
    drawers->settings().drawer().show(panel.applicationDrawerAnchor(), true, true);
    EXPECT_FALSE(application.isVisible());
    EXPECT_TRUE(drawers->settings().isVisible());
    EXPECT_FALSE(drawers->settings().drawer().isOpening());
    EXPECT_TRUE(panel.isShown());
    EXPECT_FALSE(panel.displayReasons().contains(PanelDisplayReason::gestureApplicationDrawer()));
    EXPECT_EQ(hover.activeDrawerID(), QStringLiteral("settings")) << "the closed drawer's release changed nothing";

    // The panel going away takes the drawer with it and releases it.
    panel.hide(PanelDisplayReason::menu(), false, false);
    panel.hide(PanelDisplayReason::gestureApplicationDrawer(), false, false);
    panel.hide(PanelDisplayReason::edgeHover(), false, false);
    ASSERT_FALSE(panel.isShown());
    EXPECT_TRUE(!drawers->settings().isVisible() || drawers->settings().drawer().isClosing()) << "closing with the panel";
    EXPECT_FALSE(hover.activeDrawerID());
}

} // namespace
} // namespace quaymark
