#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>


#include <future>
#include <latch>

// Window and tab activation on the demo desktop: which way each window comes forward, behind
// which permissions, and that work overtaken by a newer interaction neither acts nor reports.

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

using ActivationPermissionKind = QuaymarkPermission::Kind;

constexpr qint32 activationChromePID = 512;
constexpr qint32 activationEdgePID = 733;
constexpr quint32 activationEdgeOtherSpaceWindow = 3104; // on Space 2; display 1 shows Space 1
constexpr quint32 activationEdgeWindow = 3102;

struct WindowActivationFixture : ::testing::Test {
    std::unique_ptr<Harness> h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    int beeps = 0;
    QStringList blockedFeatures;
    // Dia driven through its scripts, as start-up installs it (else Dia windows are restored).
    bool withDia = false;
    // The test player seam, for clicks on a player's source.
    bool withPlayer = false;

    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value());
        h = std::make_unique<Harness>(*loaded);
        FullDiskAccessSnapshot granted;
        granted.effectiveState = FullDiskAccessEffectiveState::effective;
        granted.systemStatus = platform::PermissionStatus::Allowed;
        granted.generation = 1;
        fullDiskAccess.apply(granted);
        const platform::Platform served = h->desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h->scheduler,
            [this](const PermissionActionRequest& r) { blockedFeatures.append(r.featureName); }});
        // The program's own browser-window scan and registry, as start-up installs them.
        h->beforeCreate = [this, served](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.beep = [this] { ++beeps; };
            if (withDia) {
                DiaTabsService::Dependencies dia;
                dia.scriptRunner = served.scriptRunner;
                dia.workspace = served.workspace;
                dia.accessibility = served.accessibility;
                env.diaTabsService = std::make_shared<DiaTabsService>(std::move(dia));
            }
            env.seams.panel = h->panel;
            if (withPlayer)
                env.seams.player = h->player;
            env.browserWindowInventory = std::make_shared<BrowserWindowInventoryService>(BrowserWindowInventoryService::standard(
                served.windowServer, served.permissions, env.accessibilityService,
                std::make_shared<SkyLightSpaceAPI>(served.windowServer)));
            env.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(h->runtime.get());
        };
        h->create(false);
        state().updateFullDiskAccessSnapshot(granted);
        state().loadInitialRunningApps();
        ASSERT_FALSE(state().runningApps().isEmpty());
        scanBrowserWindows();
    }
    // The browsers' windows as the program lists them.
    void scanBrowserWindows()
    {
        state().refreshRunningApps(false, false);
        h->settleAccessProbes();
        // Every browser's access unlocked for its current process.
        state().reconcileBrowserProgramAccess(state().runningApps());
        auto snapshots = state().browserProgramAccessByID();
        for (BrowserProgramAccessSnapshot& snapshot : snapshots)
            snapshot.state = BrowserProgramAccessState::unlocked;
        state().applyBrowserProgramAccessSnapshots(snapshots);
        state().refreshBrowserWindowInventory(true, std::nullopt);
        h->deliver();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        h->deliver();
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2)); }

    AppState& state() { return *h->state; }
    // Lets the permission check run and the browser work come back: each browser process's
    // executor has run what was queued on it once an empty job queued after it has.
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
    // Only the permission check: work queued behind a held executor stays there.
    void settleCheck() { h->advance(Duration(0)); }
    QList<ActivationPermissionKind> pendingKinds() const
    {
        QList<ActivationPermissionKind> kinds;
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
    quint32 frontWindow() const
    {
        for (const auto& window : h->desktop->state().windows)
            if (window.layer == 0 && h->desktop->isWindowOnScreen(window))
                return window.number;
        return 0;
    }
    // The tabs of one browser window as the Accessibility reader sees them, published as the
    // generic tab map.
    GenericWindowTabsInfo publishReadTabs(qint32 pid, quint32 number)
    {
        const auto window = listedWindow(number);
        AccessibilityTabScanTarget target;
        target.ownerPID = pid;
        target.windows = {quaymark::test_checks::required(window, "the listed window")};
        const auto service = state().accessibilityTabsService();
        const AccessibilityTabsSnapshot snapshot = std::async(std::launch::async, [&] {
                                                       return service->snapshot({target}, fullDiskAccess.snapshot());
                                                   }).get();
        EXPECT_TRUE(snapshot.isAccessibilityTrusted);
        auto tabs = state().genericTabsByWindowID();
        tabs.insert(number, snapshot.tabsByWindowID.value(number));
        state().setGenericTabsByWindowID(tabs);
        return snapshot.tabsByWindowID.value(number);
    }
};

