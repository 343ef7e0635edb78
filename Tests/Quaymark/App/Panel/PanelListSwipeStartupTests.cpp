#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/PanelSwipeMonitor.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QApplication>
#include <QScrollArea>
#include <QWheelEvent>
#include <QWindow>

// The vertical list's paging as the started program has it on the demo desktop: a two-finger
// swipe over the panel's list slides it to the other mode on the program's timers and saves the
// mode for the next start.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct PanelListSwipeNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class PanelListSwipeStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<PanelListSwipeNoLoginItems>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        settle(1s);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        }
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    // Two fingers moving sideways over the widget, as the window system hands the events to its window.
    static void swipeOver(QWidget* widget, int dx)
    {
        QWidget* top = widget->window();
        // The middle of what shows of it: a long list reaches far below the window.
        const QRect shown = widget->visibleRegion().boundingRect();
        const QPointF at = widget->mapTo(top, QPointF(shown.isEmpty() ? widget->rect().center() : shown.center()));
        const auto send = [&](QPoint pixels, Qt::ScrollPhase phase) {
            QWheelEvent wheel(at, top->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false);
            QCoreApplication::sendEvent(top->windowHandle(), &wheel);
        };
        send({}, Qt::ScrollBegin);
        for (int i = 0; i < 3; ++i)
            send(QPoint(dx / 3, 2), Qt::ScrollUpdate);
        send({}, Qt::ScrollEnd);
    }

    PanelView* panel = nullptr;
};

} // namespace

TEST_F(PanelListSwipeStartup, ASwipeOverThePanelsListSlidesToTheAppModeAndBuildsItProgressively)
{
    PanelListNavigator& navigator = PanelListNavigator::shared();
    PanelPageTransition& transition = PanelPageTransition::shared();
    ASSERT_TRUE(panel->window()->isVisible()) << "the panel shows after start-up";
    RunningAppsView* list = panel->verticalListView();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->swipeMonitor(), nullptr);
    EXPECT_EQ(transition.scrollView(), panel->listSection());
    EXPECT_EQ(PanelListScrollSpy::shared().clipView(), panel->listSection()->viewport());
    EXPECT_EQ(navigator.mode(), QStringLiteral("time"));
    const int listed = int(list->verticalList()->rowIDs().size());
    ASSERT_GE(listed, 3) << "the demo desktop lists several applications";

    swipeOver(list->swipeMonitor(), 120);
    EXPECT_EQ(navigator.mode(), QStringLiteral("app"));
    ASSERT_TRUE(transition.isActive()) << "the old page covers the list while it changes";
    EXPECT_EQ(transition.overlay()->parentWidget(), panel->listSection());
    EXPECT_EQ(list->verticalList()->rowIDs().size(), 1);

    // One more application every frame, then the new page slides in and the list shows again.
    settle(16ms);
    EXPECT_EQ(list->verticalList()->rowIDs().size(), 2);
    settle(600ms);
    EXPECT_EQ(int(list->verticalList()->rowIDs().size()), listed);
    EXPECT_FALSE(transition.isActive());
    EXPECT_EQ(panel->listSection()->viewport()->graphicsEffect(), nullptr);

    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    EXPECT_EQ(QuaymarkRuntimeStore::shared().value(PanelListNavigator::modeKey, QString()), QStringLiteral("app"))
        << "saved for the next start";

    // Swiping the other way goes back to the time mode.
    swipeOver(list->swipeMonitor(), -120);
    EXPECT_EQ(navigator.mode(), QStringLiteral("time"));
    settle(1s);
    EXPECT_FALSE(transition.isActive());
}

TEST_F(PanelListSwipeStartup, HidingThePanelLeavesTheRecentlyClosedPage)
{
    PanelListNavigator& navigator = PanelListNavigator::shared();
    navigator.setTimeFilterGroupID(QStringLiteral("a:com.apple.finder"));
    navigator.showClosed(0, int(panel->verticalListView()->verticalList()->rowIDs().size()));
    ASSERT_TRUE(navigator.isShowingClosed());
    EXPECT_TRUE(PanelPageTransition::shared().isActive()) << "the closed page slides in";
    settle(1s);
    navigator.setClosedFilterID(QStringLiteral("com.apple.Safari"));

    PanelController& controller = delegate->mainPanel()->panel();
    controller.hide(PanelDisplayReason::menu(), false, false);
    settle(100ms);
    EXPECT_FALSE(controller.isShown());
    EXPECT_FALSE(navigator.isShowingClosed());
    EXPECT_EQ(navigator.closedFilterID(), std::nullopt);
    EXPECT_EQ(navigator.timeFilterGroupID(), QStringLiteral("a:com.apple.finder")) << "the time filter stays";
    EXPECT_FALSE(PanelPageTransition::shared().isActive()) << "without a slide";
}
