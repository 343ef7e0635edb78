#pragma once

#include "Services/AppLibrary/Actions/ApplicationDrawerAppActions.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

#include <memory>

// The drawer's app actions over a fake workspace, a manual clock and a central state a test fills.
namespace drawer_actions_fixture {

using namespace quaymark;
using namespace runtime_fakes;

class RecordingAlerts final : public ApplicationDrawerRuntimeAlerts {
public:
    QList<std::pair<QString, QString>> shown;
    int confirmations = 0;
    void show(const QString& title, const QString& message) override { shown.append({title, message}); }
    void confirm(const QString&, const QString&, const QString&, const QString&, std::function<void(bool)>) override { ++confirmations; }
};

class RecordingUninstaller final : public AppUninstallWindowOpening {
public:
    QList<AppUninstallTarget> targets;
    QList<QRectF> frames;
    std::function<void()> finish;
    void open(const AppUninstallTarget& target, const QImage&, const QRectF& drawerFrame, std::function<void()> onFinish) override
    {
        targets.append(target);
        frames.append(drawerFrame);
        finish = std::move(onFinish);
    }
};

class DrawerActionsTest : public ::testing::Test {
public:
    // "Alpha" runs as pid 5 from its bundle; the library holds it and "Beta", which does not run.
    void SetUp() override
    {
        alpha = libraryApp(QStringLiteral("Alpha"), QStringLiteral("/Applications/Alpha.app"), QStringLiteral("com.example.alpha"));
        beta = libraryApp(QStringLiteral("Beta"), QStringLiteral("/Applications/Beta.app"), QStringLiteral("com.example.beta"));
        library = {alpha, beta};
        workspace->applications = {process(5, QStringLiteral("com.example.alpha"), QStringLiteral("/Applications/Alpha.app"))};
        make();
    }

    void make()
    {
        ApplicationDrawerRuntimeActions::Dependencies runtimeDeps;
        runtimeDeps.workspace = workspace;
        runtimeDeps.scheduler = &scheduler;
        runtimeDeps.environment = environment(*workspace, records);
        runtimeDeps.alerts = alerts;
        runtime = std::make_unique<ApplicationDrawerRuntimeActions>(std::move(runtimeDeps));

        ApplicationDrawerAppActions::Dependencies deps;
        deps.workspace = workspace;
        deps.scheduler = &scheduler;
        deps.environment = environment(*workspace, records);
        deps.runtimeActions = runtime.get();
        deps.alerts = alerts;
        deps.state.runningApps = [this] { return records_; };
        deps.state.forceQuitRequestedAppIDs = [this] { return stateForceQuit; };
        deps.state.quit = [this](const RunningAppInfo& app) { stateCalls << QStringLiteral("quit ") + app.id; };
        deps.state.forceQuit = [this](const RunningAppInfo& app) { stateCalls << QStringLiteral("forceQuit ") + app.id; };
        deps.state.launch = [this](const ShortcutItem& shortcut) { stateCalls << QStringLiteral("launch ") + shortcut.value; };
        deps.state.uncommonLink = [this](const LaunchpadAppInfo& app) -> std::optional<ShortcutItem> {
            return links.contains(app.id) ? std::optional(links.value(app.id)) : std::nullopt;
        };
        deps.state.linkAppPath = [](const ShortcutItem& shortcut) -> std::optional<QString> {
            return shortcut.value.startsWith('/') ? std::optional(shortcut.value) : std::nullopt;
        };
        deps.runtimeItem = [this](const QString& id) -> std::optional<ApplicationDrawerRuntimeItem> {
            return runtimeItems.contains(id) ? std::optional(runtimeItems.value(id)) : std::nullopt;
        };
        deps.indexedRunningApplications = [this](const LaunchpadAppInfo& app) {
            QList<platform::RunningApplication> running;
            for (const platform::RunningApplication& process : workspace->applications)
                if (process.bundleIdentifier == app.bundleIdentifier)
                    running.append(process);
            return running;
        };
        deps.libraryApps = [this] { return library; };
        deps.refresh = [this] { ++refreshes; };
        deps.closeDrawer = [this] { ++closes; };
        deps.openSettings = [this] { ++settingsOpens; };
        deps.recordLaunch = [this](const LaunchpadAppInfo& app) { recorded << app.id; };
        deps.readAliasesText = [this] { return aliasesText; };
        deps.writeAliasesText = [this](const QString& text) { aliasesText = text; };
        deps.openAliasEditor = [this](const QString&, const QString& current, const QRectF&, std::function<void(const QString&)> onSave) {
            editorStartText = current;
            saveAlias = std::move(onSave);
        };
        deps.reveal = [this](const QUrl& url) {
            revealed << url;
            return revealSucceeds;
        };
        deps.beep = [this] { ++beeps; };
        deps.uninstaller = uninstaller;
        deps.drawerFrame = [] { return QRectF(100, 200, 780, 1064); };
        deps.refreshAfterUninstalling = [this](const LaunchpadAppInfo& app) { uninstalled << app.id; };
        actions = std::make_unique<ApplicationDrawerAppActions>(std::move(deps));
    }

    // The central state's record of a running (or kept) application.
    static RunningAppInfo record(const LaunchpadAppInfo& app, bool running = true, bool kept = false)
    {
        RunningAppInfo info;
        info.id = app.id;
        info.name = app.name;
        info.bundleIdentifier = app.bundleIdentifier;
        info.bundleURL = app.appURL;
        info.isRunning = running;
        info.isKeptInDock = kept;
        return info;
    }
    static ApplicationDrawerRuntimeItem item(const LaunchpadAppInfo& app, ApplicationDrawerRuntimeKind kind,
                                             QList<platform::RunningApplication> processes)
    {
        ApplicationDrawerRuntimeItem runtimeItem;
        runtimeItem.app = app;
        runtimeItem.kind = kind;
        runtimeItem.runningApplications = std::move(processes);
        return runtimeItem;
    }
    static ShortcutItem link(const QString& value)
    {
        ShortcutItem shortcut;
        shortcut.id = QUuid::createUuid();
        shortcut.title = value;
        shortcut.value = value;
        return shortcut;
    }

    std::shared_ptr<FakeRuntimeWorkspace> workspace = std::make_shared<FakeRuntimeWorkspace>();
    platform::SimulatedProcessRecords records;
    ManualScheduler scheduler;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    std::unique_ptr<ApplicationDrawerRuntimeActions> runtime;
    std::unique_ptr<ApplicationDrawerAppActions> actions;
    std::shared_ptr<RecordingUninstaller> uninstaller = std::make_shared<RecordingUninstaller>();
    QStringList uninstalled;

    LaunchpadAppInfo alpha;
    LaunchpadAppInfo beta;
    QList<LaunchpadAppInfo> library;
    QList<RunningAppInfo> records_;
    QSet<QString> stateForceQuit;
    QHash<QString, ShortcutItem> links;
    QHash<QString, ApplicationDrawerRuntimeItem> runtimeItems;
    QStringList stateCalls;
    QStringList recorded;
    QList<QUrl> revealed;
    bool revealSucceeds = true;
    int refreshes = 0;
    int closes = 0;
    int settingsOpens = 0;
    int beeps = 0;
    QString aliasesText;
    QString editorStartText;
    std::function<void(const QString&)> saveAlias;
};

} // namespace drawer_actions_fixture
