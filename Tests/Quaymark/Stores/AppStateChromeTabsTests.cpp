#include "AppStateTestSupport.hpp"

#include "Platform/ScriptRunner.hpp"
#include "Services/BrowserWindowRegistry.hpp"
#include "Services/ChromeTabsService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include "../Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <condition_variable>
#include <mutex>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace app_state_chrome_tabs_tests {

constexpr qint32 chromePID = 300;
const QString chromeID = QStringLiteral("com.google.Chrome");

// The desktop's own script runner, except that the answer of every tab listing is held until the
// test lets that listing (by its order of arrival, from 0) through.
class HeldListingRunner final : public platform::ScriptRunner {
public:
    explicit HeldListingRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        const bool isListing = request.operation == platform::ScriptOperation::chromiumWindowsAndTabs;
        if (isListing && failsListings)
            co_return std::unexpected(platform::ScriptError{platform::ScriptErrorKind::TimedOut, 1, QStringLiteral("timed out")});
        platform::ScriptResult result = co_await m_inner->run(std::move(request));
        if (isListing && holds) {
            std::unique_lock guard(m_lock);
            const int number = m_arrived++;
            m_wake.notify_all();
            m_wake.wait(guard, [&] { return m_released.contains(number); });
            ++m_finished;
            m_wake.notify_all();
        }
        co_return result;
    }
    // Waits (a bounded real time) until `count` held listings have answered.
    bool waitForFinished(int count)
    {
        std::unique_lock guard(m_lock);
        return m_wake.wait_for(guard, 10s, [&] { return m_finished >= count; });
    }
    void release(int number)
    {
        {
            const std::lock_guard guard(m_lock);
            m_released.insert(number);
        }
        m_wake.notify_all();
    }
    // Waits (a bounded real time) until `count` listings have read the browser.
    bool waitForArrivals(int count)
    {
        std::unique_lock guard(m_lock);
        return m_wake.wait_for(guard, 10s, [&] { return m_arrived >= count; });
    }
    std::atomic<bool> holds{false};
    std::atomic<bool> failsListings{false};

private:
    std::shared_ptr<platform::ScriptRunner> m_inner;
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_arrived = 0;
    int m_finished = 0;
    QSet<int> m_released;
};

platform::SimulatedTab simTab(const QString& id, const QString& title, const QString& url)
{
    platform::SimulatedTab tab;
    tab.id = id;
    tab.title = title;
    tab.url = url;
    return tab;
}

// Chrome with two windows: "1" in window 301 (tabs 10, 11; 11 active) and "2" in window 302 (tab 20).
std::shared_ptr<platform::SimulatedDesktop> chromeDesktop()
{
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    platform::SimulatedApplication chrome = desktopbuilder::app(chromePID, chromeID, QStringLiteral("Google Chrome"));
    chrome.browserKind = platform::SimulatedBrowserKind::Chromium;
    state.applications.append(chrome);
    state.permissions.fullDiskAccess = platform::PermissionStatus::Allowed;
    state.permissions.automation.insert(chromeID, platform::PermissionStatus::Allowed);
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    platform::SimulatedBrowserWindow first;
    first.id = QStringLiteral("1");
    first.activeTabIndex = 2;
    first.tabs = {simTab("10", "Alpha", "https://alpha.example/"), simTab("11", "Beta", "https://beta.example/")};
    // Tab 11 plays a song.
    first.tabs[1].media = platform::SimulatedTabMedia{QStringLiteral("Song"), {}, {}, true, false, true, 12, 200};
    desktop->openBrowserWindow(chromePID, first, QRectF(100, 100, 800, 600));
    platform::SimulatedBrowserWindow second;
    second.id = QStringLiteral("2");
    second.tabs = {simTab("20", "Gamma", "https://gamma.example/")};
    desktop->openBrowserWindow(chromePID, second, QRectF(950, 100, 500, 400));
    return desktop;
}

FullDiskAccessSnapshot effectiveFullDiskAccess()
{
    FullDiskAccessSnapshot snapshot;
    snapshot.systemStatus = platform::PermissionStatus::Allowed;
    snapshot.effectiveState = FullDiskAccessEffectiveState::effective;
    snapshot.generation = 5;
    return snapshot;
}

QStringList tabIDs(const ChromeWindowTabsInfo& window)
{
    QStringList ids;
    for (const ChromeTabInfo& tab : window.tabs)
        ids << tab.id;
    return ids;
}

struct ChromeTabsFixture : ::testing::Test {
    Harness h{chromeDesktop()};
    std::shared_ptr<HeldListingRunner> runner;
    CapturedDiagnostics diagnostics;

    void SetUp() override
    {
        runner = std::make_shared<HeldListingRunner>(h.desktop->platform().scriptRunner);
        h.beforeCreate = [this](AppState::Environment& env) { env.chromeTabsService = std::make_shared<ChromeTabsService>(runner); };
        h.create();
        state().loadInitialRunningApps();
        state().updateFullDiskAccessSnapshot(effectiveFullDiskAccess());
        setAccess(BrowserProgramAccessState::unlocked, 1);
        h.panel->shown = true;
    }
    AppState& state() { return *h.state; }

