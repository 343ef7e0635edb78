#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"

#include <gtest/gtest.h>

#include <QUuid>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

RunningAppInfo app(const QString& bundleIdentifier, qint32 pid, bool running = true, const QString& bundlePath = {})
{
    RunningAppInfo info;
    info.id = QStringLiteral("bundle:") + bundleIdentifier;
    info.pid = pid;
    info.name = bundleIdentifier.section(QLatin1Char('.'), -1);
    info.bundleIdentifier = bundleIdentifier;
    if (!bundlePath.isEmpty())
        info.bundleURL = QUrl::fromLocalFile(bundlePath);
    info.isRunning = running;
    return info;
}

WindowInfo scannedWindow(quint32 id, qint32 pid, const QString& title)
{
    WindowInfo w;
    w.id = id;
    w.ownerPID = pid;
    w.title = title;
    w.frame = QRectF(100, 100, 800, 600);
    return w;
}

QList<quint32> scannedWindowIDs(const RunningAppInfo& app)
{
    QList<quint32> ids;
    for (const WindowInfo& w : app.windows)
        ids.append(w.id);
    return ids;
}

// A central state (not started: no timer) with one running browser whose access is unlocked and
// whose window scans wait until the test lets them finish.
struct Scanning {
    Harness h;
    AppState* state = nullptr;
    RunningAppInfo safari;
    Scanning()
    {
        h.withWindowScans = true;
        state = &h.create();
        h.panel->shown = true;
        h.panel->onScreen = true;
        startProcess(*h.desktop, QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"));
        state->refreshRunningApps(false, false);
        EXPECT_TRUE(h.settleAccessProbes()) << "the probe the new program started";
        for (const RunningAppInfo& app : state->runningApps()) {
            if (app.bundleIdentifier == QStringLiteral("com.apple.Safari"))
                safari = app;
        }
        unlock(safari, 3);
    }
    ~Scanning()
    {
        // Let every blocked scan end before the fake goes.
        h.scans->release(100);
        waitUntil([&] { return h.scans->finishedCount() == h.scans->started; });
    }
    // The state takes Full Disk Access as in force: the Accessibility tab read a changed scan
    // starts reads instead of sending the browser back to an access check.
    void takeFullDiskAccessAsInForce()
    {
        FullDiskAccessSnapshot fullDiskAccess = state->fullDiskAccessSnapshot();
        fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::effective;
        ++fullDiskAccess.generation;
        state->updateFullDiskAccessSnapshot(fullDiskAccess);
    }
    void unlock(const RunningAppInfo& app, quint64 generation)
    {
        auto snapshots = state->browserProgramAccessByID();
        snapshots.insert(app.id, {app.id, app.pid, BrowserProgramKind::safari, {QuaymarkPermission::accessibility()},
                                  BrowserProgramAccessState::unlocked, generation});
        state->applyBrowserProgramAccessSnapshots(snapshots);
    }
    void lock(const RunningAppInfo& app)
    {
        auto snapshots = state->browserProgramAccessByID();
        snapshots[app.id].state = BrowserProgramAccessState::locked;
        snapshots[app.id].accessGeneration += 1;
        state->applyBrowserProgramAccessSnapshots(snapshots);
    }
    const BrowserWindowInventoryRefreshGate& gate() const { return state->browserWindowInventoryState(); }
    std::optional<RunningAppInfo> listed(const QString& appID) const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.id == appID)
                return app;
        return std::nullopt;
    }
    // Lets the running scan end and waits until its result reached the main thread.
    bool finishScan()
    {
        const int before = h.scans->finishedCount();
        h.scans->release(1);
        const bool ended = waitUntil([&] { return h.scans->finishedCount() == before + 1; });
        h.deliver();
        return ended;
    }
};

} // namespace