TEST_F(WindowActivationFixture, EachWindowComesForwardByItsOwnPathBehindItsPermissions)
{
    // Chrome's window 2 is minimised (off screen in the scan) and known to the tab read: it goes
    // through Chrome's script.
    ASSERT_TRUE(h->desktop->setWindowMinimized(2102, true));
    scanBrowserWindows();
    ChromeWindowTabsInfo scripted;
    scripted.id = QStringLiteral("2");
    scripted.chromeWindowID = QStringLiteral("2");
    scripted.systemWindowID = 2102;
    ChromeWindowTabsInfo shown;
    shown.id = QStringLiteral("1");
    shown.chromeWindowID = QStringLiteral("1");
    shown.systemWindowID = 2101;
    state().setChromeTabsByChromeWindowID({{scripted.chromeWindowID, scripted}, {shown.chromeWindowID, shown}});
    // A Chrome read the fixture ran confirmed the automation cache; unconfirmed, the script
    // path asks the permission flow.
    state().noteChromeTabScanResult(false);

    struct Case {
        const char* what;
        quint32 window;
        QList<ActivationPermissionKind> permissions;
    };
    const Case cases[] = {
        {"a Terminal window: raised behind Accessibility only", 0, {ActivationPermissionKind::accessibility}},
        {"an on-screen Chrome window with a known Chrome id: raised, never scripted", 2101,
         {ActivationPermissionKind::accessibility, ActivationPermissionKind::fullDiskAccess}},
        {"an Edge window: restored through Accessibility behind Full Disk Access too", activationEdgeWindow,
         {ActivationPermissionKind::accessibility, ActivationPermissionKind::fullDiskAccess}},
        {"a Chrome window with a known Chrome id: Chrome's script behind its automation", 2102,
         {ActivationPermissionKind::accessibility, ActivationPermissionKind::fullDiskAccess, ActivationPermissionKind::automation}},
        {"a Chrome window nobody paired: raised through Accessibility", 2104,
         {ActivationPermissionKind::accessibility, ActivationPermissionKind::fullDiskAccess}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quint32 number = c.window;
        if (number == 0) {
            for (const RunningAppInfo& app : state().runningApps())
                if (app.bundleIdentifier == QStringLiteral("com.apple.Terminal") && !app.windows.isEmpty())
                    number = app.windows.first().id;
        }
        const auto window = listedWindow(number);
        ASSERT_TRUE(window.has_value()) << number;
        ASSERT_NE(frontWindow(), number);
        state().activate(*window);
        EXPECT_EQ(pendingKinds(), c.permissions);
        settle();
        EXPECT_EQ(frontWindow(), number);
        EXPECT_EQ(h->desktop->workspace().frontmostApplication()->pid, window->ownerPID);
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(blockedFeatures.isEmpty());
    }
}

TEST_F(WindowActivationFixture, ABrowserWindowOnAnotherSpaceAndMinimisedIsShownOnItsSpace)
{
    // Listed while its Space showed, then the display went back to Space 1.
    ASSERT_TRUE(h->desktop->switchSpace(1, 2));
    scanBrowserWindows();
    ASSERT_TRUE(h->desktop->switchSpace(1, 1));
    ASSERT_TRUE(h->desktop->setWindowMinimized(activationEdgeOtherSpaceWindow, true));
    const auto window = listedWindow(activationEdgeOtherSpaceWindow);
    ASSERT_TRUE(window.has_value());
    state().activate(*window);
    settle();
    const auto* shown = h->desktop->window(activationEdgeOtherSpaceWindow);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isMinimized);
    EXPECT_EQ(h->desktop->state().displays.first().currentSpace, 2u) << "its display switched to its Space";
    EXPECT_EQ(frontWindow(), activationEdgeOtherSpaceWindow);
    EXPECT_EQ(beeps, 0);
}

