// The application drawer as start-up makes it on the demo desktop: it opens beside the panel,
// the other drawers make way when it shows, and the edge monitor keeps it through its holds.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class ApplicationDrawerStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        loadDemoDesktop();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
    }
    void advance(double s)
    {
        scheduler.advance(seconds(s));
        QCoreApplication::processEvents();
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }

    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(ApplicationDrawerStartupTest, ItOpensBesideThePanelAndTheOtherDrawersMakeWay)
{
    ASSERT_TRUE(panel().isShown());
    const QPointF anchor = panel().applicationDrawerAnchor();
    drawers->finder().show(anchor, false, std::nullopt);
    drawers->windowPreview().drawer().show(anchor, false, false);
    ASSERT_TRUE(drawers->finder().isVisible());
    ASSERT_TRUE(drawers->windowPreview().isVisible());

    desktop->movePointer(anchor);
    ApplicationDrawerController& application = drawers->application();
    application.show(anchor, false);
    QCoreApplication::processEvents(); // the previews close on the drawer's notification
    ASSERT_TRUE(application.isPanelVisible());
    const QRectF frame = application.drawerPanelFrame();
    EXPECT_GE(frame.left(), AppKitRect::maxX(panel().restingFrame())) << "right of the panel";
    EXPECT_EQ(frame.width(), 780);
    EXPECT_EQ(application.drawer().panel()->level(), HoverDrawerWindow::kFloatingLevel);
    EXPECT_FALSE(drawers->finder().isVisible()) << "closed before the drawer showed";
    EXPECT_FALSE(drawers->windowPreview().isVisible()) << "closed on the drawer's notification";

    // Command-comma in the drawer: it makes way for the settings window.
    int settingsOpened = 0;
    panel().openSettings = [&] { ++settingsOpened; };
    ASSERT_TRUE(application.drawer().configuration().settingsShortcutAction);
    application.drawer().configuration().settingsShortcutAction();
    EXPECT_FALSE(application.isPanelVisible());
    EXPECT_EQ(settingsOpened, 1);
    panel().openSettings = nullptr;

    // Opening the Finder drawer in turn closes this one.
    application.show(anchor, false);
    ASSERT_TRUE(application.isPanelVisible());
    drawers->finder().show(anchor, false, std::nullopt);
    EXPECT_FALSE(application.isPanelVisible());
    EXPECT_TRUE(drawers->finder().isVisible());
}

TEST_F(ApplicationDrawerStartupTest, TheEdgeMonitorKeepsTheDrawerThroughAMenuAndThenLetsItClose)
{
    const QPointF anchor = panel().applicationDrawerAnchor();
    desktop->movePointer(anchor);
    ApplicationDrawerController& application = drawers->application();
    application.show(anchor, false);
    ASSERT_TRUE(application.isPanelVisible());
    EdgeHoverMonitor& edge = delegate->mainPanel()->edgeHover();
    ASSERT_TRUE(edge.applicationDrawerHolds);

    application.beginContextMenu();
    const QPointF away(AppKitRect::maxX(application.drawerPanelFrame()) + 200, anchor.y());
    desktop->movePointer(away);
    EXPECT_TRUE(edge.applicationDrawerHolds(away));
    advance(3);
    EXPECT_TRUE(application.isPanelVisible()) << "the open menu holds it";
    application.endContextMenu();
    advance(1.4);
    EXPECT_TRUE(edge.applicationDrawerHolds(away)) << "and the menu's 1.5 s after";
    advance(0.1);
    EXPECT_FALSE(edge.applicationDrawerHolds(away));
    advance(0.3);
    EXPECT_FALSE(application.isPanelVisible());
}

} // namespace
} // namespace quaymark
