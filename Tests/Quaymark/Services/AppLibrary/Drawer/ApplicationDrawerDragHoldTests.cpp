// An application dragged out of the drawer holds it open through the drag session: while the
// drag runs, and 2.0 s after it finished; a finish without a drag changes nothing.
#include "Quaymark/App/Panel/PanelFixture.hpp"

#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

class ApplicationDrawerDragHoldTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        controller->show(PanelDisplayReason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        application = std::make_unique<ApplicationDrawerController>(environment);
        application->drawer().animationsAllowed = [] { return false; };
        session.beginAppDrag = [this] { application->beginAppDrag(); };
        session.endAppDrag = [this] { application->endAppDrag(); };
        desktop->movePointer({700, 400}); // over the drawer
        application->show(controller->applicationDrawerAnchor(), false);
        ASSERT_TRUE(application->isPanelVisible());
        desktop->movePointer({1300, 450}); // away from the drawer and the panel
    }
    void TearDown() override { application.reset(); }
    void advance(double s) { scheduler.advance(seconds(s)); }

    QuaymarkDragSession session;
    std::unique_ptr<ApplicationDrawerController> application;
};

TEST_F(ApplicationDrawerDragHoldTest, AFinishedDragKeepsTheDrawerTwoSecondsMore)
{
    session.publishLaunchpadAppDrag({"bundle:a", "A", std::nullopt, "/apps/a.desktop"});
    advance(10);
    EXPECT_TRUE(application->isPanelVisible()) << "open while the drag runs";
    session.finishLaunchpadAppDrag();
    advance(1.8);
    EXPECT_TRUE(application->isPanelVisible()) << "protected for 2.0 s after the drag";
    advance(0.5);
    EXPECT_FALSE(application->isPanelVisible());
}

TEST_F(ApplicationDrawerDragHoldTest, AFinishWithoutADragDoesNotProtectTheDrawer)
{
    session.finishLaunchpadAppDrag();
    advance(0.3);
    EXPECT_FALSE(application->isPanelVisible());
}

} // namespace
} // namespace quaymark::panel_test
