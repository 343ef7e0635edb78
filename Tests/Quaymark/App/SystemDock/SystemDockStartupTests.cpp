// The program on the demo desktop, its preferences kept in files: the stored Always Hide choice
// hides the system Dock at launch (auto-hide on, a delay of 1000, no animation) and quitting gives
// the user's own values back; a launch with the choice off pays back what an earlier run owed.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/SystemDock/SystemDockWiring.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Platform/System/FilePreferenceDomains.hpp"
#include "Platform/System/PreferenceTool.hpp"
#include "Services/SystemDock/SystemDockService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"
#include "Support/Settings/SettingsDesignMenuPicker.hpp"
#include "Views/Settings/General/GeneralPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QLabel>

#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>
#include <QThread>

using namespace quaymark;
using platform::PreferenceValue;

namespace system_dock_startup_test {

class SystemDockStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        qputenv(platform::PreferenceTool::environmentVariable, QUAYMARK_DEFAULTS_TOOL);
        clearRuntime();
        loadDemoDesktop();
        files = std::make_shared<platform::FilePreferenceDomains>(dir.filePath("preferences"));
        ASSERT_TRUE(files->write("com.apple.dock", "autohide", PreferenceValue::boolean(false)));
        ASSERT_TRUE(files->write("com.apple.dock", "autohide-delay", PreferenceValue::real(0.5)));
        desktop->usePreferenceDomains(files);
        platform = desktop->platform();
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        clearRuntime();
        qunsetenv(platform::PreferenceTool::environmentVariable);
        // No watchdog outlives the test's folder.
        for (int round = 0; files && round < 600 && watchdogs() > 0; ++round)
            QThread::msleep(50);
    }
    static void clearRuntime()
    {
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SystemDockService::backupKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SystemDockService::handoffKey);
    }
    int watchdogs() const
    {
        int count = 0;
        QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
        while (processes.hasNext()) {
            const QString process = processes.next();
            QFile cmdline(process + QStringLiteral("/cmdline"));
            QFile environ(process + QStringLiteral("/environ"));
            if (cmdline.open(QIODevice::ReadOnly) && environ.open(QIODevice::ReadOnly))
                count += cmdline.readAll().contains("quaymark-dock-watchdog")
                         && environ.readAll().contains("QUAYMARK_PREFERENCES_ROOT=" + QFile::encodeName(files->root()));
        }
        return count;
    }
    void expectUserDock() const
    {
        EXPECT_EQ(files->read("com.apple.dock", "autohide"), PreferenceValue::boolean(false));
        EXPECT_EQ(files->read("com.apple.dock", "autohide-delay"), PreferenceValue::real(0.5));
        EXPECT_FALSE(files->read("com.apple.dock", "autohide-time-modifier").has_value());
    }
    void chooseAlwaysHide()
    {
        prepareDelegate = [this](AppDelegate&) {
            configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.systemDockDisabled = true; });
        };
    }

    std::shared_ptr<platform::FilePreferenceDomains> files;
};

TEST_F(SystemDockStartup, AlwaysHideHidesTheDockAtLaunchAndQuittingGivesTheUsersValuesBack)
{
    chooseAlwaysHide();
    startDelegate();
    ASSERT_NE(delegate->appState(), nullptr);
    EXPECT_EQ(files->read("com.apple.dock", "autohide"), PreferenceValue::boolean(true));
    EXPECT_EQ(files->read("com.apple.dock", "autohide-delay"), PreferenceValue::real(1000));
    EXPECT_EQ(files->read("com.apple.dock", "autohide-time-modifier"), PreferenceValue::real(0));
    EXPECT_TRUE(delegate->appState()->isSystemDockDisabled()) << "the start applied the choice and it held";
    EXPECT_TRUE(QuaymarkRuntimeStore::shared().data(SystemDockService::backupKey).has_value());
    ASSERT_NE(SystemDockWiring::of(delegate.get()), nullptr);
    EXPECT_TRUE(SystemDockWiring::of(delegate.get())->service().isWatching());

    delegate->applicationWillTerminate();
    expectUserDock();
    EXPECT_FALSE(QuaymarkRuntimeStore::shared().data(SystemDockService::backupKey).has_value());
}

