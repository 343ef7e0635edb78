#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

class RunningAppActivation : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state)
    {
        desktop = make(std::move(state));
        platform = desktop->platform();
        accessibility = std::make_shared<AccessibilityService>(
            AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, {}, {}, nullptr});
        auto windows = std::make_shared<WindowListService>(
            WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &clock});
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath("runtime.json"));
        service = std::make_unique<RunningAppsService>(RunningAppsService::Dependencies{
            platform.workspace, windows, QStringLiteral("app.quaymark.Quaymark"), accessibility, runtime.get()});
        QObject::connect(platform.workspace.get(), &platform::Workspace::applicationActivated, &context,
                         [this](const platform::RunningApplication& a) { activations << a.pid; });
    }
    const RunningAppInfo& entry(const QString& id)
    {
        apps = service->snapshot(std::nullopt, nullptr, kept);
        const auto it = std::find_if(apps.cbegin(), apps.cend(), [&](const auto& a) { return a.id == id; });
        EXPECT_NE(it, apps.cend()) << id.toStdString();
        return *it;
    }
    const std::optional<platform::OpenConfiguration>& lastOpen() const
    {
        return static_cast<platform::SimulatedWorkspace&>(*platform.workspace).lastOpenConfiguration();
    }

    QTemporaryDir folder;
    ManualClock clock;
    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::shared_ptr<AccessibilityService> accessibility;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<RunningAppsService> service;
    QList<KeptDockApp> kept;
    QList<RunningAppInfo> apps;
    QList<qint32> activations;
    QObject context;
};

SimulatedDesktopState twoTerminals()
{
    auto state = trustedState();
    state.applications = {app(30, "com.example.term", "Term"), app(31, "com.example.term", "Term"),
                          app(40, "com.example.mail", "Mail")};
    state.applications[0].info.isHidden = true;
    state.applications[1].info.isHidden = true;
    state.windows = {window(1, 30, "Shell 1", QRectF(0, 0, 500, 400)), window(2, 31, "Shell 2", QRectF(40, 40, 500, 400))};
    return state;
}

TEST_F(RunningAppActivation, LikeTheDockEveryProcessComesForwardThePrimaryLast)
{
    auto state = twoTerminals();
    state.windows[1].isMinimized = true;
    build(state);
    const RunningAppInfo term = entry("bundle:com.example.term");
    activations.clear();
    service->activateLikeDock(term);

    ASSERT_FALSE(activations.isEmpty());
    EXPECT_EQ(activations.last(), term.pid);
    EXPECT_TRUE(activations.contains(term.pid == 30 ? 31 : 30));
    EXPECT_EQ(platform.workspace->frontmostApplication()->pid, term.pid);
    EXPECT_FALSE(platform.workspace->application(30)->isHidden);
    EXPECT_FALSE(platform.workspace->application(31)->isHidden);
    // A minimised window came back, so the application is not asked to reopen.
    EXPECT_FALSE(desktop->window(2)->isMinimized);
    EXPECT_FALSE(lastOpen().has_value());
}

TEST_F(RunningAppActivation, LikeTheDockWithoutRestoredWindowsAsksTheApplicationToReopen)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        auto state = twoTerminals();
        state.windows[1].isMinimized = true;
        if (trusted)
            state.windows[1].isMinimized = false;
        else
            state.permissions.accessibility = PermissionStatus::Denied;
        build(state);
        service->activateLikeDock(entry("bundle:com.example.term"));
        ASSERT_TRUE(lastOpen().has_value());
        EXPECT_TRUE(lastOpen()->activates);
        EXPECT_FALSE(lastOpen()->ignoresPersistentState);
    }
}

TEST_F(RunningAppActivation, AnExitedProcessOrAnEntryWithoutBundleIsLeftAlone)
{
    build(twoTerminals());
    RunningAppInfo mail = entry("bundle:com.example.mail");
    desktop->quit(40);
    activations.clear();
    service->activate(mail);
    service->activateLikeDock(mail);
    EXPECT_TRUE(activations.isEmpty());
    EXPECT_FALSE(lastOpen().has_value());

    RunningAppInfo loose;
    loose.id = QStringLiteral("pid:77");
    loose.isRunning = false;
    service->activate(loose);
    service->activateLikeDock(loose);
    EXPECT_FALSE(lastOpen().has_value());
}

TEST_F(RunningAppActivation, AfterAForceQuitTheNextLaunchIsFreshOnce)
{
    auto state = twoTerminals();
    auto notes = app(0, "com.example.notes", "Notes");
    state.applications.append(notes);
    build(state);
    kept = {{"Notes", QString("com.example.notes"), "/Applications/Notes.app"}};
    RunningAppInfo stopped = entry("bundle:com.example.notes");
    ASSERT_FALSE(stopped.isRunning);

    service->markForFreshLaunch(stopped);
    service->markForFreshLaunch(stopped);
    EXPECT_EQ(runtime->value(RunningAppsService::freshLaunchAppIDsKey, QStringList()), QStringList{stopped.id});

    service->activate(stopped);
    ASSERT_TRUE(lastOpen().has_value());
    EXPECT_TRUE(lastOpen()->ignoresPersistentState);
    // The only mark is gone, and with it the key.
    EXPECT_FALSE(runtime->keys().contains(RunningAppsService::freshLaunchAppIDsKey));
    ASSERT_TRUE(platform.workspace->frontmostApplication().has_value());
    EXPECT_EQ(platform.workspace->frontmostApplication()->bundleIdentifier, QString("com.example.notes"));
    EXPECT_TRUE(desktop->windowsOf(platform.workspace->frontmostApplication()->pid).isEmpty());

    desktop->quit(platform.workspace->frontmostApplication()->pid);
    service->activateLikeDock(stopped);
    EXPECT_FALSE(lastOpen()->ignoresPersistentState);
}

} // namespace