    void setAccess(BrowserProgramAccessState access, quint64 generation)
    {
        BrowserProgramAccessSnapshot snapshot;
        snapshot.programID = chromeApp().id;
        snapshot.processID = chromePID;
        snapshot.kind = BrowserProgramKind::chrome;
        snapshot.state = access;
        snapshot.accessGeneration = generation;
        state().applyBrowserProgramAccessSnapshots({{snapshot.programID, snapshot}});
    }

    // Chrome as the running list shows it once its windows were scanned.
    RunningAppInfo chromeApp() const
    {
        RunningAppInfo app;
        for (const RunningAppInfo& listed : h.state->runningApps()) {
            if (listed.bundleIdentifier == chromeID)
                app = listed;
        }
        EXPECT_EQ(app.pid, chromePID) << "the running list holds Chrome";
        app.windows.clear();
        for (const platform::SimulatedWindow* window : h.desktop->windowsOf(chromePID)) {
            WindowInfo info;
            info.id = window->number;
            info.ownerPID = chromePID;
            info.ownerName = app.name;
            info.bundleIdentifier = chromeID;
            info.title = window->title;
            info.frame = window->bounds;
            app.windows.append(info);
        }
        return app;
    }
    quint32 windowOf(const QString& chromeWindowID) const
    {
        const platform::SimulatedApplication* chrome = h.desktop->installedApplication(chromeID);
        for (const auto& window : chrome->browserWindows) {
            if (window.id == chromeWindowID)
                return window.window;
        }
        return 0;
    }

    void refresh(bool force, std::optional<bool> includeFavicons = false)
    {
        state().refreshChromeTabs({chromeApp()}, force, includeFavicons, false);
    }
    // A forced read, waited for until its result has been handled.
    void read()
    {
        refresh(true);
        waitForRead();
    }
    void waitForRead()
    {
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return !state().tabActionValues().isRefreshingChromeTabs;
        }, 10000));
        h.deliver();
    }
    // An answer that left the script runner reaches the main thread within a few event rounds.
    void settleAnswers()
    {
        for (int round = 0; round < 20; ++round) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
    }
    const QHash<QString, ChromeWindowTabsInfo>& published() { return state().chromeTabsByChromeWindowID(); }
};

TEST_F(ChromeTabsFixture, AReadPublishesEveryWindowWithItsMappingFrameAndLoadingTabs)
{
    h.desktop->setTabLoading(chromePID, QStringLiteral("20"), true);
    read();
    ASSERT_EQ(published().size(), 2);
    const ChromeWindowTabsInfo first = published().value(QStringLiteral("1"));
    EXPECT_EQ(first.systemWindowID, windowOf(QStringLiteral("1")));
    EXPECT_EQ(tabIDs(first), (QStringList{"1:10", "1:11"}));
    EXPECT_EQ(first.activeTabIndex, 2);
    EXPECT_EQ(state().chromeTabValues().chromeWindowIDBySystemWindowID,
              (QHash<quint32, QString>{{windowOf("1"), "1"}, {windowOf("2"), "2"}}));
    EXPECT_EQ(state().chromeTabValues().chromeWindowFrameByChromeWindowID.value(QStringLiteral("2")), QRectF(950, 100, 500, 400));
    EXPECT_EQ(state().tabValues().chromeLoadingTabIDs, QSet<QString>{"2:20"});
    EXPECT_TRUE(state().tabActionValues().chromeAutomationPermissionCache.isConfirmed);
}

TEST_F(ChromeTabsFixture, AnUnchangedReadPublishesNothingButStillTakesTheLoadingTabs)
{
    read();
    const quint64 revision = state().browserTabSnapshotRevision();
    h.desktop->setTabLoading(chromePID, QStringLiteral("10"), true);
    read();
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision);
    EXPECT_EQ(state().tabValues().chromeLoadingTabIDs, QSet<QString>{"1:10"});
    h.desktop->setTabLoading(chromePID, QStringLiteral("10"), false);
    read();
    EXPECT_TRUE(state().tabValues().chromeLoadingTabIDs.isEmpty());
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision);
}

TEST_F(ChromeTabsFixture, ClosedFromThePanelStaysHiddenUntilTheBrowserDropsIt)
{
    read();
    state().notePendingClosedChromeTabs({QStringLiteral("1:10")});

    // The browser still lists it: hidden, and still pending.
    h.scheduler.advance(2s);
    read();
    EXPECT_EQ(tabIDs(published().value("1")), QStringList{"1:11"});
    EXPECT_EQ(state().chromeTabValues().pendingClosedChromeTabIDs, QSet<QString>{"1:10"});

    // The browser closed it: the id is forgotten, so a tab of that id later is shown again.
    h.desktop->closeTab(chromePID, QStringLiteral("10"));
    read();
    EXPECT_EQ(tabIDs(published().value("1")), QStringList{"1:11"});
    EXPECT_TRUE(state().chromeTabValues().pendingClosedChromeTabIDs.isEmpty());
}