TEST_F(SystemDockStartup, ALaunchWithTheDockShownPaysBackWhatAnEarlierRunOwed)
{
    // An earlier run hid the Dock and ended without its watchdog restoring (it was killed too).
    QuaymarkRuntimeStore::shared().setData(DockSettingsBackup{false, 0.5, std::nullopt}.toJson(), SystemDockService::backupKey);
    ASSERT_TRUE(files->write("com.apple.dock", "autohide", PreferenceValue::boolean(true)));
    ASSERT_TRUE(files->write("com.apple.dock", "autohide-delay", PreferenceValue::real(1000)));
    ASSERT_TRUE(files->write("com.apple.dock", "autohide-time-modifier", PreferenceValue::real(0)));
    startDelegate();
    expectUserDock();
    EXPECT_FALSE(QuaymarkRuntimeStore::shared().data(SystemDockService::backupKey).has_value());
    EXPECT_FALSE(SystemDockWiring::of(delegate.get())->service().isWatching());
}

TEST_F(SystemDockStartup, ASelfRestartLeavesTheDockHiddenForTheNextInstance)
{
    chooseAlwaysHide();
    startDelegate();
    ASSERT_TRUE(files->read("com.apple.dock", "autohide") == PreferenceValue::boolean(true));
    // What the relauncher runs once its waiter is up, then the quit.
    AppRelauncher::runBeforeQuit();
    const QString identifier = QuaymarkRuntimeStore::shared().value(SystemDockService::handoffKey, QString());
    ASSERT_FALSE(QUuid(identifier).isNull());
    const QString marker = folders().runtimePath() + QStringLiteral("/quaymark-dock-handoff-") + identifier;
    EXPECT_TRUE(QFileInfo::exists(marker));
    delegate->applicationWillTerminate();
    EXPECT_EQ(files->read("com.apple.dock", "autohide-delay"), PreferenceValue::real(1000)) << "handed over, not restored";

    // The next instance takes the Dock over: the marker goes and its own watchdog guards it.
    delegate.reset();
    startDelegate();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_FALSE(QuaymarkRuntimeStore::shared().data(SystemDockService::handoffKey).has_value());
    EXPECT_TRUE(SystemDockWiring::of(delegate.get())->service().isWatching());
    delegate->applicationWillTerminate();
    expectUserDock();
}

// Choosing Show on the General page while the program hides the Dock gives the user's values
// back, and only then does the row read Show: the flag and the stored choice go with the restore.
TEST_F(SystemDockStartup, ChoosingShowOnTheGeneralPageGivesTheDockBackAndClearsTheChoice)
{
    chooseAlwaysHide();
    startDelegate();
    AppState& state = *delegate->appState();
    ASSERT_TRUE(state.isSystemDockDisabled());
    SettingsWindowService* settings = SettingsWindowService::shared();
    ASSERT_NE(settings, nullptr);
    settings->open(SettingsCategory::general);
    auto* view = qobject_cast<SettingsView*>(settings->content());
    ASSERT_NE(view, nullptr);
    auto* page = qobject_cast<GeneralPage*>(view->selectedPageContent());
    ASSERT_NE(page, nullptr);
    SettingsDesignMenuPicker* picker = page->systemDockPicker();
    EXPECT_EQ(picker->selection().title, QStringLiteral("Always Hide"));
    EXPECT_FALSE(page->systemDockDescription()->isHidden());
    const auto settleUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1500 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(std::chrono::milliseconds(20));
            QThread::msleep(2);
        }
        return done();
    };
    ASSERT_TRUE(settleUntil([&] { return page->systemDockRow()->isEnabled(); }));

    Q_EMIT picker->selectionChosen(picker->options()[0]);
    ASSERT_TRUE(settleUntil([&] { return !state.isSystemDockDisabled(); })) << "the restore clears the flag";
    EXPECT_FALSE(configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.systemDockDisabled; }));
    expectUserDock();
    ASSERT_TRUE(settleUntil([&] { return page->systemDockRow()->isEnabled(); }));
    EXPECT_EQ(picker->selection().title, QStringLiteral("Show"));
    EXPECT_TRUE(page->systemDockDescription()->isHidden());
    settings->window()->close();
}

} // namespace system_dock_startup_test