TEST(AppStateBrowserWindows, GuardsDecideWhetherAScanStarts)
{
    struct Case {
        const char* name;
        bool drag = false;
        std::optional<Duration> sinceScroll;
        bool panelShown = true;
        bool previews = true;
        bool module = true;
        bool tabScanRunning = false;
        bool trusted = true;
        bool unlocked = true;
        // Expected
        bool scanStarts = true;
        bool marksAfterTabScan = false;
        bool probes = false;
    };
    const Case cases[] = {
        {.name = "dragging", .drag = true, .scanStarts = false},
        {.name = "scrolled 1.1 s ago", .sinceScroll = 1100ms, .scanStarts = false},
        {.name = "scrolled 1.2 s ago", .sinceScroll = 1200ms},
        {.name = "hidden, previews only", .panelShown = false, .module = false, .scanStarts = false},
        {.name = "hidden, module only", .panelShown = false, .previews = false, .scanStarts = false},
        {.name = "hidden, both on", .panelShown = false},
        {.name = "tab scan running", .tabScanRunning = true, .scanStarts = false, .marksAfterTabScan = true},
        {.name = "no unlocked program", .unlocked = false, .scanStarts = false},
        {.name = "trust revoked", .trusted = false, .scanStarts = false, .probes = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scanning s;
        s.h.panel->dragging = c.drag;
        s.h.panel->shown = c.panelShown;
        s.h.configuration->updateConfiguration([&](QuaymarkConfiguration& configuration) {
            configuration.appearance.browserTabPreviewEnabled = c.previews;
            configuration.appearance.browserModuleEnabled = c.module;
        });
        if (c.tabScanRunning)
            beginAccessibilityTabRead(*s.state);
        if (!c.unlocked)
            s.lock(s.safari);
        if (!c.trusted)
            s.h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
        if (c.sinceScroll) {
            s.state->notePanelScrollActivity();
            s.h.scheduler.advance(*c.sinceScroll);
        }

        s.state->refreshBrowserWindowInventory(false, std::nullopt);
        EXPECT_EQ(s.gate().isRefreshing(), c.scanStarts);
        EXPECT_EQ(s.gate().generation(), c.scanStarts ? 1 : 0);
        EXPECT_EQ(s.gate().needsRefreshAfterAccessibilityTabs(), c.marksAfterTabScan);
        EXPECT_FALSE(s.gate().needsRefreshAfterCurrentRun());
        EXPECT_EQ(s.state->isRefreshingBrowserProgramPermissions(), c.probes);
        if (c.probes) {
            ASSERT_TRUE(s.h.settleAccessProbes());
            EXPECT_EQ(s.state->browserProgramAccessByID().value(s.safari.id).state, BrowserProgramAccessState::locked)
                << "without trust the probe locks the program";
        }
        if (c.scanStarts) {
            EXPECT_TRUE(waitUntil([&] { return s.h.scans->started == 1; })) << "the scan runs off the main thread";
            ASSERT_TRUE(s.finishScan());
            EXPECT_FALSE(s.gate().isRefreshing());
            EXPECT_TRUE(s.h.scans->lastProcessIDs.contains(s.safari.pid));
        }
    }
}

TEST(AppStateBrowserWindows, RequestsWhileScanningBecomeOneMoreScan)
{
    Scanning s;
    s.state->refreshBrowserWindowInventory(true, s.safari.id);
    ASSERT_TRUE(s.gate().isRefreshing());
    for (int i = 0; i < 3; ++i)
        s.state->refreshBrowserWindowInventory(false, std::nullopt);
    EXPECT_EQ(s.gate().generation(), 1);
    EXPECT_TRUE(s.gate().needsRefreshAfterCurrentRun());

    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.gate().generation(), 2) << "one follow-up scan";
    EXPECT_TRUE(s.gate().isRefreshing());
    ASSERT_TRUE(s.finishScan());
    EXPECT_FALSE(s.gate().isRefreshing());
    EXPECT_EQ(s.gate().generation(), 2);

    // A request while the accessibility tab scan runs waits for it; its end owes one refresh, once.
    beginAccessibilityTabRead(*s.state);
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    EXPECT_TRUE(s.gate().needsRefreshAfterAccessibilityTabs());
    EXPECT_EQ(s.gate().generation(), 2);
    ASSERT_TRUE(waitUntil([&] { return !s.state->isRefreshingAccessibilityTabs(); }));
    EXPECT_EQ(s.gate().generation(), 3);
    ASSERT_TRUE(s.finishScan());
    s.state->accessibilityTabScanDidEnd();
    EXPECT_EQ(s.gate().generation(), 3);
}