TEST_F(ChromeTabsFixture, FaviconsAndAudioStatesSurviveTheNextRead)
{
    read();
    auto withIcon = published();
    withIcon["1"].tabs[0].faviconData = QByteArray("icon-10");
    state().setChromeTabsByChromeWindowID(withIcon);
    NowPlayingInfo playing;
    playing.id = QStringLiteral("chrome-tab:1:11");
    playing.title = QStringLiteral("Song");
    playing.duration = 100;
    playing.isPlaying = true;
    playing.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "1", "11");
    state().updateNowPlaying({playing}, false);

    read();
    const ChromeWindowTabsInfo first = published().value("1");
    ASSERT_EQ(first.tabs.size(), 2);
    EXPECT_EQ(first.tabs[0].faviconData, QByteArray("icon-10")) << "the read had no icon for it";
    EXPECT_EQ(first.tabs[1].audioState, ChromeTabAudioState::audible);
    EXPECT_FALSE(first.tabs[0].audioState.has_value());
}

TEST_F(ChromeTabsFixture, AForcedReadSupersedesTheRunningOneWhoseResultIsDropped)
{
    runner->holds = true;
    refresh(true); // listing 0 sees the old tabs
    ASSERT_TRUE(runner->waitForArrivals(1));
    h.desktop->addTab(windowOf("2"), simTab("21", "Delta", "https://delta.example/"));
    refresh(true); // listing 1 sees the new tab
    ASSERT_TRUE(runner->waitForArrivals(2));

    runner->release(1);
    waitForRead();
    EXPECT_EQ(tabIDs(published().value("2")), (QStringList{"2:20", "2:21"}));
    const quint64 revision = state().browserTabSnapshotRevision();

    runner->release(0);
    ASSERT_TRUE(runner->waitForFinished(2));
    settleAnswers();
    EXPECT_EQ(tabIDs(published().value("2")), (QStringList{"2:20", "2:21"})) << "the superseded read is dropped";
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision);
    EXPECT_FALSE(state().tabActionValues().isRefreshingChromeTabs);
}

TEST_F(ChromeTabsFixture, AReadFinishingAfterATabMoveStartedIsDropped)
{
    read();
    runner->holds = true;
    h.desktop->closeTab(chromePID, QStringLiteral("20"));
    refresh(true);
    ASSERT_TRUE(runner->waitForArrivals(1));
    const auto before = published();
    ASSERT_TRUE(state().beginChromeTabMove(before.value("1").tabs[0], before.value("2"), 1));
    const auto optimistic = published();

    runner->release(0);
    ASSERT_TRUE(runner->waitForFinished(1));
    settleAnswers();
    EXPECT_EQ(published(), optimistic) << "what the move shows stays until its outcome";
    EXPECT_TRUE(state().isBrowserTabMoveInProgress());
}

TEST_F(ChromeTabsFixture, UnforcedReadsKeepTheirIntervalUnlessFaviconsAreAskedFor)
{
    refresh(false);
    waitForRead();
    const auto first = state().lastChromeTabsRefreshAt();
    ASSERT_TRUE(first.has_value());

    h.scheduler.advance(500ms);
    refresh(false);
    EXPECT_EQ(state().lastChromeTabsRefreshAt(), first) << "0.5 s after the last start";
    refresh(false, true);
    EXPECT_NE(state().lastChromeTabsRefreshAt(), first) << "favicons asked for";
    waitForRead();

    h.scheduler.advance(1s);
    h.panel->shown = false;
    const auto last = state().lastChromeTabsRefreshAt();
    refresh(false);
    EXPECT_EQ(state().lastChromeTabsRefreshAt(), last) << "unforced reads only while the panel shows";
}

TEST_F(ChromeTabsFixture, TheGatesLogWhyAForcedReadDidNotStart)
{
    read();
    const auto shown = published();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString line;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"locked", [&] { setAccess(BrowserProgramAccessState::locked, 2); },
         "chrome_refresh_skipped reason=access_gate access_state=locked fda_effective=effective",
         [&] { setAccess(BrowserProgramAccessState::unlocked, 3); }},
        {"needs restart", [&] { setAccess(BrowserProgramAccessState::needsRestart, 4); },
         "chrome_refresh_skipped reason=access_gate access_state=needs_restart fda_effective=effective",
         [&] { setAccess(BrowserProgramAccessState::unlocked, 5); }},
        {"no snapshot", [&] { state().applyBrowserProgramAccessSnapshots({}); },
         "chrome_refresh_skipped reason=access_gate access_state=missing", [&] { setAccess(BrowserProgramAccessState::unlocked, 6); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        const auto last = state().lastChromeTabsRefreshAt();
        refresh(true);
        EXPECT_EQ(diagnostics.debugLines(c.line).size(), 1) << c.name;
        EXPECT_EQ(state().lastChromeTabsRefreshAt(), last) << c.name;
        c.undo();
    }
    EXPECT_EQ(published(), shown);
}