TEST_F(WindowActivationFixture, MissingPermissionsGuideInsteadOfActing)
{
    const auto edge = listedWindow(activationEdgeWindow);
    ASSERT_TRUE(edge.has_value());
    const quint32 before = frontWindow();

    // Full Disk Access missing: a browser window stays where it is and the guidance names the feature.
    FullDiskAccessSnapshot missing;
    missing.effectiveState = FullDiskAccessEffectiveState::unavailable;
    missing.systemStatus = platform::PermissionStatus::Denied;
    missing.generation = 2;
    fullDiskAccess.apply(missing);
    state().activate(*edge);
    settle();
    EXPECT_EQ(frontWindow(), before);
    EXPECT_EQ(blockedFeatures, QStringList{QStringLiteral("Activate Window")});

    // Without Accessibility even a plain window is not raised.
    h->desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    blockedFeatures.clear();
    std::optional<WindowInfo> terminal;
    for (const RunningAppInfo& app : state().runningApps())
        if (app.bundleIdentifier == QStringLiteral("com.apple.Terminal") && !app.windows.isEmpty())
            terminal = app.windows.first();
    ASSERT_TRUE(terminal.has_value());
    state().activate(*terminal);
    settle();
    EXPECT_EQ(frontWindow(), before);
    EXPECT_EQ(blockedFeatures, QStringList{QStringLiteral("Activate Window")});
    EXPECT_EQ(beeps, 0);
}

TEST_F(WindowActivationFixture, WhileAChromeFailureCheckRunsAScriptedChromeWindowOnlyBeeps)
{
    ASSERT_TRUE(h->desktop->setWindowMinimized(2102, true));
    scanBrowserWindows();
    ChromeWindowTabsInfo scripted;
    scripted.chromeWindowID = QStringLiteral("2");
    scripted.systemWindowID = 2102;
    state().setChromeTabsByChromeWindowID({{scripted.chromeWindowID, scripted}});
    h->desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Denied);
    state().reportChromeAutomationFailure(QStringLiteral("Activate Window"), ChromeAutomationFailureContext::browserAction);
    ASSERT_TRUE(state().tabActionValues().isChromeAutomationFailureProbeInProgress);
    const quint32 before = frontWindow();
    state().activate(*listedWindow(2102));
    EXPECT_EQ(beeps, 1);
    settle();
    EXPECT_EQ(frontWindow(), before);
}

TEST_F(WindowActivationFixture, AWindowThatVanishedIsForgottenAndItsApplicationComesForwardAsFromTheDock)
{
    const auto edge = listedWindow(activationEdgeWindow);
    ASSERT_TRUE(edge.has_value());
    GenericWindowTabsInfo cached;
    cached.id = activationEdgeWindow;
    cached.ownerPID = activationEdgePID;
    state().setGenericTabsByWindowID({{activationEdgeWindow, cached}});
    // Gone between the list and the restore.
    const auto gate = std::make_shared<std::latch>(1);
    auto blocker = state().browserInteractionCoordinator()->serializedFuture(activationEdgePID, [gate] { gate->wait(); return 0; });
    state().activate(*edge);
    settleCheck();
    ASSERT_TRUE(h->desktop->closeWindow(activationEdgeWindow));
    gate->count_down();
    settle();
    EXPECT_FALSE(listedWindow(activationEdgeWindow).has_value());
    EXPECT_FALSE(state().genericTabsByWindowID().contains(activationEdgeWindow));
    EXPECT_EQ(h->desktop->workspace().frontmostApplication()->pid, activationEdgePID);
    EXPECT_EQ(beeps, 0);
}

