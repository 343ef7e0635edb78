#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Support/ChromiumBundle.hpp"

#include <gtest/gtest.h>


using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

QStringList names(const QList<RunningAppInfo>& apps)
{
    QStringList result;
    for (const auto& app : apps)
        if (app.isRunning)
            result << app.name;
    return result;
}

} // namespace

TEST(AppStateRunningApps, LaunchesAndQuitsCoalesceIntoOneRefreshAfterTheLastDelay)
{
    Harness h;
    h.withWindowScans = true; // with a window registry
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.startState();
    h.advance(0ms);
    const int afterStart = h.state->runningAppsValues().rebuildCount;
    ASSERT_EQ(names(state.runningApps()), (QStringList{"Finder", "Terminal"}));

    // Two launches 0.2 s apart: one rebuild, 0.35 s after the second.
    h.desktop->launch(QStringLiteral("com.apple.calculator"));
    h.advance(200ms);
    h.desktop->launch(QStringLiteral("com.apple.TextEdit"));
    h.advance(349ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, afterStart);
    EXPECT_FALSE(names(state.runningApps()).contains(QStringLiteral("TextEdit")));
    h.advance(1ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, afterStart + 1);
    EXPECT_EQ(names(state.runningApps()), (QStringList{"Calculator", "Finder", "Terminal", "TextEdit"}));

    // A launch followed within 0.35 s by a quit: the quit's 0.08 s request replaces the launch's.
    const auto calculator = state.runningApps()[0].pid;
    const QString calculatorID = state.runningApps()[0].id;
    WindowInfo remembered;
    remembered.id = 4501;
    remembered.ownerPID = calculator;
    rememberWindows(*state.browserWindowRegistry(), calculatorID, calculator, {remembered});
    h.desktop->quit(calculator);
    h.advance(79ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, afterStart + 1);
    h.advance(1ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, afterStart + 2);
    EXPECT_FALSE(names(state.runningApps()).contains(QStringLiteral("Calculator")));
    EXPECT_EQ(calculatorID, QStringLiteral("bundle:com.apple.calculator"));
    EXPECT_TRUE(state.browserWindowRegistry()->cachedWindows(calculatorID).isEmpty()) << "its last process ended";

    const auto pid = h.desktop->launch(QStringLiteral("com.apple.calculator"));
    ASSERT_TRUE(pid);
    h.advance(100ms);
    h.desktop->quit(*pid);
    h.advance(80ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, afterStart + 3);
    h.advance(1s);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, afterStart + 3);
}

TEST(AppStateRunningApps, PublishesOnlyWhenTheSignatureChanges)
{
    Harness h;
    AppState& state = h.create();
    SignalCounter published(&state, &AppState::runningAppsChanged);
    state.refreshRunningApps(false, false);
    ASSERT_EQ(published.count(), 1);
    state.refreshRunningApps(false, false);
    EXPECT_EQ(published.count(), 1);

    const quint32 window = state.runningApps()[1].windows.value(0).id;
    ASSERT_NE(window, 0u);
    h.desktop->moveWindow(window, QRectF(300, 300, 600, 400));
    state.refreshRunningApps(false, true);
    EXPECT_EQ(published.count(), 1) << "a moved window is not a change the list shows";
    EXPECT_GT(h.state->chromeTabValues().refreshRequests, 0) << "tab reads still run with the new snapshot";

    h.desktop->retitleWindow(window, QStringLiteral("vim"));
    state.refreshRunningApps(false, false);
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(state.runningApps()[1].windows[0].title, QStringLiteral("vim"));
}

TEST(AppStateRunningApps, InitialLoadDoesNothingOnceTheListIsFilled)
{
    Harness h;
    AppState& state = h.create();
    state.refreshRunningApps(false, false);
    h.desktop->launch(QStringLiteral("com.apple.calculator"));
    SignalCounter published(&state, &AppState::runningAppsChanged);
    state.loadInitialRunningApps();
    EXPECT_EQ(published.count(), 0);
    EXPECT_FALSE(names(state.runningApps()).contains(QStringLiteral("Calculator")));
}

TEST(AppStateRunningApps, ActivationMovesTheActiveMarkAndStampsAssistants)
{
    Harness h;
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.startState();
    const QDateTime created = state.conversationValues().claudeLastViewedAt;

    h.desktop->activate(102);
    h.advance(0ms);
    EXPECT_EQ(state.activeBundleIdentifier(), QStringLiteral("com.apple.Terminal"));
    for (const auto& app : state.runningApps())
        EXPECT_EQ(app.isActive, app.name == QStringLiteral("Terminal")) << qPrintable(app.name);

    h.desktop->activate(101);
    h.advance(10s);
    EXPECT_EQ(state.conversationValues().claudeLastViewedAt, created) << "no assistant was left";
}