TEST_F(ChromeTabsFixture, ReadsThatMayNotRunEndInTheFailurePathAndKeepTheTabs)
{
    read();
    const auto shown = published();

    state().notePendingClosedChromeTabs({QStringLiteral("1:10")});
    FullDiskAccessSnapshot restart = effectiveFullDiskAccess();
    restart.effectiveState = FullDiskAccessEffectiveState::needsRestart;
    restart.generation = 6;
    state().updateFullDiskAccessSnapshot(restart);
    read();
    EXPECT_EQ(diagnostics.debugLines("chrome_refresh_skipped reason=fda_not_effective").size(), 1);
    EXPECT_EQ(published(), shown);
    EXPECT_TRUE(state().chromeTabValues().pendingClosedChromeTabIDs.isEmpty());
    EXPECT_TRUE(state().tabActionValues().chromeAutomationPermissionCache.isConfirmed) << "Full Disk Access alone";

    FullDiskAccessSnapshot effective = effectiveFullDiskAccess();
    effective.generation = 7;
    state().updateFullDiskAccessSnapshot(effective);
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Denied);
    read();
    EXPECT_EQ(diagnostics.debugLines("chrome_refresh_permission automation=denied fda_effective=effective read_allowed=0").size(), 1);
    EXPECT_EQ(published(), shown);
    EXPECT_FALSE(state().tabActionValues().chromeAutomationPermissionCache.isConfirmed);
}

TEST_F(ChromeTabsFixture, ChromeGoneClearsEverythingButStillListedKeepsIt)
{
    read();
    ASSERT_FALSE(published().isEmpty());
    state().refreshChromeTabs({}, true, false, false);
    EXPECT_EQ(diagnostics.debugLines("reason=window_inventory_unavailable preserve=0").size(), 1);
    EXPECT_FALSE(published().isEmpty()) << "the workspace still lists Chrome";

    ASSERT_TRUE(h.desktop->quit(chromePID, true));
    const qint64 generation = state().tabActionValues().chromeTabsRefreshGeneration;
    state().refreshChromeTabs({}, true, false, true);
    EXPECT_FALSE(published().isEmpty()) << "unobserved tabs are kept when asked";
    state().refreshChromeTabs({}, true, false, false);
    EXPECT_TRUE(published().isEmpty());
    EXPECT_TRUE(state().chromeTabValues().chromeWindowIDBySystemWindowID.isEmpty());
    EXPECT_TRUE(state().chromeTabValues().chromeWindowFrameByChromeWindowID.isEmpty());
    EXPECT_EQ(state().tabActionValues().chromeTabsRefreshGeneration, generation + 1);
}

TEST_F(ChromeTabsFixture, ChromeWithoutWindowsIsClearedOnlyWhenItReportsNone)
{
    read();
    RunningAppInfo windowless = chromeApp();
    windowless.windows.clear();

    // Chrome still has windows: the check clears nothing.
    state().refreshChromeTabs({windowless}, true, false, false);
    EXPECT_TRUE(state().chromeTabValues().isVerifyingEmptyChromeWindows);
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !state().chromeTabValues().isVerifyingEmptyChromeWindows;
    }, 10000));
    EXPECT_EQ(published().size(), 2);

    const platform::SimulatedApplication* chrome = h.desktop->installedApplication(chromeID);
    for (const auto& window : QList(chrome->browserWindows))
        for (const auto& tab : window.tabs)
            h.desktop->closeTab(chromePID, tab.id);
    state().refreshChromeTabs({windowless}, true, false, false);
    state().refreshChromeTabs({windowless}, true, false, false); // one check at a time
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !state().chromeTabValues().isVerifyingEmptyChromeWindows;
    }, 10000));
    EXPECT_TRUE(published().isEmpty());
    EXPECT_EQ(diagnostics.debugLines("chrome_tabs_cleared reason=no_chrome_windows").size(), 1);
}

TEST_F(ChromeTabsFixture, AnInsertedTabLandsAtItsPositionAsTheOnlyActiveOne)
{
    read();
    struct Case {
        const char* name;
        QString tabID;
        int index;
        QStringList order;
        int active;
    };
    const Case cases[] = {
        {"first for index 0", "30", 0, {"1:30", "1:10", "1:11"}, 1},
        {"first for a negative index", "31", -4, {"1:31", "1:10", "1:11"}, 1},
        {"in the middle", "32", 2, {"1:10", "1:32", "1:11"}, 2},
        {"last beyond the end", "33", 9, {"1:10", "1:11", "1:33"}, 3},
        {"an id already there is replaced", "10", 3, {"1:11", "1:10"}, 2},
    };
    const auto stored = published();
    for (const Case& c : cases) {
        state().setChromeTabsByChromeWindowID(stored);
        state().insertChromeTab({QStringLiteral("1"), c.tabID, c.index}, QStringLiteral("New"),
                                QStringLiteral("chrome://newtab/"), std::nullopt);
        const ChromeWindowTabsInfo window = published().value("1");
        EXPECT_EQ(tabIDs(window), c.order) << c.name;
        EXPECT_EQ(window.activeTabIndex, c.active) << c.name;
        int actives = 0;
        for (qsizetype i = 0; i < window.tabs.size(); ++i) {
            EXPECT_EQ(window.tabs[i].index, i + 1) << c.name;
            actives += window.tabs[i].isActive ? 1 : 0;
        }
        EXPECT_EQ(actives, 1) << c.name;
        EXPECT_TRUE(window.tabs[c.active - 1].isActive) << c.name;
        EXPECT_EQ(window.tabs[c.active - 1].title, QStringLiteral("New")) << c.name;
    }

    // A window the map does not hold gets a forced read (here held back: the running list of this
    // desktop shows Chrome without its windows) instead of an invented window.
    const auto forcedBefore = diagnostics.debugLines("chrome_refresh_skipped reason=window_inventory_empty").size();
    state().insertChromeTab({QStringLiteral("9"), QStringLiteral("90"), 1}, QStringLiteral("New"), QString(), std::nullopt);
    EXPECT_FALSE(published().contains("9"));
    EXPECT_EQ(diagnostics.debugLines("chrome_refresh_skipped reason=window_inventory_empty").size(), forcedBefore + 1);
}