TEST(AppStateBrowserWindows, AResultIsAppliedOnlyWhileTheGuardsLetItThrough)
{
    Scanning s;
    s.takeFullDiskAccessAsInForce();
    s.h.scans->setWindows(s.safari.pid, {scannedWindow(9001, s.safari.pid, QStringLiteral("Scanned"))});
    SignalCounter published(s.state, &AppState::runningAppsChanged);

    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(published.count(), 1) << "the merged list is published";
    ASSERT_TRUE(s.listed(s.safari.id));
    EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), QList<quint32>{9001});

    // A drag that began during the scan drops its result; with the panel shown, another scan is owed.
    s.h.scans->setWindows(s.safari.pid, {scannedWindow(9001, s.safari.pid, QStringLiteral("Scanned")),
                                         scannedWindow(9002, s.safari.pid, QStringLiteral("Second"))});
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    s.h.panel->dragging = true;
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), QList<quint32>{9001});
    EXPECT_FALSE(s.gate().isRefreshing());
    EXPECT_TRUE(s.gate().needsRefreshAfterCurrentRun());

    // Hidden and without tab previews: dropped, and nothing owed.
    s.h.panel->dragging = false;
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    s.h.panel->shown = false;
    s.h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = false; });
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), QList<quint32>{9001});
    EXPECT_FALSE(s.gate().needsRefreshAfterCurrentRun());
}

TEST(AppStateBrowserWindows, AScanOutlivingTheCentralStateIsDropped)
{
    Scanning s;
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return s.h.scans->started == 1; }));
    s.h.state.reset();
    ASSERT_TRUE(s.finishScan());
    s.h.deliver(); // nothing to deliver to: the result is dropped without a crash
    EXPECT_EQ(s.h.scans->finishedCount(), 1);
}

TEST(AppStateBrowserWindows, AProgramThatLostItsAccessDuringTheScanKeepsItsWindows)
{
    Scanning s;
    // The tab read each changed scan starts must not send Safari to an access check of its own.
    s.takeFullDiskAccessAsInForce();
    s.h.scans->setWindows(s.safari.pid, {scannedWindow(7001, s.safari.pid, QStringLiteral("Before"))});
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(s.finishScan());
    ASSERT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), QList<quint32>{7001});

    struct Case {
        const char* name;
        std::function<void(Scanning&)> during;
        bool applied;
    };
    const Case cases[] = {
        {"still unlocked", [](Scanning&) {}, true},
        {"locked again", [](Scanning& sc) { sc.lock(sc.safari); }, false},
        {"unlocked under a new generation", [](Scanning& sc) { sc.unlock(sc.safari, 99); }, false},
    };
    quint32 next = 7100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.unlock(s.safari, 3);
        const QList<quint32> before = scannedWindowIDs(*s.listed(s.safari.id));
        s.h.scans->setWindows(s.safari.pid, {scannedWindow(++next, s.safari.pid, QStringLiteral("After"))});
        s.state->refreshBrowserWindowInventory(false, std::nullopt);
        c.during(s);
        ASSERT_TRUE(s.finishScan());
        EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), c.applied ? QList<quint32>{next} : before);
        // The registry was not touched for a dropped program: a rebuild shows what it had.
        s.state->refreshRunningApps(false, false);
        EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), c.applied ? QList<quint32>{next} : before);
    }
}

