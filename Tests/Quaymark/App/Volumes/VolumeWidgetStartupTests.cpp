#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/System/Volumes.hpp"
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
#include <QTest>
#include <QThread>

// The volume widget of the started program on the demo desktop with three volumes: it shows the
// stack under the list; hovering the stack opens the volumes drawer beside the panel (or, without
// the running applications, fans the stack out); Eject All and a card's eject button reach the
// central state and the desktop's volumes.

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class VolumeWidgetStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(true);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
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
        // Qt keeps the pointer where a test left it: on the next panel's stack it would count as
        // resting there before that test begins.
        if (widget())
            QTest::mouseMove(widget()->parentWidget(), QPoint(2, 2));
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
    // The pointer moved onto a widget's centre, as the desktop and Qt see it.
    void pointAt(QWidget* target)
    {
        ASSERT_NE(target, nullptr);
        const QPoint centre = target->rect().center();
        // Qt drops a move onto the point the pointer already rests on (a test before may have left it
        // there): first onto the empty padding of the volumes' section.
        QTest::mouseMove(widget()->parentWidget(), QPoint(2, 2));
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(target->mapToGlobal(centre))));
        QTest::mouseMove(target, centre);
        QCoreApplication::processEvents();
    }
    void pointAway()
    {
        QWidget* window = widget()->window();
        QTest::mouseMove(window, QPoint(2, 2));
        QCoreApplication::processEvents();
    }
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
};

TEST_F(VolumeWidgetStartup, TheWidgetStacksTheDemoVolumesUnderTheList)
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

TEST_F(VolumeWidgetStartup, HoveringTheStackOpensTheVolumesDrawerWhoseEjectAllEjectsEveryVolume)
{
    VolumeWidgetView* stack = widget();
    ASSERT_NE(stack, nullptr);
    ASSERT_TRUE(stack->isDrawerMode());
    pointAt(stack->hoverStrip());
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
    QTest::mouseClick(actions, Qt::LeftButton, {}, actions->actionFrame(0).center().toPoint());
    EXPECT_TRUE(settleUntil([&] { return mountedOnDesktop() == before - 3 && mountedInState() == 0; }))
        << mountedOnDesktop() << " mounted on the desktop, " << mountedInState() << " in the state";
}

TEST_F(VolumeWidgetStartup, AFrontCardsEjectButtonEjectsThatVolume)
{
    VolumeWidgetView* stack = widget();
    auto* front = qobject_cast<VolumeCardView*>(stack->frontCard());
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->ejectButton(), nullptr);
    const QString id = front->volume().id;
    const int before = mountedOnDesktop();
    QTest::mouseClick(front->ejectButton(), Qt::LeftButton, {}, front->ejectButton()->rect().center());
    EXPECT_TRUE(settleUntil([&] {
        const auto& volumes = state->mountedVolumes();
        return mountedOnDesktop() == before - 1 &&
               std::none_of(volumes.begin(), volumes.end(), [&](const MountedVolumeInfo& v) { return v.id == id && v.isMounted(); });
    }));
}

TEST_F(VolumeWidgetStartup, WithoutTheRunningAppsTheStackFansOutInPlaceAndFoldsBack)
{
    AppSettings settings = state->settings();
    settings.showRunningApps = false;
    state->setSettings(settings);
    ASSERT_TRUE(settleUntil([&] { return widget() && !widget()->isDrawerMode() && widget()->isVisible(); }));
    VolumeWidgetView* stack = widget();
    pointAt(stack->hoverStrip());
    settle(100ms);
    EXPECT_FALSE(stack->isFanned());
    settle(200ms);
    ASSERT_TRUE(stack->isFanned());
    ASSERT_NE(stack->fannedList(), nullptr);
    EXPECT_EQ(stack->fannedCards().size(), 3);
    EXPECT_FALSE(previews->isDrawerShowing());
    // Over the fanned cards it stays open; away from them it folds.
    pointAt(stack->fannedCards().first());
    settle(1s);
    EXPECT_TRUE(stack->isFanned());
    pointAway();
    settle(200ms);
    EXPECT_FALSE(stack->isFanned());
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

TEST_F(VolumeWidgetStartup, TheWidgetGoesWhenVolumesAreSwitchedOffAndComesBack)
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

} // namespace
} // namespace quaymark