TEST_F(ChromeTabsFixture, AudioStatesPublishOnlyWhatChanged)
{
    read();
    const quint64 revision = state().browserTabSnapshotRevision();
    state().applyChromeTabAudioStates({});
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision) << "nothing was audible";
    state().applyChromeTabAudioStates({{QStringLiteral("2:20"), ChromeTabAudioState::audible}});
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision + 1);
    EXPECT_EQ(published().value("2").tabs[0].audioState, ChromeTabAudioState::audible);
    state().applyChromeTabAudioStates({{QStringLiteral("2:20"), ChromeTabAudioState::audible}});
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision + 1);
}

TEST_F(ChromeTabsFixture, TheWindowOfASystemWindowIsFoundByTitleMappingNumberOrFrame)
{
    read();
    RunningAppInfo app = chromeApp();
    const WindowInfo firstWindow = app.windows.value(0).id == windowOf("1") ? app.windows.value(0) : app.windows.value(1);
    struct Case {
        const char* name;
        std::function<WindowInfo()> window;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"by the active tab's title", [&] {
             WindowInfo w = firstWindow;
             w.id = 999;
             w.title = QStringLiteral("Beta - Google Chrome");
             w.frame = QRectF();
             return w;
         }, QStringLiteral("1")},
        {"by the mapping", [&] {
             WindowInfo w = firstWindow;
             w.title = QStringLiteral("Something else");
             w.frame = QRectF();
             return w;
         }, QStringLiteral("1")},
        {"by the frame", [&] {
             WindowInfo w = firstWindow;
             w.id = 999;
             w.title = QStringLiteral("Something else");
             w.frame = QRectF(102, 97, 801, 603);
             return w;
         }, QStringLiteral("1")},
        {"nothing fits", [&] {
             WindowInfo w = firstWindow;
             w.id = 999;
             w.title = QStringLiteral("Something else");
             w.frame = QRectF(400, 400, 300, 300);
             return w;
         }, std::nullopt},
        {"not Chrome", [&] {
             WindowInfo w = firstWindow;
             w.bundleIdentifier = QStringLiteral("com.apple.Safari");
             return w;
         }, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = state().chromeTabs(c.window());
        EXPECT_EQ(found ? std::optional(found->chromeWindowID) : std::nullopt, c.expected) << c.name;
    }
    EXPECT_TRUE(diagnostics.debugLines("chrome_refresh_started").size() == 1) << "a lookup reads only when nothing is stored";
}

TEST_F(ChromeTabsFixture, ALookupWithNothingStoredReadsAtMostOnceInItsInterval)
{
    WindowInfo stranger = chromeApp().windows.value(0);
    stranger.id = 999;
    stranger.title = QStringLiteral("Unknown");
    stranger.frame = QRectF(1, 1, 2, 2);
    EXPECT_FALSE(state().chromeTabs(stranger).has_value());
    const auto first = state().chromeTabValues().lastChromeTabsLookupRefreshAt;
    ASSERT_TRUE(first.has_value());
    h.scheduler.advance(800ms);
    EXPECT_FALSE(state().chromeTabs(stranger).has_value());
    EXPECT_EQ(state().chromeTabValues().lastChromeTabsLookupRefreshAt, first) << "0.8 s is not more than 0.8 s";
    h.scheduler.advance(1ms);
    EXPECT_FALSE(state().chromeTabs(stranger).has_value());
    EXPECT_EQ(state().chromeTabValues().lastChromeTabsLookupRefreshAt, *first + Duration(801));

    // Once tabs are stored, a window nothing tells about asks for no read.
    read();
    h.scheduler.advance(2s);
    const auto last = state().chromeTabValues().lastChromeTabsLookupRefreshAt;
    EXPECT_FALSE(state().chromeTabs(stranger).has_value());
    EXPECT_EQ(state().chromeTabValues().lastChromeTabsLookupRefreshAt, last);
}