TEST_F(WindowActivationFixture, AnActivationOvertakenByANewerTabInteractionDoesNothing)
{
    const auto edge = listedWindow(activationEdgeWindow);
    ASSERT_TRUE(edge.has_value());
    const quint32 before = frontWindow();
    const auto gate = std::make_shared<std::latch>(1);
    auto blocker = state().browserInteractionCoordinator()->serializedFuture(activationEdgePID, [gate] { gate->wait(); return 0; });
    state().activate(*edge);
    settleCheck(); // past the permission check, queued behind the blocker
    const qint64 scansBefore = state().browserWindowInventoryState().generation();
    (void)state().clearBrowserTabShortcutTargetNow();
    gate->count_down();
    settle();
    h->advance(1s);
    EXPECT_EQ(frontWindow(), before) << "the stale restore did not run";
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(state().browserWindowInventoryState().generation(), scansBefore) << "and asked for no window scan";
}

TEST_F(WindowActivationFixture, SelectingATabMarksItAtOnceThenTheBrowserShowsIt)
{
    const GenericWindowTabsInfo read = publishReadTabs(activationEdgePID, activationEdgeWindow);
    ASSERT_GE(read.tabs.size(), 3);
    const auto chosen = std::find_if(read.tabs.cbegin(), read.tabs.cend(), [](const GenericTabInfo& t) { return !t.isSelected; });
    ASSERT_NE(chosen, read.tabs.cend());
    // Icons marked as fallbacks lose the mark with the selection.
    auto withFallbacks = state().genericTabsByWindowID();
    for (GenericTabInfo& tab : withFallbacks[activationEdgeWindow].tabs)
        tab.iconIsFallback = true;
    state().setGenericTabsByWindowID(withFallbacks);

    state().select(*chosen);
    h->advance(Duration(0)); // the permission check only
    const GenericWindowTabsInfo cached = state().genericTabsByWindowID().value(activationEdgeWindow);
    ASSERT_EQ(cached.tabs.size(), read.tabs.size());
    for (const GenericTabInfo& tab : cached.tabs) {
        EXPECT_EQ(tab.isSelected, tab.id == chosen->id) << qPrintable(tab.id);
        EXPECT_FALSE(tab.iconIsFallback);
    }
    ASSERT_TRUE(state().browserTabShortcutSelectionState().selection.has_value());
    EXPECT_EQ(state().browserTabShortcutSelectionState().selection->target.asGeneric()->tab.id, chosen->id);

    settle();
    const auto* browserWindow = h->desktop->browserWindowFor(activationEdgeWindow);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->activeTabIndex - 1, chosen->index) << "the browser's active tab";
    EXPECT_EQ(frontWindow(), activationEdgeWindow);
    EXPECT_EQ(beeps, 0);
}

struct PlayerSourceActivationFixture : WindowActivationFixture {
    void SetUp() override
    {
        withPlayer = true;
        WindowActivationFixture::SetUp();
    }
};

