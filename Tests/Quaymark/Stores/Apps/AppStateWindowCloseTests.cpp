#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

#include <QThread>

// Closing and creating windows on the demo desktop: the route each window's close takes and the
// permissions it waits for, and the New Window command with its confirmation beep.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

using ClosePermissionKind = QuaymarkPermission::Kind;

constexpr quint32 closeChromeScriptedWindow = 2102;
constexpr quint32 closeChromeUnpairedWindow = 2104;
constexpr quint32 closeEdgeWindow = 3102;
constexpr qint32 closeTerminalPID = 1188;

struct WindowCloseFixture : ::testing::Test {
    std::unique_ptr<Harness> h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    int beeps = 0;
    QStringList blockedFeatures;

    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value());
        h = std::make_unique<Harness>(*loaded);
        h->desktop->setScheduler(&h->scheduler);
        FullDiskAccessSnapshot granted;
        granted.effectiveState = FullDiskAccessEffectiveState::effective;
        granted.systemStatus = platform::PermissionStatus::Allowed;
        granted.generation = 1;
        fullDiskAccess.apply(granted);
        const platform::Platform served = h->desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h->scheduler,
            [this](const PermissionActionRequest& r) { blockedFeatures.append(r.featureName); }});
        h->beforeCreate = [this, served](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.beep = [this] { ++beeps; };
            DiaTabsService::Dependencies dia;
            dia.scriptRunner = served.scriptRunner;
            dia.workspace = served.workspace;
            dia.accessibility = served.accessibility;
            env.diaTabsService = std::make_shared<DiaTabsService>(std::move(dia));
            env.seams.panel = h->panel;
            env.browserWindowInventory = std::make_shared<BrowserWindowInventoryService>(BrowserWindowInventoryService::standard(
                served.windowServer, served.permissions, env.accessibilityService,
                std::make_shared<SkyLightSpaceAPI>(served.windowServer)));
            env.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(h->runtime.get());
        };
        h->create(false);
        state().updateFullDiskAccessSnapshot(granted);
        state().loadInitialRunningApps();
        state().refreshRunningApps(false, false);
        h->settleAccessProbes();
        state().reconcileBrowserProgramAccess(state().runningApps());
        auto snapshots = state().browserProgramAccessByID();
        for (BrowserProgramAccessSnapshot& snapshot : snapshots)
            snapshot.state = BrowserProgramAccessState::unlocked;
        state().applyBrowserProgramAccessSnapshots(snapshots);
        state().refreshBrowserWindowInventory(true, std::nullopt);
        settle();
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2)); }

    AppState& state() { return *h->state; }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            h->advance(Duration(0));
            for (const RunningAppInfo& app : state().runningApps())
                state().browserInteractionCoordinator()->serializedFuture(app.pid, [] { return 0; }).waitForFinished();
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        }
        h->advance(Duration(0));
    }
    // Runs the program's time on until `done` holds, letting worker threads answer in between.
    bool runUntil(const std::function<bool()>& done, Duration step = Duration(10), int steps = 300)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            h->advance(step);
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            QThread::msleep(1);
        }
        return done();
    }
    QList<ClosePermissionKind> pendingKinds() const
    {
        QList<ClosePermissionKind> kinds;
        if (flow->pendingRequest())
            for (const auto& p : flow->pendingRequest()->permissions)
                kinds.append(p.kind);
        return kinds;
    }
    std::optional<WindowInfo> listedWindow(quint32 number) const
    {
        for (const RunningAppInfo& app : h->state->runningApps())
            for (const WindowInfo& window : app.windows)
                if (window.id == number)
                    return window;
        return std::nullopt;
    }
    bool isOpen(quint32 number) const
    {
        const auto* window = h->desktop->window(number);
        return window && window->isVisible;
    }
    // The last window the list shows for the application (0 when none).
    quint32 lastListedWindow(const QString& bundleIdentifier) const
    {
        const RunningAppInfo app = listedApp(bundleIdentifier);
        return app.windows.isEmpty() ? 0 : app.windows.last().id;
    }
    RunningAppInfo listedApp(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& app : h->state->runningApps())
            if (app.bundleIdentifier == bundleIdentifier)
                return app;
        return {};
    }
};

} // namespace

