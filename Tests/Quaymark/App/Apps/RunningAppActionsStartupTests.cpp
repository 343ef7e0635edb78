#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Apps/NewWindowActionPolicy.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Simulated/Workspace/SimulatedOpenCommand.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <qcoro/qcorotask.h>

// The actions on running applications as the started program has them: the central state that
// start-up creates hands out the one running-apps service, wired to the demo desktop's workspace,
// accessibility, key events, scripts, "open" command and the program's scheduler.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct NoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class RunningAppActionsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(QString::fromLatin1(RunningAppsService::freshLaunchAppIDsKey));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<NoLoginItems>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->runningAppsService(), nullptr);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(QString::fromLatin1(RunningAppsService::freshLaunchAppIDsKey));
    }

    RunningAppsService& service() { return *state->runningAppsService(); }
    RunningAppInfo listed(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& app : state->runningApps()) {
            if (app.bundleIdentifier == bundleIdentifier)
                return app;
        }
        ADD_FAILURE() << "not listed: " << bundleIdentifier.toStdString();
        return {};
    }
    bool isListed(const QString& bundleIdentifier) const
    {
        const auto apps = state->runningApps();
        return std::any_of(apps.cbegin(), apps.cend(), [&](const RunningAppInfo& a) { return a.bundleIdentifier == bundleIdentifier; });
    }
    qint32 pidOf(const QString& bundleIdentifier) const
    {
        const auto* app = desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning ? app->info.pid : 0;
    }
    // Document windows (Finder's desktop is a window of another layer).
    int windowCount(const QString& bundleIdentifier) const
    {
        const auto windows = desktop->windowsOf(pidOf(bundleIdentifier));
        return int(std::count_if(windows.cbegin(), windows.cend(), [](const auto* w) { return w->layer == 0; }));
    }
    bool newWindow(const RunningAppInfo& app)
    {
        const bool made = QCoro::waitFor(service().newWindow(app));
        QCoreApplication::processEvents();
        return made;
    }
    // Time passes; the central state's lifecycle refreshes run.
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    AppState* state = nullptr;
};

TEST_F(RunningAppActionsStartup, NewWindowsComeFromFinderScriptsMenusAndCommandN)
{
    const int finderWindows = windowCount("com.apple.finder");
    ASSERT_TRUE(newWindow(listed("com.apple.finder")));
    EXPECT_EQ(windowCount("com.apple.finder"), finderWindows + 1);

    // Chrome's File menu has New Window; Mail has only its Command-N, which is posted to Mail alone.
    const int chromeWindows = windowCount("com.google.Chrome");
    ASSERT_TRUE(newWindow(listed("com.google.Chrome")));
    EXPECT_EQ(windowCount("com.google.Chrome"), chromeWindows + 1);
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());

    const RunningAppInfo mail = listed("com.apple.mail");
    const int mailWindows = windowCount("com.apple.mail");
    ASSERT_TRUE(newWindow(mail));
    EXPECT_EQ(windowCount("com.apple.mail"), mailWindows + 1);
    ASSERT_EQ(desktop->keyEvents().posted().size(), 2);
    EXPECT_EQ(desktop->keyEvents().posted().first().targetPid, std::optional<qint32>(mail.pid));

    // The panel offers the action for these, never for the calculator.
    EXPECT_TRUE(NewWindowActionPolicy::canShowNewWindowAction(mail, platform.workspace.get()));
    RunningAppInfo calculator;
    calculator.bundleIdentifier = QStringLiteral("com.apple.calculator");
    calculator.isRunning = false;
    EXPECT_FALSE(NewWindowActionPolicy::canShowNewWindowAction(calculator, platform.workspace.get()));
}

TEST_F(RunningAppActionsStartup, QuitForceQuitAndRelaunchReachTheDesktopAndTheList)
{
    // Finder only closes its windows.
    service().quit(listed("com.apple.finder"));
    settle(100ms);
    EXPECT_EQ(windowCount("com.apple.finder"), 0);
    EXPECT_TRUE(isListed("com.apple.finder"));

    // A force quit leaves a fresh-launch mark in the program's runtime store and deletes the
    // application's saved window state in the user's data folder.
    const QString savedState = RunningAppsService::savedStateDirectory() + QStringLiteral("/com.tinyspeck.slackmacgap.savedState");
    ASSERT_TRUE(QDir().mkpath(savedState));
    const auto removeSavedState = qScopeGuard([&] { QDir(savedState).removeRecursively(); });
    service().forceQuit(listed("com.tinyspeck.slackmacgap"));
    settle(100ms);
    EXPECT_EQ(pidOf("com.tinyspeck.slackmacgap"), 0);
    EXPECT_FALSE(QFileInfo::exists(savedState));
    EXPECT_FALSE(isListed("com.tinyspeck.slackmacgap"));
    EXPECT_EQ(QuaymarkRuntimeStore::shared().value(QString::fromLatin1(RunningAppsService::freshLaunchAppIDsKey), QStringList()),
              QStringList{"bundle:com.tinyspeck.slackmacgap"});

    // Relaunching Terminal: it quits at once, so the first check finds it gone and opens it again
    // with the arguments.
    const qint32 terminal = pidOf("com.apple.Terminal");
    service().relaunch(listed("com.apple.Terminal"), {QStringLiteral("--restore-last-session")});
    settle(250ms);
    EXPECT_NE(pidOf("com.apple.Terminal"), 0);
    EXPECT_NE(pidOf("com.apple.Terminal"), terminal);
    ASSERT_TRUE(desktop->workspace().lastOpenConfiguration().has_value());
    EXPECT_EQ(desktop->workspace().lastOpenConfiguration()->arguments, QStringList{"--restore-last-session"});
    settle(500ms);
    EXPECT_EQ(listed("com.apple.Terminal").pid, pidOf("com.apple.Terminal"));
}

} // namespace