// A player whose sound comes from Safari's media process, clicked in the player drawer.
TEST_F(PlayerSourceActivationFixture, ASafariMediaPlayerBringsItsTabElseSafariElseItsApplicationForward)
{
    constexpr qint32 safariPID = 845;
    constexpr quint32 safariWindow = 4101;
    const GenericWindowTabsInfo read = publishReadTabs(safariPID, safariWindow);
    ASSERT_GE(read.tabs.size(), 2);
    const auto chosen = std::find_if(read.tabs.cbegin(), read.tabs.cend(), [](const GenericTabInfo& t) { return !t.isSelected; });
    ASSERT_NE(chosen, read.tabs.cend());
    NowPlayingInfo player;
    player.id = QStringLiteral("system");
    player.title = QStringLiteral("Evening Radio");
    player.source = QStringLiteral("Terminal"); // what the application route would look for
    player.duration = 300;
    player.isPlaying = true;
    player.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.WebKit.GPU"));
    const auto front = [&] { return h->desktop->workspace().frontmostApplication()->pid; };
    const auto putTerminalInFront = [&] {
        ASSERT_TRUE(h->desktop->workspace().activate(1188, platform::ActivationOption::None));
        ASSERT_EQ(front(), 1188);
    };

    // The tab that plays it.
    putTerminalInFront();
    h->player->audibleTabIDs = {chosen->id};
    state().activateNowPlayingLink(player);
    settle();
    const auto* browserWindow = h->desktop->browserWindowFor(safariWindow);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->activeTabIndex - 1, chosen->index) << "the playing tab is shown";
    EXPECT_EQ(frontWindow(), safariWindow);

    // No tab plays it: Safari itself.
    putTerminalInFront();
    h->player->audibleTabIDs.clear();
    state().activateNowPlayingLink(player);
    settle();
    EXPECT_EQ(front(), safariPID);

    // Safari gone: the application route.
    ASSERT_TRUE(h->desktop->workspace().activate(1230, platform::ActivationOption::None)); // Mail
    ASSERT_TRUE(h->desktop->workspace().forceTerminate(safariPID));
    state().refreshRunningApps(false, false);
    h->deliver();
    state().activateNowPlayingLink(player);
    settle();
    EXPECT_EQ(front(), 1188) << "the application its source names";
    EXPECT_EQ(beeps, 0);
}

// A player in a tab of a scripted Chromium browser other than Chrome.
TEST_F(PlayerSourceActivationFixture, AnotherChromiumBrowsersPlayerAsksForItsAutomationThenShowsItsTab)
{
    constexpr qint32 edgePID = 733;
    const QString edge = QStringLiteral("com.microsoft.edgemac");
    NowPlayingInfo player;
    player.id = QStringLiteral("edge-player");
    player.title = QStringLiteral("Edge Song");
    player.source = QStringLiteral("Terminal"); // what the application route would look for
    player.sourceURL = QUrl(QStringLiteral("https://music.example/play"));
    player.duration = 60;
    player.isPlaying = true;
    player.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Microsoft Edge"), QStringLiteral("2"), QStringLiteral("201"));
    const auto front = [&] { return h->desktop->workspace().frontmostApplication()->pid; };
    const auto putMailInFront = [&] {
        ASSERT_TRUE(h->desktop->workspace().activate(1230, platform::ActivationOption::None));
        ASSERT_EQ(front(), 1230);
    };

    // Without Automation of that browser: its guidance, under the feature's name, and nothing else.
    h->desktop->setAutomationPermission(edge, platform::PermissionStatus::Denied);
    putMailInFront();
    state().activateNowPlayingLink(player);
    settle();
    EXPECT_EQ(blockedFeatures, QStringList{QStringLiteral("Locate Player Tab")});
    EXPECT_EQ(pendingKinds(), QList<ActivationPermissionKind>{ActivationPermissionKind::automation});
    EXPECT_EQ(front(), 1230);

    // Allowed: the tab by its window and tab ids.
    h->desktop->setAutomationPermission(edge, platform::PermissionStatus::Allowed);
    blockedFeatures.clear();
    state().activateNowPlayingLink(player);
    settle();
    const auto* browserWindow = h->desktop->browserWindowFor(3102);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->activeTabIndex, 1) << "tab 201, the first of window 2";
    EXPECT_EQ(front(), edgePID);
    EXPECT_TRUE(blockedFeatures.isEmpty());

    // A tab that is gone: the application route.
    putMailInFront();
    player.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Microsoft Edge"), QStringLiteral("2"), QStringLiteral("299"));
    state().activateNowPlayingLink(player);
    settle();
    EXPECT_EQ(front(), 1188) << "the application its source names";
    EXPECT_EQ(beeps, 0);
}

