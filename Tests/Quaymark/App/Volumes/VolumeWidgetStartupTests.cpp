#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/System/Volumes.hpp"
#include "Qt/QtDisplays.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/DockTiles/DockUtilityHitView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/Volumes/VolumeCardView.hpp"
#include "Views/Volumes/VolumeStackDrawer.hpp"
#include "Views/Volumes/VolumeStackDrawerSection.hpp"
#include "Views/Volumes/VolumeWidgetView.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QScopeGuard>
#include <QScrollArea>
#include <QThread>

// The volume widget of the started program on the demo desktop with three volumes: it shows the
// stack under the list; hovering the stack opens the volumes drawer beside the panel (or, without
// the running applications, fans the stack out); Eject All and a card's eject button reach the
// central state and the desktop's volumes. On a real X server: the pointer moved along a path and
// every click through XTest. Runs as VolumeWidgetStartupOnX11 under Xvfb (skipped elsewhere).

namespace quaymark {
namespace volume_widget_startup_test {

using namespace std::chrono_literals;

class VolumeWidgetOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as VolumeWidgetStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        quaymark::testing::forceReduceMotion(true);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.displays = std::make_shared<platform::QtDisplays>();
        for (const char* name : {"Camera", "Photos"}) {
            platform::MountedVolume volume;
            volume.name = QString::fromLatin1(name);
            volume.path = QStringLiteral("/media/user/") + volume.name;
            volume.deviceIdentifier = QStringLiteral("sd") + volume.name.toLower();
            volume.isRemovable = true;
            volume.totalCapacity = qint64(64) << 30;
            volume.availableCapacity = qint64(20) << 30;
            ASSERT_TRUE(desktop->mountVolume(volume));
        }
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        // Held as a pinned panel, so that a drawer taking the focus does not hide it.
        panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        state->refreshMountedVolumes();
        ASSERT_TRUE(settleUntil([&] { return state->mountedVolumes().size() == 3 && widget() && widget()->isVisible(); }))
            << state->mountedVolumes().size();
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        // The server keeps the pointer where a test left it: on the next panel's stack it would
        // count as resting there before that test begins.
        if (delegate && widget())
            pointAway();
        quaymark::testing::forceReduceMotion(std::nullopt);
        DemoDesktopStartup::TearDown();
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        return done();
    }
    VolumeWidgetView* widget() const
    {
        return delegate->panelView() ? qobject_cast<VolumeWidgetView*>(delegate->panelView()->volumeWidget()) : nullptr;
    }
    // The pointer moved along a path onto where the server shows a widget's centre; the demo
    // desktop's pointer, which the program's platform reports, is put there first.
    void pointAt(QWidget* target)
    {
        ASSERT_NE(target, nullptr);
        const std::optional<QPoint> at = user.onScreen(target, target->rect().center());
        ASSERT_TRUE(at) << "the panel rests on the screen";
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*at)));
        ASSERT_TRUE(user.moveOnto(*at)) << "the program got the pointer there";
    }
    // The pointer moved along a path onto the panel window's empty corner.
    void pointAway()
    {
        const std::optional<QPoint> corner = user.onScreen(widget()->window(), QPoint(2, 2));
        ASSERT_TRUE(corner) << "the panel rests on the screen";
        ASSERT_TRUE(user.moveOnto(*corner)) << "the program got the pointer there";
    }
    // A click on that point of the widget through the server; whether it reached the widget.
    bool click(QWidget* widget, QPoint at) { return widget && user.clickOn(widget, at); }
    VolumeStackDrawerSection* drawerSection() const
    {
        auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
        auto* content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
        return content ? qobject_cast<VolumeStackDrawerSection*>(content->volumesContent()) : nullptr;
    }
    int mountedOnDesktop() const { return int(desktop->volumes().mountedVolumes().size()); }
    qsizetype mountedInState() const
    {
        const auto& volumes = state->mountedVolumes();
        return std::count_if(volumes.begin(), volumes.end(), [](const MountedVolumeInfo& v) { return v.isMounted(); });
    }

    AppState* state = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(VolumeWidgetOnX11, TheWidgetStacksTheDemoVolumesUnderTheList)
{
    VolumeWidgetView* stack = widget();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isVisible());
    auto* front = qobject_cast<VolumeCardView*>(stack->frontCard());
    ASSERT_NE(front, nullptr);
    QStringList names;
    for (const MountedVolumeInfo& v : stack->currentLayout().ordered)
        names.append(v.name);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Backup", "Camera", "Photos"}));
    EXPECT_EQ(front->volume().id, stack->currentLayout().ordered.first().id);
    EXPECT_EQ(stack->currentLayout().peekCount, 2);
    EXPECT_TRUE(stack->hoverStrip()->isVisible());
    ASSERT_NE(stack->stackMarkTarget(), nullptr);
    EXPECT_TRUE(stack->stackMarkTarget()->isVisible()) << "laid over the front card's stack mark";
    // Under the list, 10 points in from the panel's leading edge.
    PanelView* panel = delegate->panelView();
    const QPoint origin = stack->mapTo(panel, QPoint(0, 0));
    EXPECT_EQ(origin.x(), 10);
    EXPECT_GE(origin.y(), panel->listSection()->mapTo(panel, QPoint(0, panel->listSection()->height())).y());
}