TEST_F(ChromeTabsFixture, NowPlayingIsReadAgainOnlyForChangesThePlayerShows)
{
    read();
    const auto stored = published();
    QHash<quint32, ChromeWindowTabsInfo> next;
    for (const ChromeWindowTabsInfo& window : stored)
        next.insert(window.systemWindowID, window);
    AppSettings settings = state().settings();
    settings.showPlayer = true;
    state().setSettings(settings);

    struct Case {
        const char* name;
        std::function<void(QHash<quint32, ChromeWindowTabsInfo>&)> change;
        bool expected;
    };
    const quint32 first = windowOf("1");
    const Case cases[] = {
        {"nothing", [](auto&) {}, false},
        {"a favicon", [&](auto& m) { m[first].tabs[0].faviconData = QByteArray("x"); }, false},
        {"an audio state", [&](auto& m) { m[first].tabs[0].audioState = ChromeTabAudioState::audible; }, false},
        {"a title", [&](auto& m) { m[first].tabs[0].title = QStringLiteral("Other"); }, true},
        {"the active tab", [&](auto& m) { m[first].tabs[0].isActive = !m[first].tabs[0].isActive; }, true},
        {"a tab fewer", [&](auto& m) { m[first].tabs.removeLast(); }, true},
        {"an empty list", [](auto& m) { m.clear(); }, false},
    };
    for (const Case& c : cases) {
        auto changed = next;
        c.change(changed);
        EXPECT_EQ(state().shouldRefreshNowPlayingFromChromeTabs(stored, changed), c.expected) << c.name;
    }
    auto retitled = next;
    retitled[first].tabs[0].title = QStringLiteral("Other");
    h.panel->shown = false;
    EXPECT_FALSE(state().shouldRefreshNowPlayingFromChromeTabs(stored, retitled)) << "panel hidden";
    h.panel->shown = true;
    settings.showPlayer = false;
    state().setSettings(settings);
    EXPECT_FALSE(state().shouldRefreshNowPlayingFromChromeTabs(stored, retitled)) << "player hidden";
}

TEST_F(ChromeTabsFixture, ARunningAppsRefreshCarriesTheMappingOfWindowsStillListed)
{
    read();
    const quint32 first = windowOf("1");
    // The new list holds Chrome with its first window only.
    RunningAppInfo chrome = chromeApp();
    chrome.windows.removeIf([&](const WindowInfo& w) { return w.id != first; });
    state().preserveChromeWindowMapping({chrome});
    EXPECT_EQ(state().chromeTabValues().chromeWindowIDBySystemWindowID, (QHash<quint32, QString>{{first, "1"}}));
    EXPECT_EQ(published().size(), 2) << "tab entries of unlisted windows stay";
}

TEST_F(ChromeTabsFixture, AWindowTheBrowserNoLongerReportsLeavesEveryMap)
{
    read();
    const quint32 second = windowOf("2");
    ASSERT_TRUE(h.desktop->closeTab(chromePID, QStringLiteral("20"))); // its last tab: the window goes
    read();
    EXPECT_EQ(QStringList(published().keys()), QStringList{"1"});
    EXPECT_FALSE(state().chromeTabValues().chromeWindowIDBySystemWindowID.contains(second));
    EXPECT_FALSE(state().chromeTabValues().chromeWindowFrameByChromeWindowID.contains(QStringLiteral("2")));
}

// With the browser window registry installed: a read records Chrome's window ids there, and the
// window inventory restores the mapping from it.
struct ChromeTabsWithRegistryFixture : ChromeTabsFixture {
    std::shared_ptr<BrowserWindowRegistry> registry;
    void SetUp() override
    {
        h.beforeCreate = [this](AppState::Environment& env) {
            env.chromeTabsService = std::make_shared<ChromeTabsService>(runner);
            registry = std::make_shared<BrowserWindowRegistry>(h.runtime.get());
            env.browserWindowRegistry = registry;
        };
        runner = std::make_shared<HeldListingRunner>(h.desktop->platform().scriptRunner);
        h.create();
        state().loadInitialRunningApps();
        state().updateFullDiskAccessSnapshot(effectiveFullDiskAccess());
        setAccess(BrowserProgramAccessState::unlocked, 1);
        h.panel->shown = true;
        // The window scan found Chrome's windows; the running list takes them from the registry.
        const RunningAppInfo chrome = chromeApp();
        BrowserWindowInventoryAppSnapshot scan{chrome.id, {chromePID}, {}};
        BrowserWindowProcessInventoryResult result;
        result.isVerified = true;
        result.windows = chrome.windows;
        for (const WindowInfo& window : chrome.windows)
            result.onScreenWindowIDs.insert(window.id);
        scan.resultsByPID.insert(chromePID, result);
        registry->apply(chrome.id, scan);
        state().refreshRunningApps(false, false);
    }
};