// A player of an application the panel does not list: found among everything running.
TEST_F(PlayerSourceActivationFixture, APlayerOfAnUnlistedApplicationActivatesItFromTheWorkspace)
{
    constexpr qint32 agentPID = 1013;
    for (const RunningAppInfo& app : state().runningApps())
        ASSERT_NE(app.pid, agentPID) << "the agent is not in the panel's list";
    ASSERT_NE(h->desktop->workspace().frontmostApplication()->pid, agentPID);
    NowPlayingInfo player;
    player.id = QStringLiteral("app:com.openai.dived.LoginAgent");
    player.title = QStringLiteral("Chime");
    player.source = QStringLiteral("Login Helper"); // names no application
    player.duration = 5;
    player.commandTarget = MediaCommandTarget::uncontrollable();
    state().activateNowPlayingLink(player);
    settle();
    EXPECT_EQ(h->desktop->workspace().frontmostApplication()->pid, agentPID);
}

// A player whose id names a window of its application raises exactly that window.
TEST_F(PlayerSourceActivationFixture, APlayerNamingAWindowRaisesThatWindow)
{
    ASSERT_TRUE(listedWindow(8101).has_value());
    ASSERT_NE(frontWindow(), 8101u);
    NowPlayingInfo player;
    player.id = QStringLiteral("app-window:com.apple.Terminal:8101");
    player.title = QStringLiteral("Build log");
    player.source = QStringLiteral("Terminal");
    player.duration = 60;
    player.commandTarget = MediaCommandTarget::uncontrollable();
    state().activateNowPlayingLink(player);
    settle();
    EXPECT_EQ(frontWindow(), 8101u);
    EXPECT_TRUE(blockedFeatures.isEmpty());

    // A Chrome-route click while Chrome's failure check runs only beeps.
    h->desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Denied);
    state().reportChromeAutomationFailure(QStringLiteral("Locate Player Tab"), ChromeAutomationFailureContext::browserAction);
    ASSERT_TRUE(state().tabActionValues().isChromeAutomationFailureProbeInProgress);
    NowPlayingInfo web;
    web.id = QStringLiteral("chrome-tab:2:21");
    web.title = QStringLiteral("Clip");
    web.source = QStringLiteral("Google Chrome");
    web.sourceURL = QUrl(QStringLiteral("https://video.example/watch"));
    web.duration = 60;
    web.commandTarget = MediaCommandTarget::uncontrollable();
    const quint32 before = frontWindow();
    const int beepsBefore = beeps;
    state().activateNowPlayingLink(web);
    EXPECT_EQ(beeps, beepsBefore + 1);
    settle();
    EXPECT_EQ(frontWindow(), before);
}

TEST_F(WindowActivationFixture, ATabNoLongerCachedOrADeadProcessIsNotSelected)
{
    const GenericWindowTabsInfo read = publishReadTabs(activationEdgePID, activationEdgeWindow);
    ASSERT_GE(read.tabs.size(), 2);
    const auto* browserWindow = h->desktop->browserWindowFor(activationEdgeWindow);
    const int activeBefore = browserWindow->activeTabIndex;

    GenericTabInfo unknown = read.tabs.last();
    unknown.index = 9;
    unknown.title = QStringLiteral("Gone");
    unknown.url = QStringLiteral("https://gone.example/");
    unknown.id = GenericTabInfo::makeID(unknown.ownerPID, unknown.windowID, unknown.index, unknown.title);
    EXPECT_FALSE(state().isCurrentGenericTab(unknown));
    GenericTabInfo otherProcess = read.tabs.first();
    otherProcess.ownerPID = 999;
    EXPECT_FALSE(state().isCurrentGenericTab(otherProcess));
    EXPECT_TRUE(state().isCurrentGenericTab(read.tabs.last()));

    state().select(unknown);
    settle();
    EXPECT_EQ(h->desktop->browserWindowFor(activationEdgeWindow)->activeTabIndex, activeBefore);
    EXPECT_FALSE(state().browserTabShortcutSelectionState().selection.has_value());
}