TEST_F(VolumeWidgetOnX11, HoveringTheStackOpensTheVolumesDrawerWhoseEjectAllEjectsEveryVolume)
{
    VolumeWidgetView* stack = widget();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(stack->isDrawerMode());
    ASSERT_NO_FATAL_FAILURE(pointAt(stack->hoverStrip()));
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && drawerSection(); }))
        << "drawer showing " << previews->isDrawerShowing();
    EXPECT_EQ(previews->requestedAppID(), VolumeStackDrawer::pseudoAppID);
    EXPECT_EQ(previews->placement().title(), QStringLiteral("Volumes"));
    EXPECT_DOUBLE_EQ(previews->drawer().frame().width(), 300);
    EXPECT_NEAR(previews->drawer().frame().height(), VolumeStackDrawer::contentHeight(*state) + 52, 1.0);
    VolumeStackDrawerSection* section = drawerSection();
    ASSERT_EQ(section->cards().size(), 3);
    for (QWidget* card : section->cards())
        EXPECT_EQ(card->width(), 280);
    EXPECT_FALSE(stack->isFanned());

    auto* actions = qobject_cast<HorizontalAppHoverActionsCard*>(section->headerActions());
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actions().size(), 1);
    EXPECT_EQ(actions->actions().first().id, VolumeStackDrawer::ejectAllActionID);
    const int before = mountedOnDesktop();
    ASSERT_GE(before, 3);
    ASSERT_TRUE(click(actions, actions->actionFrame(0).center().toPoint())) << "the click reached Eject All";
    EXPECT_TRUE(settleUntil([&] { return mountedOnDesktop() == before - 3 && mountedInState() == 0; }))
        << mountedOnDesktop() << " mounted on the desktop, " << mountedInState() << " in the state";
}

TEST_F(VolumeWidgetOnX11, AFrontCardsEjectButtonEjectsThatVolume)
{
    VolumeWidgetView* stack = widget();
    auto* front = qobject_cast<VolumeCardView*>(stack->frontCard());
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->ejectButton(), nullptr);
    const QString id = front->volume().id;
    const int before = mountedOnDesktop();
    ASSERT_TRUE(click(front->ejectButton(), front->ejectButton()->rect().center())) << "the click reached the eject button";
    EXPECT_TRUE(settleUntil([&] {
        const auto& volumes = state->mountedVolumes();
        return mountedOnDesktop() == before - 1 &&
               std::none_of(volumes.begin(), volumes.end(), [&](const MountedVolumeInfo& v) { return v.id == id && v.isMounted(); });
    }));
}

TEST_F(VolumeWidgetOnX11, WithoutTheRunningAppsTheStackFansOutInPlaceAndFoldsBack)
{
    AppSettings settings = state->settings();
    settings.showRunningApps = false;
    state->setSettings(settings);
    ASSERT_TRUE(settleUntil([&] { return widget() && !widget()->isDrawerMode() && widget()->isVisible(); }));
    VolumeWidgetView* stack = widget();
    ASSERT_NO_FATAL_FAILURE(pointAt(stack->hoverStrip()));
    settle(100ms);
    EXPECT_FALSE(stack->isFanned());
    settle(200ms);
    ASSERT_TRUE(stack->isFanned());
    ASSERT_NE(stack->fannedList(), nullptr);
    EXPECT_EQ(stack->fannedCards().size(), 3);
    EXPECT_FALSE(previews->isDrawerShowing());
    // Over the fanned cards it stays open; away from them it folds.
    ASSERT_NO_FATAL_FAILURE(pointAt(stack->fannedCards().first()));
    settle(1s);
    EXPECT_TRUE(stack->isFanned());
    ASSERT_NO_FATAL_FAILURE(pointAway());
    settle(200ms);
    EXPECT_FALSE(stack->isFanned());
}


TEST_F(VolumeWidgetOnX11, TheWidgetGoesWhenVolumesAreSwitchedOffAndComesBack)
{
    // The panel reads the shared configuration.
    QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
    const bool showed = shared.configuration().appSettings.showVolumes;
    const auto restore = qScopeGuard([&] {
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.showVolumes = showed; });
    });
    shared.updateConfiguration([](QuaymarkConfiguration& c) { c.appSettings.showVolumes = false; });
    EXPECT_TRUE(settleUntil([&] { return !widget(); }));
    EXPECT_FALSE(delegate->panelView()->showsVolumes());
    shared.updateConfiguration([](QuaymarkConfiguration& c) { c.appSettings.showVolumes = true; });
    EXPECT_TRUE(settleUntil([&] { return widget() && widget()->isVisible(); }));
}

} // namespace volume_widget_startup_test
} // namespace quaymark
