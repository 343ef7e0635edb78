// The started program's settings drawer: a click on its drawer shortcut opens it beside the panel
// with its content, its showing starts the recent-use session over the runtime store, Control-comma
// in it asks for the settings window, and another drawer opening closes it and ends the session.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseTracker.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <QTest>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace settings_drawer_startup_test {

class SettingsDrawerStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
    }
    void TearDown() override
    {
        panel().openSettings = nullptr;
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }

    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(SettingsDrawerStartup, ItsShortcutOpensTheDrawerWhichAnnouncesItselfToTheRecentUseHistory)
{
    SettingsDrawerController& settings = drawers->settings();
    auto* history = delegate->findChild<SettingsDrawerRecentUseTracker*>(QStringLiteral("settingsDrawerRecentUse"));
    ASSERT_NE(history, nullptr) << "installed at start-up";
    int shown = 0;
    int closed = 0;
    QObject observer;
    NotificationCenter::shared().observe(SettingsDrawerController::didShowNotification, &observer, [&](const Notification&) { ++shown; });
    NotificationCenter::shared().observe(SettingsDrawerController::didCloseNotification, &observer, [&](const Notification&) { ++closed; });

    ShortcutsWiring* shortcuts = ShortcutsWiring::shared();
    ASSERT_NE(shortcuts, nullptr);
    shortcuts->openers().click(DrawerShortcutKind::settings);
    ASSERT_TRUE(settleUntil([&] { return settings.isVisible() && shown == 1; }));
    ASSERT_NE(settings.contentHost(), nullptr);
    EXPECT_NE(settings.contentHost()->findChild<SettingsDrawerView*>(), nullptr);
    EXPECT_LE(settings.drawer().frame().width(), 780);
    EXPECT_TRUE(history->session().isActive);

    // A use goes to the runtime store at once.
    history->remember(QStringLiteral("wifi"));
    const QList<SettingsDrawerRecentUseEntry> stored = SettingsDrawerRecentUseStore::entries(
        QString::fromUtf8(QuaymarkRuntimeStore::shared().data(SettingsDrawerRecentUseStore::key).value_or(QByteArray())));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.front().itemID, QStringLiteral("wifi"));

    // Control-comma in the drawer asks for the settings window.
    int settingsOpened = 0;
    panel().openSettings = [&] { ++settingsOpened; };
    auto* window = dynamic_cast<QWidget*>(settings.drawer().panel());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->windowHandle(), nullptr);
    QTest::keyClick(window->windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(settleUntil([&] { return settingsOpened == 1; }));

    // The application drawer opening closes it, with its announcement.
    shortcuts->openers().click(DrawerShortcutKind::application);
    ASSERT_TRUE(settleUntil([&] { return drawers->application().isVisible() && closed == 1; }));
    EXPECT_FALSE(settings.isVisible() && !settings.drawer().isClosing());
    EXPECT_FALSE(history->session().isActive);
}

} // namespace settings_drawer_startup_test