TEST_F(WindowActivationFixture, ANewTabNeedsAnAccessSnapshotAndOpensInTheBrowser)
{
    const auto edge = std::find_if(state().runningApps().cbegin(), state().runningApps().cend(), [](const RunningAppInfo& a) {
        return a.bundleIdentifier == QStringLiteral("com.microsoft.edgemac");
    });
    ASSERT_NE(edge, state().runningApps().cend());
    const RunningAppInfo app = *edge;
    const auto tabCount = [&] { return h->desktop->browserWindowFor(activationEdgeWindow)->tabs.size(); };

    // Without a snapshot nothing is asked.
    state().applyBrowserProgramAccessSnapshots({});
    ASSERT_FALSE(state().browserProgramAccessSnapshot(app).has_value());
    state().newBrowserTab(app);
    EXPECT_FALSE(flow->pendingRequest().has_value());

    BrowserProgramAccessSnapshot snapshot;
    snapshot.programID = app.id;
    snapshot.processID = app.pid;
    snapshot.kind = BrowserProgramKind::edge;
    snapshot.permissions = {QuaymarkPermission::accessibility()};
    snapshot.state = BrowserProgramAccessState::unlocked;
    state().applyBrowserProgramAccessSnapshots({{app.id, snapshot}});
    ASSERT_TRUE(state().browserProgramAccessSnapshot(app).has_value());
    ASSERT_TRUE(h->desktop->raiseWindow(activationEdgeWindow));
    const auto before = tabCount();
    state().newBrowserTab(app);
    settle();
    EXPECT_EQ(tabCount(), before + 1);
    EXPECT_EQ(beeps, 0);

    // The process quit meanwhile: a beep.
    state().newBrowserTab(app);
    ASSERT_TRUE(h->desktop->quit(app.pid));
    state().loadInitialRunningApps();
    settle();
    EXPECT_GE(beeps, 1);
}

struct DiaWindowActivationFixture : WindowActivationFixture {
    void SetUp() override
    {
        withDia = true;
        WindowActivationFixture::SetUp();
    }
};

TEST_F(DiaWindowActivationFixture, ADiaWindowComesForwardThroughDiasFocusAndARefusalGuides)
{
    h->desktop->setAutomationPermission(QStringLiteral("company.thebrowser.dia"), platform::PermissionStatus::Allowed);
    std::optional<WindowInfo> window;
    for (const RunningAppInfo& app : state().runningApps())
        if (app.bundleIdentifier && app.bundleIdentifier->compare(QStringLiteral("company.thebrowser.dia"), Qt::CaseInsensitive) == 0)
            for (const WindowInfo& candidate : app.windows)
                if (candidate.id != frontWindow() && !window)
                    window = candidate;
    ASSERT_TRUE(window.has_value()) << "the demo desktop's Dia lists its windows";

    state().activate(*window);
    EXPECT_TRUE(pendingKinds().contains(ActivationPermissionKind::automation)) << "Dia's own automation is asked for";
    settle();
    EXPECT_EQ(frontWindow(), window->id);
    EXPECT_EQ(h->desktop->workspace().frontmostApplication()->pid, window->ownerPID);
    EXPECT_TRUE(blockedFeatures.isEmpty());

    // Dia's automation withdrawn after the gate let the focus through: Dia refuses, the guidance
    // for Dia's permissions shows, and nothing beeps.
    const auto gate = std::make_shared<std::latch>(1);
    auto blocker = state().browserInteractionCoordinator()->serializedFuture(window->ownerPID, [gate] { gate->wait(); return 0; });
    state().activate(*window);
    settleCheck();
    h->desktop->setAutomationPermission(QStringLiteral("company.thebrowser.dia"), platform::PermissionStatus::Denied);
    gate->count_down();
    settle();
    EXPECT_EQ(blockedFeatures, QStringList{QStringLiteral("Activate Window")});
    EXPECT_EQ(beeps, 0);
}

} // namespace