TEST_F(ChromeTabsWithRegistryFixture, AReadRecordsTheWindowIDsAndTheInventoryRestoresTheMapping)
{
    RunningAppInfo listed;
    for (const RunningAppInfo& app : state().runningApps())
        if (app.bundleIdentifier == chromeID)
            listed = app;
    ASSERT_EQ(listed.windows.size(), 2) << "the running list shows the registered windows";
    read();
    const QHash<quint32, QString> expected{{windowOf("1"), "1"}, {windowOf("2"), "2"}};
    EXPECT_EQ(registry->chromeWindowIDBySystemWindowID(listed.id, listed.windows), expected);

    // A running list without Chrome's windows drops the mapping; the inventory brings it back from
    // the registry for the windows it names, and only for Chrome.
    RunningAppInfo windowless = listed;
    windowless.windows.clear();
    state().preserveChromeWindowMapping({windowless});
    ASSERT_TRUE(state().chromeTabValues().chromeWindowIDBySystemWindowID.isEmpty());
    const WindowInfo first = *std::find_if(listed.windows.cbegin(), listed.windows.cend(),
                                           [&](const WindowInfo& w) { return w.id == windowOf("1"); });
    RunningAppInfo other = listed;
    other.bundleIdentifier = QStringLiteral("com.microsoft.edgemac");
    state().restoreChromeWindowMappingIfNeeded(other, {first});
    EXPECT_TRUE(state().chromeTabValues().chromeWindowIDBySystemWindowID.isEmpty());
    state().restoreChromeWindowMappingIfNeeded(listed, {first});
    EXPECT_EQ(state().chromeTabValues().chromeWindowIDBySystemWindowID, (QHash<quint32, QString>{{first.id, "1"}}));
}

TEST_F(ChromeTabsFixture, AFailedListingNeverWipesTheKnownTabs)
{
    h.desktop->setTabLoading(chromePID, QStringLiteral("20"), true);
    read();
    const auto shown = published();
    runner->failsListings = true;
    read();
    EXPECT_EQ(diagnostics.debugLines("chrome_snapshot_result status=script_failed").size(), 1);
    EXPECT_EQ(published(), shown);
    EXPECT_EQ(state().tabValues().chromeLoadingTabIDs, QSet<QString>{"2:20"}) << "nothing was stored";
}

TEST_F(ChromeTabsFixture, PlayerStatesAreReadForTheTabsThePlayersShow)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("chrome-tab:1:11");
    item.title = QStringLiteral("Song");
    item.duration = 200;
    item.isPlaying = true;
    item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "1", "11");
    state().updateNowPlaying({item}, false);
    const auto waitForSync = [&] {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return !state().chromeTabValues().isSyncingChromePlayerStates;
        }, 10000);
    };

    AppSettings settings = state().settings();
    settings.showPlayer = false;
    state().setSettings(settings);
    state().syncChromePlayerStates();
    EXPECT_FALSE(state().chromeTabValues().isSyncingChromePlayerStates) << "the player is hidden";

    settings.showPlayer = true;
    state().setSettings(settings);
    state().syncChromePlayerStates();
    ASSERT_TRUE(waitForSync());
    ASSERT_EQ(h.player->appliedChromePlayerStates.size(), 1);
    const auto states = h.player->appliedChromePlayerStates.first();
    ASSERT_TRUE(states.contains(QStringLiteral("Google Chrome:1:11"))) << QStringList(states.keys()).join(' ').toStdString();
    EXPECT_TRUE(states.value(QStringLiteral("Google Chrome:1:11")).isPlaying);

    // A player command while the sync runs makes its answer stale.
    state().syncChromePlayerStates();
    state().advanceNowPlayingCommandGeneration();
    ASSERT_TRUE(waitForSync());
    EXPECT_EQ(h.player->appliedChromePlayerStates.size(), 1);

    // Without Automation the browser is skipped.
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Denied);
    state().syncChromePlayerStates();
    ASSERT_TRUE(waitForSync());
    ASSERT_EQ(h.player->appliedChromePlayerStates.size(), 2);
    EXPECT_TRUE(h.player->appliedChromePlayerStates.last().isEmpty());
}

} // namespace app_state_chrome_tabs_tests

namespace app_state_tab_recency_tests {

using app_state_chrome_tabs_tests::ChromeTabsFixture;
using app_state_chrome_tabs_tests::chromeID;
using app_state_chrome_tabs_tests::chromePID;

ChromeTabInfo recencyChromeTab(const QString& window, const QString& tab, const QString& url, bool incognito, bool active)
{
    ChromeTabInfo info;
    info.id = window + QLatin1Char(':') + tab;
    info.chromeWindowID = window;
    info.chromeTabID = tab;
    info.title = QStringLiteral("Title ") + tab;
    info.url = url;
    info.isIncognito = incognito;
    info.isActive = active;
    return info;
}

GenericTabInfo recencyGenericTab(const QString& id, std::optional<QString> bundle, std::optional<QString> url, bool isPrivate,
                                 bool selected)
{
    GenericTabInfo tab;
    tab.id = id;
    tab.title = QStringLiteral("Title ") + id;
    tab.bundleIdentifier = std::move(bundle);
    tab.url = std::move(url);
    tab.isPrivate = isPrivate;
    tab.isSelected = selected;
    return tab;
}

struct TabRecencyFixture : ChromeTabsFixture {
    const QString safari = QStringLiteral("com.apple.Safari");

