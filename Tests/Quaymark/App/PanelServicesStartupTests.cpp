#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/DrawerHoverCoordinator.hpp"
#include "Services/MainPanelServices.hpp"

using namespace quaymark;

namespace {

using namespace std::chrono_literals;

// The panel's shared services as start-up installs them on the demo desktop.
class PanelServicesOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
    }

    QPointF screenCentre() const { return desktop->state().displays.first().display.frame.center(); }
};

TEST_F(PanelServicesOnTheDemoDesktop, TheDrawerHoverCoordinatorIsSharedAndFollowsTheDesktopPointer)
{
    DrawerHoverCoordinator* coordinator = DrawerHoverCoordinator::shared();
    ASSERT_EQ(coordinator, &delegate->mainPanel()->drawerHover());

    // A pointer that keeps moving on the desktop never opens the drawer.
    QPointF pointer = screenCentre();
    desktop->movePointer(pointer);
    int opened = 0;
    coordinator->requestOpen(QStringLiteral("settings"), true, std::nullopt, [&opened] { ++opened; });
    for (int poll = 0; poll < 10; ++poll) {
        pointer += QPointF(5, 0);
        desktop->movePointer(pointer);
        scheduler.advance(DrawerHoverCoordinator::kPollInterval);
    }
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(coordinator->hasPendingSwitch());

    // Once it rests, the drawer opens at the third poll.
    scheduler.advance(80ms);
    EXPECT_EQ(opened, 0);
    scheduler.advance(40ms);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(coordinator->activeDrawerID(), QStringLiteral("settings"));
    coordinator->releaseActiveDrawer(QStringLiteral("settings"));
}

TEST_F(PanelServicesOnTheDemoDesktop, TheSharedCoordinatorGoesWithTheProgram)
{
    ASSERT_NE(DrawerHoverCoordinator::shared(), nullptr);
    delegate.reset();
    EXPECT_EQ(DrawerHoverCoordinator::shared(), nullptr);
}

} // namespace