TEST(AppStateRunningApps, SettleTaskEndsWhenThePanelHides)
{
    Harness h;
    AppState& state = h.create();
    h.panel->shown = true;
    state.refreshRunningAppsAfterPanelSettles();
    h.advance(250ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 2); // before and after the window scan
    h.advance(650ms);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 4);

    state.refreshRunningAppsAfterPanelSettles();
    h.advance(100ms);
    h.panel->shown = false;
    h.advance(1s);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 4);
}

TEST(AppStateRunningApps, AChromiumBrowserOutsideTheCatalogueIsTrackedOnceItsBundleWasExamined)
{
    QTemporaryDir applications;
    ASSERT_TRUE(applications.isValid());
    const QString bundle = writeChromiumBundle(applications.path(), QStringLiteral("Forkium"));
    auto desktop = smallDesktop();
    platform::SimulatedApplication forkium;
    forkium.info.bundleIdentifier = QStringLiteral("org.example.forkium");
    forkium.info.name = QStringLiteral("Forkium");
    forkium.info.bundlePath = bundle;
    forkium.isRunning = true;
    desktop->installApplication(forkium);

    Harness h(desktop);
    AppState& state = h.create();
    const auto listedForkium = [&]() -> std::optional<RunningAppInfo> {
        for (const RunningAppInfo& app : state.runningApps())
            if (app.bundleIdentifier == QStringLiteral("org.example.forkium"))
                return app;
        return std::nullopt;
    };
    state.loadInitialRunningApps();
    ASSERT_TRUE(listedForkium());
    EXPECT_FALSE(state.isTrackedBrowserApp(*listedForkium())) << "its bundle was not examined yet";
    EXPECT_TRUE(state.browserProgramDescriptors(state.runningApps()).isEmpty());

    const int rebuilds = h.state->runningAppsValues().rebuildCount;
    state.refreshRunningApps(false, false);
    // Examined off the main thread; the list is rebuilt once more when the answer is yes.
    ASSERT_TRUE(waitUntil([&] { return h.state->runningAppsValues().rebuildCount == rebuilds + 2; }));
    EXPECT_TRUE(state.isTrackedBrowserApp(*listedForkium()));
    const auto descriptors = state.browserProgramDescriptors(state.runningApps());
    ASSERT_EQ(descriptors.size(), 1);
    EXPECT_EQ(descriptors[0].kind, BrowserProgramKind::otherBrowser);
    EXPECT_TRUE(state.runningAppsValues().prewarmedVerticalRunningAppPaths.contains(bundle));

    // Known bundles are not handed over again: no further rebuild follows.
    state.refreshRunningApps(false, false);
    h.deliver();
    QThread::msleep(50);
    h.deliver();
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, rebuilds + 3);
}

TEST(AppStateRunningApps, AShownPanelsApplicationsTakeTheirWindowsChangesOnceForABurstWhileNewApplicationsWaitForTheirRefresh)
{
    Harness h;
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.startState();
    h.advance(0ms);
    h.panel->shown = true;
    const int rebuilds = h.state->runningAppsValues().rebuildCount;
    ASSERT_EQ(names(state.runningApps()), (QStringList{"Finder", "Terminal"}));
    const quint32 window = state.runningApps()[1].windows.value(0).id;
    ASSERT_NE(window, 0u);
    SignalCounter published(&state, &AppState::runningAppsChanged);

    // Two titles in a row, as typing gives them: read once, a moment after the first.
    h.desktop->retitleWindow(window, QStringLiteral("vi"));
    h.advance(0ms);
    h.desktop->retitleWindow(window, QStringLiteral("vim"));
    h.advance(0ms);
    EXPECT_EQ(published.count(), 0) << "the drawer draws a change before the list is read";
    h.advance(AppState::listedWindowsRefreshDelay);
    EXPECT_EQ(state.runningApps()[1].windows.value(0).title, QStringLiteral("vim"));
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, rebuilds) << "only the windows of the listed entries changed";

    // A moved window is nothing the list shows: nothing is published.
    h.desktop->moveWindow(window, QRectF(300, 300, 600, 400));
    h.advance(AppState::listedWindowsRefreshDelay);
    EXPECT_EQ(published.count(), 1);

    // A new application's window comes in with its launch's refresh, not before.
    h.desktop->launch(QStringLiteral("com.apple.calculator"));
    h.advance(0ms);
    EXPECT_FALSE(names(state.runningApps()).contains(QStringLiteral("Calculator")));
    h.advance(350ms);
    EXPECT_TRUE(names(state.runningApps()).contains(QStringLiteral("Calculator")));

    // Hidden, the panel waits for its next refresh.
    h.panel->shown = false;
    const int before = published.count();
    const qsizetype terminal = names(state.runningApps()).indexOf(QStringLiteral("Terminal"));
    h.desktop->retitleWindow(window, QStringLiteral("emacs"));
    h.advance(AppState::listedWindowsRefreshDelay);
    EXPECT_EQ(published.count(), before);
    EXPECT_EQ(state.runningApps()[terminal].windows.value(0).title, QStringLiteral("vim"));
}