    void SetUp() override
    {
        ChromeTabsFixture::SetUp();
        read();
        ChromeWindowTabsInfo privateWindow;
        privateWindow.id = privateWindow.chromeWindowID = QStringLiteral("3");
        privateWindow.systemWindowID = 777;
        privateWindow.tabs = {recencyChromeTab("3", "30", "https://secret.example/", true, true)};
        auto chrome = published();
        chrome["1"].tabs.append(recencyChromeTab("1", "12", QString(), false, false));
        chrome.insert("3", privateWindow);
        state().setChromeTabsByChromeWindowID(chrome);

        GenericWindowTabsInfo listed;
        listed.id = 40;
        listed.tabs = {recencyGenericTab("g1", safari, "https://one.example/", false, false),
                       recencyGenericTab("g2", safari, "https://two.example/", true, true),
                       recencyGenericTab("g3", std::nullopt, "https://three.example/", false, false),
                       recencyGenericTab("g4", safari, QString(), false, false)};
        GenericWindowTabsInfo single;
        single.id = 41;
        single.singleTab = recencyGenericTab("g5", safari, "https://five.example/", false, false);
        GenericWindowTabsInfo hidden;
        hidden.id = 42;
        hidden.isPrivate = true;
        hidden.singleTab = recencyGenericTab("g6", safari, "https://six.example/", false, false);
        // Shares its id with a Chrome tab by accident.
        GenericWindowTabsInfo clash;
        clash.id = 43;
        clash.singleTab = recencyGenericTab("1:10", safari, "https://clash.example/", false, false);
        state().setGenericTabsByWindowID({{40, listed}, {41, single}, {42, hidden}, {43, clash}});
    }
};

TEST_F(TabRecencyFixture, ClosedTabTrackingLeavesPrivateAndAddresslessTabsOut)
{
    const QList<BrowserOpenTab> open = state().closedTabTrackingTabs();
    QStringList chromeURLs;
    QStringList otherURLs;
    qsizetype lastChrome = -1;
    qsizetype firstOther = open.size();
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (open[i].bundleIdentifier == chromeID) {
            chromeURLs << open[i].url;
            lastChrome = i;
        } else {
            otherURLs << open[i].url;
            firstOther = std::min(firstOther, i);
        }
    }
    chromeURLs.sort();
    otherURLs.sort();
    EXPECT_EQ(chromeURLs, (QStringList{"https://alpha.example/", "https://beta.example/", "https://gamma.example/"}))
        << "incognito and address-less Chrome tabs are left out";
    EXPECT_EQ(otherURLs, (QStringList{"https://clash.example/", "https://five.example/", "https://one.example/"}))
        << "private tabs, private windows, tabs without a browser or an address are left out";
    EXPECT_LT(lastChrome, firstOther) << "Chrome's tabs come first";
    EXPECT_EQ(h.history->lastOpenTabs, open) << "the tab activity hands them to the closed-tab store";
}

TEST_F(TabRecencyFixture, FocusedKeysComeFromTheActiveBrowsersFrontWindow)
{
    h.startState();
    h.desktop->activate(chromePID);
    h.desktop->raiseWindow(windowOf("2"));
    h.advance(0ms);
    ASSERT_EQ(state().activeBundleIdentifier(), chromeID);
    EXPECT_EQ(state().focusedTabRecentKeys(), QSet<QString>{"com.google.Chrome|https://gamma.example/"});

    // The front window is not in the map: every Chrome window's active tab.
    auto withoutFront = published();
    withoutFront.remove("2");
    state().setChromeTabsByChromeWindowID(withoutFront);
    EXPECT_EQ(state().focusedTabRecentKeys(),
              (QSet<QString>{"com.google.Chrome|https://beta.example/", "com.google.Chrome|private|https://secret.example/"}));

    startProcess(*h.desktop, safari, QStringLiteral("Safari"));
    qint32 safariPID = 0;
    for (const auto& app : h.desktop->platform().workspace->runningApplications())
        safariPID = app.bundleIdentifier == safari ? app.pid : safariPID;
    h.desktop->activate(safariPID);
    h.advance(0ms);
    ASSERT_EQ(state().activeBundleIdentifier(), safari);
    // Safari shows no window at the front: the focused tab of every Safari window.
    EXPECT_EQ(state().focusedTabRecentKeys(),
              (QSet<QString>{"com.apple.Safari|private|https://two.example/", "com.apple.Safari|https://five.example/",
                             "com.apple.Safari|https://clash.example/", "com.apple.Safari|private|https://six.example/"}));
}

TEST_F(TabRecencyFixture, TheKeyOfOneTabPrefersChromeAndNeedsABrowserAndAnAddress)
{
    struct Case {
        const char* id;
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"1:10", QStringLiteral("com.google.Chrome|https://alpha.example/")},
        {"3:30", QStringLiteral("com.google.Chrome|private|https://secret.example/")},
        {"1:12", std::nullopt},
        {"g1", QStringLiteral("com.apple.Safari|https://one.example/")},
        {"g2", QStringLiteral("com.apple.Safari|private|https://two.example/")},
        {"g3", std::nullopt},
        {"g4", std::nullopt},
        {"g6", QStringLiteral("com.apple.Safari|private|https://six.example/")},
        {"missing", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state().recentKey(QString::fromLatin1(c.id)), c.key) << c.id;
}

} // namespace app_state_tab_recency_tests
