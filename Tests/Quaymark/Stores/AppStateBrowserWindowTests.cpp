#include "AppStateTestSupport.hpp"

#include "Services/VerticalRunningAppPolicy.hpp"
#include "Stores/BrowserWindowInventoryPolicy.hpp"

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

// A central state (not started: no timer) whose tab topic names one browser to scan.
struct Scanning {
    Harness h;
    AppState& state;
    Scanning() : state(h.create())
    {
        h.panel->shown = true;
        h.panel->onScreen = true;
        BrowserWindowScanTarget safari{QStringLiteral("bundle:com.apple.Safari"), QStringLiteral("Safari"),
                                       QStringLiteral("com.apple.Safari"), {845}, {}};
        h.tabs->scanRequest.targets = {safari};
        h.tabs->scanRequest.scanTokensByAppID.insert(safari.appID, {safari.appID, 845, 3});
    }
    ~Scanning()
    {
        // Let every blocked scan end before the fake goes.
        h.tabs->releaseScans(100);
        waitUntil([&] { return h.tabs->scansFinished() == h.tabs->scans->started; });
    }
    const BrowserWindowInventoryRefreshGate& gate() const { return state.browserWindowInventoryState(); }
    // Lets the running scan end and waits until its result reached the main thread.
    bool finishScan()
    {
        const int before = h.tabs->scansFinished();
        h.tabs->releaseScans(1);
        const bool ended = waitUntil([&] { return h.tabs->scansFinished() == before + 1; });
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
        bool hasTargets = true;
        // Expected
        int targetRequests = 1;
        bool scanStarts = true;
        bool marksAfterTabScan = false;
        int accessRefreshes = 0;
    };
    const Case cases[] = {
        {.name = "dragging", .drag = true, .targetRequests = 0, .scanStarts = false},
        {.name = "scrolled 1.1 s ago", .sinceScroll = 1100ms, .targetRequests = 0, .scanStarts = false},
        {.name = "scrolled 1.2 s ago", .sinceScroll = 1200ms},
        {.name = "hidden, previews only", .panelShown = false, .module = false, .targetRequests = 0, .scanStarts = false},
        {.name = "hidden, module only", .panelShown = false, .previews = false, .targetRequests = 0, .scanStarts = false},
        {.name = "hidden, both on", .panelShown = false},
        {.name = "tab scan running", .tabScanRunning = true, .targetRequests = 0, .scanStarts = false, .marksAfterTabScan = true},
        {.name = "no target", .hasTargets = false, .scanStarts = false},
        {.name = "trust revoked", .trusted = false, .scanStarts = false, .accessRefreshes = 1},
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
            beginAccessibilityTabRead(s.state);
        if (!c.hasTargets)
            s.h.tabs->scanRequest = {};
        if (!c.trusted)
            s.h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
        if (c.sinceScroll) {
            s.state.notePanelScrollActivity();
            s.h.scheduler.advance(*c.sinceScroll);
        }
        const int reconcilesBefore = s.h.tabs->reconciles;

        s.state.refreshBrowserWindowInventory(false, std::nullopt);
        EXPECT_EQ(s.h.tabs->windowScans, c.targetRequests);
        EXPECT_EQ(s.gate().isRefreshing(), c.scanStarts);
        EXPECT_EQ(s.gate().generation(), c.scanStarts ? 1 : 0);
        EXPECT_EQ(s.gate().needsRefreshAfterAccessibilityTabs(), c.marksAfterTabScan);
        EXPECT_FALSE(s.gate().needsRefreshAfterCurrentRun());
        EXPECT_EQ(s.h.tabs->reconciles - reconcilesBefore, c.accessRefreshes);
        if (c.scanStarts) {
            EXPECT_TRUE(waitUntil([&] { return s.h.tabs->scans->started == 1; })) << "the scan runs off the main thread";
            ASSERT_TRUE(s.finishScan());
            EXPECT_EQ(s.h.tabs->merged.size(), 1);
        }
    }
}