TEST(AppStateBrowserWindows, ScanTargetsAreTheUnlockedVerticalListAppsWithTheirTokens)
{
    Scanning s;
    startProcess(*s.h.desktop, QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
    startProcess(*s.h.desktop, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    s.state->refreshRunningApps(false, false);
    ASSERT_TRUE(s.h.settleAccessProbes());
    const auto claude = s.listed(QStringLiteral("bundle:com.anthropic.claudefordesktop"));
    const auto chrome = s.listed(QStringLiteral("bundle:com.google.Chrome"));
    ASSERT_TRUE(claude && chrome);
    s.unlock(s.safari, 3);
    s.unlock(*claude, 5);
    s.lock(*chrome); // never unlocked: not scanned

    const BrowserWindowScanRequest all = s.state->browserWindowScanTargets(std::nullopt);
    QStringList ids;
    for (const auto& target : all.targets)
        ids << target.appID;
    QStringList expected;
    for (const RunningAppInfo& app : s.state->runningApps()) {
        if (app.id == s.safari.id || app.id == claude->id)
            expected << app.id;
    }
    EXPECT_EQ(ids, expected) << "running-app order, AI-assistant apps included";
    EXPECT_EQ(all.scanTokensByAppID.value(claude->id), (BrowserProgramScanToken{claude->id, claude->pid, 5}));
    EXPECT_EQ(all.scanTokensByAppID.value(s.safari.id), (BrowserProgramScanToken{s.safari.id, s.safari.pid, 3}));
    EXPECT_FALSE(all.scanTokensByAppID.contains(chrome->id));
    for (const auto& target : all.targets)
        EXPECT_FALSE(target.processIDs.isEmpty());

    const BrowserWindowScanRequest one = s.state->browserWindowScanTargets(claude->id);
    ASSERT_EQ(one.targets.size(), 1);
    EXPECT_EQ(one.targets[0].appID, claude->id);
    EXPECT_EQ(one.targets[0].ownerName, claude->name);
    EXPECT_TRUE(one.targets[0].processIDs.contains(claude->pid));
    EXPECT_EQ(one.scanTokensByAppID.size(), 1);
}

TEST(AppStateBrowserWindows, RememberedWindowsReplaceTheSnapshotsUnlessBothAgree)
{
    Scanning s;
    BrowserWindowRegistry& registry = *s.state->browserWindowRegistry();
    const qint32 pid = s.safari.pid;
    // What the running-app snapshot lists for the browser: the simulated desktop's windows.
    s.h.desktop->openWindow([&] {
        platform::SimulatedWindow w;
        w.ownerPid = pid;
        w.title = QStringLiteral("Live");
        w.bounds = QRectF(10, 10, 500, 400);
        return w;
    }());
    s.state->refreshRunningApps(false, false);
    EXPECT_TRUE(s.listed(s.safari.id)->windows.isEmpty()) << "the registry knows no window of the browser yet";

    const QList<WindowInfo> snapshotWindows = s.state->mergingStableBrowserWindows({*s.listed(s.safari.id)}).value(0).windows;
    EXPECT_TRUE(snapshotWindows.isEmpty());

    RunningAppInfo current = s.safari;
    current.windows = {scannedWindow(41, pid, QStringLiteral("A")), scannedWindow(42, pid, QStringLiteral("B"))};
    current.windows[0].frame = QRectF(1, 2, 3, 4);
    rememberWindows(registry, s.safari.id, pid, {scannedWindow(41, pid, QStringLiteral("A")), scannedWindow(42, pid, QStringLiteral("B"))});
    const QList<WindowInfo> remembered = registry.cachedWindows(s.safari.id);
    ASSERT_EQ(remembered.size(), 2);

    struct Case {
        const char* name;
        std::function<void(RunningAppInfo&)> change;
        bool keepsCurrent;
    };
    const Case cases[] = {
        {"same windows, owners and titles; other frames", [](RunningAppInfo&) {}, true},
        {"a title differs", [](RunningAppInfo& a) { a.windows[1].title = QStringLiteral("B2"); }, false},
        {"another order", [](RunningAppInfo& a) { std::swap(a.windows[0], a.windows[1]); }, false},
        {"one window fewer", [](RunningAppInfo& a) { a.windows.removeLast(); }, false},
        {"another owner", [](RunningAppInfo& a) { a.windows[0].ownerPID += 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningAppInfo app = current;
        c.change(app);
        RunningAppInfo terminal;
        terminal.id = QStringLiteral("bundle:com.apple.Terminal");
        terminal.bundleIdentifier = QStringLiteral("com.apple.Terminal");
        terminal.isRunning = true;
        terminal.windows = {scannedWindow(5, 102, QStringLiteral("zsh"))};
        const QList<RunningAppInfo> merged = s.state->mergingStableBrowserWindows({app, terminal});
        ASSERT_EQ(merged.size(), 2);
        EXPECT_EQ(merged[0].windows, c.keepsCurrent ? app.windows : remembered);
        EXPECT_EQ(merged[1].windows, terminal.windows) << "not a vertical-list app";
    }
}

TEST(AppStateBrowserWindows, AnUnchangedScanStartsNoTabRefreshOnceChromeTabsAreKnown)
{
    Scanning s;
    s.takeFullDiskAccessAsInForce();
    const quint64 readsBefore = s.state->accessibilityTabsRefreshGeneration();
    s.h.scans->setWindows(s.safari.pid, {scannedWindow(8001, s.safari.pid, QStringLiteral("One"))});
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.state->chromeTabValues().refreshRequests, 1) << "changed windows: forced Chrome read";
    EXPECT_EQ(s.state->accessibilityTabsRefreshGeneration(), readsBefore + 1) << "and a forced read of Safari's tabs";

    // Chrome tabs known, nothing changed, no deferred tab scan: no tab refresh at all.
    ChromeWindowTabsInfo tabs;
    tabs.id = QStringLiteral("1");
    tabs.chromeWindowID = QStringLiteral("1");
    s.state->setChromeTabsByChromeWindowID({{tabs.chromeWindowID, tabs}});
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.state->chromeTabValues().refreshRequests, 1);
    EXPECT_EQ(s.state->accessibilityTabsRefreshGeneration(), readsBefore + 1);

    // A tab scan deferred during the window scan runs when it ends; Chrome stays as it is.
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    s.state->deferAccessibilityTabRefreshUntilBrowserWindows();
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.state->chromeTabValues().refreshRequests, 1);
    EXPECT_EQ(s.state->accessibilityTabsRefreshGeneration(), readsBefore + 2);
}

TEST(AppStateBrowserWindows, ASoonRefreshScansOnce350MillisecondsAfterTheLastRequest)
{
    Scanning s;
    for (int i = 0; i < 3; ++i) {
        s.state->refreshBrowserWindowInventorySoon();
        s.h.advance(200ms);
    }
    EXPECT_EQ(s.gate().generation(), 0) << "each request moved the scan on";
    s.h.advance(149ms);
    EXPECT_EQ(s.gate().generation(), 0);
    s.h.advance(1ms);
    EXPECT_EQ(s.gate().generation(), 1);
    ASSERT_TRUE(s.finishScan());
    s.h.advance(2s);
    EXPECT_EQ(s.gate().generation(), 1) << "one scan for the burst";
}

TEST(AppStateBrowserWindows, AClosedWindowLeavesTheRegistryTheListAndTheTabMaps)
{
    Scanning s;
    const qint32 pid = s.safari.pid;
    s.h.scans->setWindows(pid, {scannedWindow(61, pid, QStringLiteral("Keep")), scannedWindow(62, pid, QStringLiteral("Close"))});
    s.state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(s.finishScan());
    ASSERT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), (QList<quint32>{61, 62}));

    ChromeWindowTabsInfo closing;
    closing.id = QStringLiteral("c1");
    closing.chromeWindowID = QStringLiteral("c1");
    closing.systemWindowID = 62;
    ChromeWindowTabsInfo staying = closing;
    staying.id = staying.chromeWindowID = QStringLiteral("c2");
    staying.systemWindowID = 61;
    s.state->setChromeTabsByChromeWindowID({{closing.chromeWindowID, closing}, {staying.chromeWindowID, staying}});
    GenericWindowTabsInfo generic;
    s.state->setGenericTabsByWindowID({{62, generic}, {61, generic}});
    SignalCounter published(s.state, &AppState::runningAppsChanged);

    s.state->removeBrowserWindowFromState(scannedWindow(62, pid, QStringLiteral("Close")), s.safari.id);
    EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), QList<quint32>{61});
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(s.state->chromeTabsByChromeWindowID().keys(), QList<QString>{QStringLiteral("c2")});
    EXPECT_EQ(s.state->genericTabsByWindowID().keys(), QList<quint32>{61});
    ASSERT_EQ(s.state->browserWindowRegistry()->cachedWindows(s.safari.id).size(), 1);

    // An app that is no longer running: only the registry forgets the window.
    const QString gone = QStringLiteral("bundle:org.example.gone");
    rememberWindows(*s.state->browserWindowRegistry(), gone, 999, {scannedWindow(71, 999, QStringLiteral("Gone"))});
    s.state->removeBrowserWindowFromState(scannedWindow(71, 999, QStringLiteral("Gone")), gone);
    EXPECT_TRUE(s.state->browserWindowRegistry()->cachedWindows(gone).isEmpty());
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(scannedWindowIDs(*s.listed(s.safari.id)), QList<quint32>{61});
}

