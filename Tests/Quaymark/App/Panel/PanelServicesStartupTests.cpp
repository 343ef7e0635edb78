#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Panel/DrawerHoverCoordinator.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelKeepWarm.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Views/MainPanel/PanelView.hpp"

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
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    int keepWarmLines()
    {
        int count = 0;
        for (const QString& line : log.snapshot().ephemeralEntries)
            count += line.contains(QStringLiteral("keep warm took ")) ? 1 : 0;
        return count;
    }
    void hidePanel()
    {
        panel().hide(PanelDisplayReason::menu(), false, false);
        ASSERT_FALSE(panel().isShown());
    }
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

TEST_F(PanelServicesOnTheDemoDesktop, TheCentralStatesTickKeepsTheHiddenPanelWarm)
{
    ASSERT_NO_FATAL_FAILURE(hidePanel());
    const QRectF resting = panel().restingFrame();
    desktop->movePointer({AppKitRect::maxX(resting) + 500, AppKitRect::midY(resting)});
    const int before = keepWarmLines();
    scheduler.advance(61s);
    const int warmed = keepWarmLines();
    EXPECT_GE(warmed, before + 1);
    const auto lastWarmAt = delegate->mainPanel()->keepWarm().lastWarmAt();
    ASSERT_TRUE(lastWarmAt.has_value());

    // A tile drag in the panel's view holds it back until the drag ends.
    auto* view = qobject_cast<PanelView*>(panel().panel()->contentView());
    ASSERT_NE(view, nullptr);
    Q_EMIT view->tileDragActiveChanged(true);
    scheduler.advance(70s);
    EXPECT_EQ(keepWarmLines(), warmed);
    Q_EMIT view->tileDragActiveChanged(false);
    scheduler.advance(1s);
    EXPECT_EQ(keepWarmLines(), warmed + 1);

    // Near the panel it does not render however long the pointer stays.
    desktop->movePointer({AppKitRect::maxX(resting) + 250, AppKitRect::midY(resting)});
    scheduler.advance(70s);
    EXPECT_EQ(keepWarmLines(), warmed + 1);
}

// On the idle demo desktop the hidden panel's looks once a minute draw nothing once the panel
// drew what it shows; an application launched is a change of what it shows, drawn at the next look.
TEST_F(PanelServicesOnTheDemoDesktop, TheHiddenPanelIsDrawnAgainOnlyAfterWhatItShowsChanged)
{
    ASSERT_NO_FATAL_FAILURE(hidePanel());
    const QRectF resting = panel().restingFrame();
    desktop->movePointer({AppKitRect::maxX(resting) + 500, AppKitRect::midY(resting)});
    const PanelKeepWarm& keepWarm = delegate->mainPanel()->keepWarm();
    // What start-up and the hiding changed is drawn within the first looks.
    scheduler.advance(3min);
    const int warmed = keepWarmLines();
    const quint64 unchanged = keepWarm.unchangedLooks();
    scheduler.advance(5min);
    EXPECT_EQ(keepWarmLines(), warmed) << "the idle hidden panel was drawn again with nothing changed";
    EXPECT_GE(keepWarm.unchangedLooks(), unchanged + 4);

    ASSERT_TRUE(desktop->launch(QStringLiteral("notion.id"), false).has_value());
    // A second at a time, with what the workers read brought home.
    for (int second = 0; second < 120; ++second) {
        scheduler.advance(1s);
        SerialQueue::waitForSharedPoolWork(1min);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(keepWarmLines(), warmed + 1) << "the panel was not drawn after an application was launched";
}

TEST_F(PanelServicesOnTheDemoDesktop, TheEdgeMonitorPausesForTheSharedWindowRecord)
{
    QuaymarkWindowInteractionCoordinator& windows = QuaymarkWindowInteractionCoordinator::shared();
    ASSERT_EQ(&delegate->mainPanel()->edgeHover().windowInteraction(), &windows);
    ASSERT_NO_FATAL_FAILURE(hidePanel());

    windows.addWindow(QStringLiteral("shortcutEditor"));
    const QRectF screen = desktop->state().displays.first().display.frame;
    desktop->movePointer({screen.x() + 1, screen.center().y()});
    scheduler.advance(600ms);
    EXPECT_FALSE(panel().isShown()) << "the tick neither opens nor closes while the window is in use";

    windows.removeWindow(QStringLiteral("shortcutEditor"));
    EXPECT_TRUE(windows.waitsForQuaymarkSurfaceReturn);
    windows.waitsForQuaymarkSurfaceReturn = false;
}

TEST_F(PanelServicesOnTheDemoDesktop, TheSharedCoordinatorGoesWithTheProgram)
{
    ASSERT_NE(DrawerHoverCoordinator::shared(), nullptr);
    delegate.reset();
    EXPECT_EQ(DrawerHoverCoordinator::shared(), nullptr);
}

} // namespace