TEST(AppStateBrowserWindows, RequestsWhileScanningBecomeOneMoreScan)
{
    Scanning s;
    s.state.refreshBrowserWindowInventory(true, QStringLiteral("bundle:com.apple.Safari"));
    ASSERT_TRUE(s.gate().isRefreshing());
    EXPECT_EQ(s.h.tabs->lastOnlyAppID, QStringLiteral("bundle:com.apple.Safari"));
    for (int i = 0; i < 3; ++i)
        s.state.refreshBrowserWindowInventory(false, std::nullopt);
    EXPECT_EQ(s.h.tabs->windowScans, 1);
    EXPECT_TRUE(s.gate().needsRefreshAfterCurrentRun());

    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.tabs->merged.size(), 1);
    EXPECT_EQ(s.h.tabs->windowScans, 2) << "one follow-up scan, of all browsers";
    EXPECT_EQ(s.h.tabs->lastOnlyAppID, std::nullopt);
    EXPECT_EQ(s.gate().generation(), 2);
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.tabs->merged.size(), 2);
    EXPECT_FALSE(s.gate().isRefreshing());
    EXPECT_EQ(s.h.tabs->windowScans, 2);

    // A request while the accessibility tab scan runs waits for it; its end owes one refresh, once.
    beginAccessibilityTabRead(s.state);
    s.state.refreshBrowserWindowInventory(false, std::nullopt);
    EXPECT_TRUE(s.gate().needsRefreshAfterAccessibilityTabs());
    EXPECT_EQ(s.h.tabs->windowScans, 2);
    ASSERT_TRUE(waitUntil([&] { return !s.state.isRefreshingAccessibilityTabs(); }));
    EXPECT_EQ(s.h.tabs->windowScans, 3);
    ASSERT_TRUE(s.finishScan());
    s.state.accessibilityTabScanDidEnd();
    EXPECT_EQ(s.h.tabs->windowScans, 3);
}

TEST(AppStateBrowserWindows, AResultIsAppliedOnlyWhileTheGuardsLetItThrough)
{
    Scanning s;
    s.state.refreshRunningApps(false, false);
    QList<RunningAppInfo> scanned = s.state.runningApps();
    ASSERT_FALSE(scanned.isEmpty());
    WindowInfo window;
    window.id = 9001;
    window.ownerPID = scanned[0].pid;
    window.title = QStringLiteral("Scanned");
    scanned[0].windows.append(window);
    s.h.tabs->mergeResult = scanned;
    SignalCounter published(&s.state, &AppState::runningAppsChanged);

    s.state.refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(published.count(), 1) << "the merged list is published";
    EXPECT_EQ(s.state.runningApps()[0].windows.last().title, QStringLiteral("Scanned"));

    // A drag that began during the scan drops its result; with the panel shown, another scan is owed.
    s.state.refreshBrowserWindowInventory(false, std::nullopt);
    s.h.panel->dragging = true;
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.tabs->merged.size(), 1);
    EXPECT_FALSE(s.gate().isRefreshing());
    EXPECT_TRUE(s.gate().needsRefreshAfterCurrentRun());

    // Hidden and without tab previews: dropped, and nothing owed.
    s.h.panel->dragging = false;
    s.state.refreshBrowserWindowInventory(false, std::nullopt);
    s.h.panel->shown = false;
    s.h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = false; });
    ASSERT_TRUE(s.finishScan());
    EXPECT_EQ(s.h.tabs->merged.size(), 1);
    EXPECT_FALSE(s.gate().needsRefreshAfterCurrentRun());
}

TEST(AppStateBrowserWindows, AScanOutlivingTheCentralStateIsDropped)
{
    Scanning s;
    s.state.refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return s.h.tabs->scans->started == 1; }));
    s.h.state.reset();
    ASSERT_TRUE(s.finishScan());
    s.h.deliver();
    EXPECT_TRUE(s.h.tabs->merged.isEmpty());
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