TEST(AppStateBrowserWindows, ProgramsComeFromTheCatalogueAndTheChromiumCacheOnly)
{
    Harness h;
    AppState& state = h.create();
    // A bundle path no other test has seen, so the process-wide cache has no answer for it yet.
    const QString shellPath = QStringLiteral("/Applications/Shell-%1.app").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QList<RunningAppInfo> apps{app(QStringLiteral("com.google.Chrome"), 500),
                                     app(QStringLiteral("org.example.shell"), 501, true, shellPath),
                                     app(QStringLiteral("com.openai.dived"), 502),
                                     app(QStringLiteral("com.apple.Safari"), 0, false),
                                     app(QStringLiteral("com.apple.finder"), 101)};
    const auto kinds = [&] {
        QList<std::pair<qint32, BrowserProgramKind>> result;
        for (const auto& descriptor : state.browserProgramDescriptors(apps))
            result.append({descriptor.processID, descriptor.kind});
        return result;
    };
    using K = BrowserProgramKind;
    EXPECT_EQ(kinds(), (QList<std::pair<qint32, K>>{{500, K::chrome}, {502, K::dived}}));

    auto& cache = VerticalRunningAppPolicy::chromiumBrowserCache();
    const QString key = VerticalRunningAppPolicy::standardizedBundlePath(QUrl::fromLocalFile(shellPath));
    ASSERT_TRUE(cache.beginExamining(key));
    cache.finishExamining(key, true);
    EXPECT_EQ(kinds(), (QList<std::pair<qint32, K>>{{500, K::chrome}, {501, K::otherBrowser}, {502, K::dived}}));

    EXPECT_TRUE(state.isTrackedBrowserApp(apps[0]));
    EXPECT_FALSE(state.isTrackedBrowserApp(apps[2])) << "an AI-assistant program";
    EXPECT_FALSE(state.isTrackedBrowserApp(apps[3])) << "not running";
    EXPECT_FALSE(state.isTrackedBrowserApp(apps[4])) << "Finder";
}