TEST_F(WindowCloseFixture, EachWindowClosesByTheRouteOfItsApplicationBehindItsPermissions)
{
    // Chrome's window 2 is known to the tab read: its close goes through Chrome's script.
    ChromeWindowTabsInfo scripted;
    scripted.id = QStringLiteral("2");
    scripted.chromeWindowID = QStringLiteral("2");
    scripted.systemWindowID = closeChromeScriptedWindow;
    state().setChromeTabsByChromeWindowID({{scripted.chromeWindowID, scripted}});
    state().preserveChromeWindowMapping(state().runningApps());
    // Unconfirmed, the script route asks the permission flow too.
    state().noteChromeTabScanResult(false);

    using K = ClosePermissionKind;
    const struct {
        const char* what;
        quint32 window;
        QList<ClosePermissionKind> permissions;
        bool checksClose = true; // the registry surgery of the unpaired case leaves its listing unsettled
    } cases[] = {
        {"a Terminal window: its close button, behind Accessibility", lastListedWindow(QStringLiteral("com.apple.Terminal")),
         {K::accessibility}},
        {"a Finder window never takes the browser route", lastListedWindow(QStringLiteral("com.apple.finder")),
         {K::accessibility}},
        {"an AI assistant's window takes the plain route", lastListedWindow(QStringLiteral("com.openai.dived")),
         {K::accessibility}},
        {"a Chrome window with a Chrome id: Chrome's script", closeChromeScriptedWindow,
         {K::accessibility, K::fullDiskAccess, K::automation}},
        {"a Chrome window nobody paired: through Accessibility", closeChromeUnpairedWindow, {K::accessibility, K::fullDiskAccess},
         false},
        {"an Edge window: through Accessibility", closeEdgeWindow, {K::accessibility, K::fullDiskAccess}},
        {"a Dia window: Dia's own close behind its automation", lastListedWindow(QStringLiteral("company.thebrowser.dia")),
         {K::accessibility, K::fullDiskAccess, K::automation}},
    };
    h->desktop->setAutomationPermission(QStringLiteral("company.thebrowser.dia"), platform::PermissionStatus::Allowed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto window = listedWindow(c.window);
        ASSERT_TRUE(window.has_value()) << c.window;
        ASSERT_TRUE(isOpen(c.window));
        if (c.window == closeChromeUnpairedWindow) {
            // Neither the tab read nor the window registry knows its Chrome id.
            state().browserWindowRegistry()->remove(listedApp(QStringLiteral("com.google.Chrome")).id);
            state().setChromeTabsByChromeWindowID({});
            state().preserveChromeWindowMapping(state().runningApps());
        }
        state().noteChromeTabScanResult(false);
        state().close(*window);
        EXPECT_EQ(pendingKinds(), c.permissions);
        EXPECT_EQ(flow->pendingRequest() ? flow->pendingRequest()->featureName : QString(), QStringLiteral("Close Window"));
        EXPECT_EQ(flow->pendingRequest() ? flow->pendingRequest()->resumePolicy : PermissionResumePolicy::automaticOnce,
                  PermissionResumePolicy::manualRetry);
        if (c.checksClose)
            EXPECT_TRUE(runUntil([&] { return !isOpen(c.window); }, Duration(50), 100)) << "the window closed";
        else
            settle();
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(blockedFeatures.isEmpty());
    }
}

TEST_F(WindowCloseFixture, AWindowThatWentBeforeThePermissionIsNotClosedAndNothingElseIs)
{
    h->desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    const auto window = listedWindow(lastListedWindow(QStringLiteral("com.apple.Terminal")));
    ASSERT_TRUE(window.has_value());
    state().close(*window);
    settle();
    EXPECT_EQ(blockedFeatures, QStringList{QStringLiteral("Close Window")});
    EXPECT_TRUE(isOpen(window->id)) << "nothing closes without the permission";
}

