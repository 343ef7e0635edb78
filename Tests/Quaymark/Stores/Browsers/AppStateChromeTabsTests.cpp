#include "ChromeTabsFixture.hpp"

using namespace appstatetest;
using namespace std::chrono_literals;

namespace app_state_chrome_tabs_tests {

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

TEST_F(ChromeTabsFixture, AReadWhoseAnswerCannotHaveChangedIsNotMadeAgainUntilSomethingItDependsOnChanges)
{
    runner->tellsGenerations = true;
    const auto skipped = [&] { return state().chromeTabValues().settledReadsSkipped; };
    // The first reads bring the players in line with the tabs; then one settles.
    for (int attempt = 0; attempt < 5 && skipped() == 0; ++attempt)
        read();
    ASSERT_GT(skipped(), 0) << "no read settled";
    const auto settledNow = [&](const char* name) {
        SCOPED_TRACE(name);
        const int listings = runner->listings;
        const int before = skipped();
        refresh(true);
        refresh(false);
        settleAnswers();
        EXPECT_EQ(runner->listings, listings) << "asked again with nothing changed";
        EXPECT_EQ(skipped(), before + 2);
    };
    settledNow("settled");
    const QHash<QString, ChromeWindowTabsInfo> kept = published();

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"a tab retitled in the browser",
         [&] { ASSERT_TRUE(h.desktop->updateTab(chromePID, QStringLiteral("20"), QStringLiteral("Delta"), QStringLiteral("https://gamma.example/"))); }},
        {"a new access check", [&] { setAccess(BrowserProgramAccessState::unlocked, 2); }},
        {"a tab closed in the browser", [&] { ASSERT_TRUE(h.desktop->closeTab(chromePID, QStringLiteral("10"))); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const int listings = runner->listings;
        read();
        EXPECT_EQ(runner->listings, listings + 1) << "the change was not read";
        read(); // the read after a change may still bring the players in line
        settledNow(change.name);
    }
    EXPECT_EQ(published().value(QStringLiteral("2")).tabs.value(0).title, QStringLiteral("Delta"));
    EXPECT_NE(published(), kept);

    // Icons asked for, and a tab closed from the panel until the browser drops it: always read.
    int listings = runner->listings;
    refresh(true, true);
    waitForRead();
    EXPECT_EQ(runner->listings, listings + 1);
    state().notePendingClosedChromeTabs({QStringLiteral("2:20")});
    listings = runner->listings;
    read();
    read();
    EXPECT_EQ(runner->listings, listings + 2);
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

TEST_F(ChromeTabsFixture, AReadWithoutAutomationEndsInTheFailurePathAndKeepsTheTabs)
{
    read();
    const auto shown = published();
    ASSERT_TRUE(state().tabActionValues().chromeAutomationPermissionCache.isConfirmed);

    // Automation withdrawn after Chrome's access was last checked: the read starts and finds it out.
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Denied);
    read();
    EXPECT_EQ(diagnostics.debugLines("chrome_refresh_permission automation=denied fda_effective=effective read_allowed=0").size(), 1);
    EXPECT_EQ(published(), shown);
    EXPECT_FALSE(state().tabActionValues().chromeAutomationPermissionCache.isConfirmed);
}

TEST_F(ChromeTabsFixture, AReadWithoutEffectiveFullDiskAccessEndsInTheFailurePathAndKeepsTheTabs)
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
        ASSERT_TRUE(h.settleAccessProbes()) << "the new running list has Chrome's access checked";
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
    // The player shows the tab paused; the page plays.
    NowPlayingInfo item;
    item.id = QStringLiteral("chrome-tab:1:11");
    item.title = QStringLiteral("Song");
    item.duration = 200;
    item.isPlaying = false;
    item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), "1", "11");
    const auto shownPlaying = [&] {
        for (const NowPlayingInfo& i : state().allNowPlayingItems())
            if (i.id == item.id)
                return i.isPlaying;
        return false;
    };
    const auto showPaused = [&] { state().updateNowPlaying({item}, false); };
    showPaused();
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
    EXPECT_TRUE(shownPlaying()) << "the read state is merged";

    // A player command while the sync runs makes its answer stale.
    showPaused();
    state().syncChromePlayerStates();
    state().advanceNowPlayingCommandGeneration();
    ASSERT_TRUE(waitForSync());
    EXPECT_FALSE(shownPlaying());

    // Without Automation the browser is skipped.
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Denied);
    state().syncChromePlayerStates();
    ASSERT_TRUE(waitForSync());
    EXPECT_FALSE(shownPlaying());
}

} // namespace app_state_chrome_tabs_tests
