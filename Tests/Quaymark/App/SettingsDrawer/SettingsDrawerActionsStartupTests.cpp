// The started program's settings-drawer tiles, through the program's own wiring on the demo
// desktop: Lock Screen and a confirmed Shut Down reach the simulated system's recorder (nothing is
// powered off), a quick-switch tile flips the simulated switch, and a page tile closes the drawer
// and opens its simulated page.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Simulated/SimulatedPowerAssertions.hpp"
#include "Simulated/SimulatedSessionCommands.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Views/SettingsDrawer/SettingsDrawerActions.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

using namespace quaymark;
using namespace std::chrono_literals;
using platform::SessionCommand;

namespace settings_drawer_actions_startup_test {

class SettingsDrawerActionsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        recorder = std::dynamic_pointer_cast<platform::SimulatedSessionCommands>(platform.sessionCommands);
        ASSERT_TRUE(recorder) << "the demo desktop records its session commands";
        panes = std::dynamic_pointer_cast<platform::SimulatedSettingsPanes>(platform.settingsPanes);
        ASSERT_TRUE(panes) << "the demo desktop has its own settings pages";
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        actions = delegate->findChild<SettingsDrawerActions*>(QStringLiteral("settingsDrawerActions"));
        ASSERT_NE(actions, nullptr) << "installed at start-up";
        history = delegate->findChild<SettingsDrawerRecentUseTracker*>(QStringLiteral("settingsDrawerRecentUse"));
        ASSERT_NE(history, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1500 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }
    QStringList recentIDs() const
    {
        QStringList ids;
        for (const SettingsDrawerRecentUseEntry& entry : history->currentEntries())
            ids << entry.itemID;
        return ids;
    }
    static SettingsDrawerItem tile(QString id, std::optional<SettingsDrawerAction> action, std::optional<QString> settingsID = std::nullopt)
    {
        SettingsDrawerItem item;
        item.id = std::move(id);
        item.title = item.id;
        item.action = std::move(action);
        item.settingsID = std::move(settingsID);
        return item;
    }

    std::shared_ptr<platform::SimulatedSettingsPanes> panes;
    std::shared_ptr<platform::SimulatedSessionCommands> recorder;
    SettingsDrawerActions* actions = nullptr;
    SettingsDrawerRecentUseTracker* history = nullptr;
};

TEST_F(SettingsDrawerActionsStartup, LockScreenAndAConfirmedShutDownReachTheSimulatedSystem)
{
    std::vector<platform::SessionInterruption> heard;
    QObject::connect(platform.sessionEvents.get(), &platform::SessionEvents::interrupted,
                     [&heard](platform::SessionInterruption why) { heard.push_back(why); });
    actions->handleItemTap(tile(QStringLiteral("lock-screen-action"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::lockScreen)));
    ASSERT_TRUE(settleUntil([&] { return !recorder->taken().isEmpty(); }));
    EXPECT_EQ(recorder->taken(), QList<SessionCommand>{SessionCommand::lockScreen});
    // The simulated session says it is locked, as logind's Lock does.
    EXPECT_EQ(heard, std::vector<platform::SessionInterruption>{platform::SessionInterruption::sessionLocked});
    EXPECT_EQ(recentIDs(), QStringList{QStringLiteral("lock-screen-action")});

    // Shut Down asks first (the program's own modal alert); its second button goes on.
    QStringList asked;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible() || box->objectName() != QLatin1String(SettingsDrawerActions::confirmationName))
                continue;
            asked << box->text();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Shut Down"))
                    button->click();
        }
    });
    answering.start(20);
    actions->handleItemTap(tile(QStringLiteral("shut-down"), SettingsDrawerAction::of(SettingsDrawerAction::Kind::shutDown)));
    ASSERT_TRUE(settleUntil([&] { return recorder->taken().size() == 2; }));
    answering.stop();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Confirm Shut Down?")});
    EXPECT_EQ(recorder->taken().last(), SessionCommand::shutDown);
}

TEST_F(SettingsDrawerActionsStartup, AQuickSwitchTileFlipsTheSimulatedSwitch)
{
    VeroVavoroService* switches = VeroVavoroService::shared();
    ASSERT_NE(switches, nullptr);
    auto assertions = std::dynamic_pointer_cast<platform::SimulatedPowerAssertions>(platform.powerAssertions);
    ASSERT_TRUE(assertions);
    switches->refresh(true);
    ASSERT_TRUE(settleUntil([&] { return !switches->isRefreshing(); }));
    ASSERT_FALSE(switches->state(VeroVavoroKind::keepScreenAwake).isOn);
    const SettingsDrawerItem keepAwake = tile(QStringLiteral("keep-screen-awake"), SettingsDrawerAction::toggleVeroVavoro(VeroVavoroKind::keepScreenAwake));

    actions->handleItemTap(keepAwake);
    ASSERT_TRUE(settleUntil([&] {
        const VeroVavoroState state = switches->state(VeroVavoroKind::keepScreenAwake);
        return state.isOn && !state.isBusy;
    }));
    EXPECT_EQ(assertions->heldCount(platform::PowerAssertionKind::displaySleep), 1);
    EXPECT_EQ(actions->tileSwitchState(keepAwake, false)->isOn, true);
    EXPECT_EQ(recentIDs(), QStringList{keepAwake.id});
}

TEST_F(SettingsDrawerActionsStartup, APageTileClosesTheDrawerAndOpensItsPage)
{
    SettingsDrawerController& settings = delegate->mainPanel()->hoverDrawers()->settings();
    PanelController& panel = delegate->mainPanel()->panel();
    if (!panel.isShown())
        panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(settleUntil([&] { return panel.isShown(); }));
    ShortcutsWiring::shared()->openers().click(DrawerShortcutKind::settings);
    ASSERT_TRUE(settleUntil([&] { return settings.isVisible(); }));

    const QString bluetooth = QStringLiteral("com.apple.BluetoothSettings");
    ASSERT_TRUE(panes->supports(bluetooth));
    actions->handleItemTap(tile(QStringLiteral("bluetooth"), std::nullopt, bluetooth));
    ASSERT_TRUE(settleUntil([&] { return !panes->openedPanes().isEmpty(); }));
    EXPECT_EQ(panes->openedPanes(), QStringList{bluetooth});
    EXPECT_EQ(recentIDs(), QStringList{QStringLiteral("bluetooth")});
    EXPECT_TRUE(settleUntil([&] { return !settings.isVisible() || settings.drawer().isClosing(); }));
}

} // namespace settings_drawer_actions_startup_test