TEST_F(WindowCloseFixture, NewWindowOpensOneAndCallsBackWithoutABeep)
{
    const RunningAppInfo terminal = listedApp(QStringLiteral("com.apple.Terminal"));
    ASSERT_TRUE(terminal.isRunning);
    const qsizetype before = h->desktop->windowsOf(closeTerminalPID).size();
    const qsizetype listedBefore = terminal.windows.size();
    int created = 0;
    state().newWindow(terminal, [&] { ++created; });
    h->advance(AppState::newWindowCommandDelay - Duration(1));
    EXPECT_EQ(h->desktop->windowsOf(closeTerminalPID).size(), before) << "the command waits 180 ms";
    ASSERT_TRUE(runUntil([&] { return created == 1; }));
    EXPECT_EQ(h->desktop->windowsOf(closeTerminalPID).size(), before + 1);
    h->advance(AppState::newWindowRefreshDelay + AppState::newWindowConfirmationDelay + 1s);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(beeps, 0) << "a window appeared";
    EXPECT_EQ(listedApp(QStringLiteral("com.apple.Terminal")).windows.size(), listedBefore + 1);
}

TEST_F(WindowCloseFixture, ACommandThatOpensNoWindowBeepsOnceAfterTheConfirmationWait)
{
    // Terminal's New Window item does something else: the press succeeds, no window comes.
    platform::SimulatedMenuItem item;
    item.title = QStringLiteral("New Window");
    item.identifier = QStringLiteral("showPicker");
    platform::SimulatedMenuItem file;
    file.title = QStringLiteral("File");
    file.items = {item};
    ASSERT_TRUE(h->desktop->setMenuBar(closeTerminalPID, {file}));
    const RunningAppInfo terminal = listedApp(QStringLiteral("com.apple.Terminal"));
    int created = 0;
    state().newWindow(terminal, [&] { ++created; });
    ASSERT_TRUE(runUntil([&] { return created == 1; }));
    h->advance(AppState::newWindowRefreshDelay);
    EXPECT_EQ(beeps, 0) << "the confirmation waits 1.3 s more";
    h->advance(AppState::newWindowConfirmationDelay);
    EXPECT_EQ(beeps, 1);
    h->advance(10s);
    EXPECT_EQ(beeps, 1) << "once";
}

TEST_F(WindowCloseFixture, NewWindowSkipsAccessoryAndUnsupportedApplicationsAndLaunchesAStoppedOne)
{
    // An accessory (menu-bar) application and an unsupported one: nothing at all happens.
    RunningAppInfo accessory;
    accessory.id = QStringLiteral("bundle:com.knollsoft.Rectangle");
    accessory.pid = 1350;
    accessory.bundleIdentifier = QStringLiteral("com.knollsoft.Rectangle");
    accessory.isRunning = true;
    RunningAppInfo calculator;
    calculator.id = QStringLiteral("bundle:com.apple.calculator");
    calculator.bundleIdentifier = QStringLiteral("com.apple.calculator");
    calculator.bundleURL = QUrl::fromLocalFile(h->desktop->installedApplication(QStringLiteral("com.apple.calculator"))->info.bundlePath);
    int created = 0;
    for (const RunningAppInfo& app : {accessory, calculator}) {
        state().newWindow(app, [&] { ++created; });
        EXPECT_FALSE(flow->pendingRequest().has_value());
    }
    h->advance(5s);
    EXPECT_EQ(created, 0);
    EXPECT_FALSE(h->desktop->installedApplication(QStringLiteral("com.apple.calculator"))->isRunning);

    // A stopped application is opened, with no gate and no confirmation.
    const auto* firefox = h->desktop->installedApplication(QStringLiteral("org.mozilla.firefox"));
    ASSERT_NE(firefox, nullptr);
    ASSERT_FALSE(firefox->isRunning);
    RunningAppInfo stopped;
    stopped.id = QStringLiteral("bundle:org.mozilla.firefox");
    stopped.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    stopped.bundleURL = QUrl::fromLocalFile(firefox->info.bundlePath);
    stopped.isRunning = false;
    state().newWindow(stopped, [&] { ++created; });
    EXPECT_FALSE(flow->pendingRequest().has_value());
    ASSERT_TRUE(runUntil([&] { return created == 1; }));
    EXPECT_TRUE(h->desktop->installedApplication(QStringLiteral("org.mozilla.firefox"))->isRunning);
    h->advance(5s);
    EXPECT_EQ(beeps, 0);
}
