#include "ChromeTabActionsFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Accessibility/ScriptRequest.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Stores/AppFeatureName.hpp"
#include "Stores/Browsers/Favicons/PendingBrowserFaviconRefresh.hpp"

#include <QSemaphore>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace chrome_tab_actions_tests {

namespace {

struct BrowserActionCase {
    const char* name;
    std::function<void(ChromeTabActionsFixture&)> act;
    // Holds once the browser did what the action asked.
    std::function<bool(ChromeTabActionsFixture&)> browserDone;
    QString window; // the Chrome window whose cached list must follow the browser's
};

} // namespace

struct ChromeActionInBrowser : ChromeTabActionsFixture, ::testing::WithParamInterface<BrowserActionCase> {};

const BrowserActionCase browserActionCases[] = {
    {"select",
     [](auto& f) { f.state().select(f.cachedTab("1:10")); },
     [](auto& f) { return f.browserWindow("1")->activeTabIndex == 1; }, "1"},
    {"close",
     [](auto& f) { f.state().close(f.cachedTab("1:10")); },
     [](auto& f) { return f.browserTabIDs("1") == QStringList{"11"}; }, "1"},
    {"reload",
     [](auto& f) { f.state().reload(f.cachedTab("2:20")); },
     [](auto& f) { return f.browserWindow("2")->tabs.first().isLoading; }, "2"},
    {"newTabAfter",
     [](auto& f) { f.state().newChromeTab(f.cachedTab("1:10")); },
     [](auto& f) {
         const auto* w = f.browserWindow("1");
         return w->tabs.size() == 3 && w->tabs[1].url == QStringLiteral("chrome://newtab/");
     },
     "1"},
    {"newTabInWindow",
     [](auto& f) { f.state().newChromeTab(f.published().value("2")); },
     [](auto& f) {
         const auto* w = f.browserWindow("2");
         return w->tabs.size() == 2 && w->tabs.last().url == QStringLiteral("chrome://newtab/");
     },
     "2"},
    {"duplicate",
     [](auto& f) { f.state().duplicate(f.cachedTab("1:10")); },
     [](auto& f) {
         const auto* w = f.browserWindow("1");
         return w->tabs.size() == 3 && w->tabs[1].url == QStringLiteral("https://alpha.example/");
     },
     "1"},
    {"openInIncognito",
     [](auto& f) { f.state().openInIncognito(f.cachedTab("2:20")); },
     [](auto& f) {
         for (const auto& w : f.h.desktop->installedApplication(chromeID)->browserWindows)
             if (w.mode == QStringLiteral("incognito"))
                 return w.tabs.size() == 1 && w.tabs.first().url == QStringLiteral("https://gamma.example/");
         return false;
     },
     ""},
};

TEST_P(ChromeActionInBrowser, TheBrowserDoesItAndTheCachedListFollows)
{
    const BrowserActionCase& c = GetParam();
    c.act(*this);
    ASSERT_TRUE(waitFor([&] { return c.browserDone(*this); })) << "the browser did it";
    ASSERT_NO_FATAL_FAILURE(waitForActionRead());
    if (!c.window.isEmpty()) {
        EXPECT_TRUE(waitFor([&] { return cacheMatchesBrowser(c.window); })) << "the list followed";
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(log.lines("Chrome action failed").isEmpty());
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    EXPECT_FALSE(flow->pendingRequest().has_value()) << "the confirmed cache took the fast path";
}

INSTANTIATE_TEST_SUITE_P(ChromeTabActions, ChromeActionInBrowser, ::testing::ValuesIn(browserActionCases),
                         [](const auto& info) { return std::string(info.param.name); });


struct FailingScriptCase {
    const char* name;
    QString operation; // the script that fails
    std::function<void(ChromeTabActionsFixture&)> act;
    QString featureName;
};

struct FailingChromeScript : ChromeTabActionsFixture, ::testing::WithParamInterface<FailingScriptCase> {};

const FailingScriptCase failingScriptCases[] = {
    {"close", platform::ScriptOperation::chromiumCloseTabInWindow,
     [](auto& f) { f.state().close(f.cachedTab("1:10")); }, "Close Browser Tab"},
    {"reload", platform::ScriptOperation::chromiumReloadTab,
     [](auto& f) { f.state().reload(f.cachedTab("2:20")); }, "Refresh Browser Tab"},
    {"duplicate", platform::ScriptOperation::chromiumDuplicateTabAfter,
     [](auto& f) { f.state().duplicate(f.cachedTab("1:10")); }, "Duplicate Browser Tab"},
    {"select", platform::ScriptOperation::chromiumActivateTabStable,
     [](auto& f) { f.state().select(f.cachedTab("1:10")); }, "Switch Browser Tab"},
};

TEST_P(FailingChromeScript, IsLoggedChecksThePermissionsAndRestoresTheRealList)
{
    const FailingScriptCase& c = GetParam();
    runner->fail(c.operation);
    const auto before = published();
    c.act(*this);
    const QString line = QStringLiteral("Chrome action failed feature=") + c.featureName + QStringLiteral(" context=browserAction");
    ASSERT_TRUE(waitFor([&] { return !log.lines(line).isEmpty(); })) << qPrintable(line);
    EXPECT_TRUE(values().isChromeAutomationFailureProbeInProgress);
    ASSERT_TRUE(flow->pendingRequest().has_value()) << "the failure check";
    EXPECT_EQ(flow->pendingRequest()->resumePolicy, PermissionResumePolicy::manualRetry);
    EXPECT_EQ(flow->pendingRequest()->permissions, AppState::chromeBrowserPermissions(false));
    EXPECT_TRUE(state().chromeTabValues().pendingClosedChromeTabIDs.isEmpty());

    // A Chrome action while the check runs beeps and does nothing; a selection does not even take
    // the shortcut target.
    state().reload(cachedTab("1:11"));
    EXPECT_EQ(beeps, 1);
    const quint64 shortcutGeneration = state().browserTabShortcutSelectionState().generation;
    state().select(cachedTab("1:11"));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(state().browserTabShortcutSelectionState().generation, shortcutGeneration);

    // Every permission is in force: the failure had another cause, which a beep tells.
    settle();
    ASSERT_NO_FATAL_FAILURE(waitForActionRead());
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    EXPECT_TRUE(values().chromeAutomationPermissionCache.isConfirmed);
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(openedPagesFor.isEmpty());
    for (const QString& window : {QStringLiteral("1"), QStringLiteral("2")})
        EXPECT_TRUE(waitFor([&] { return cacheMatchesBrowser(window); })) << qPrintable(window);
    EXPECT_EQ(tabIDs(published().value("1")), tabIDs(before.value("1"))) << "a closed row comes back";
}

INSTANTIATE_TEST_SUITE_P(ChromeTabActions, FailingChromeScript, ::testing::ValuesIn(failingScriptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChromeTabActionsFixture, ClosingRemovesTheRowBeforeTheScriptAnswers)
{
    const ChromeTabInfo tab = cachedTab("1:10");
    state().close(tab);
    // The cache was confirmed: the gate ran at once, the row is gone and the id is pending.
    EXPECT_EQ(tabIDs(published().value("1")), QStringList{"1:11"});
    EXPECT_TRUE(state().chromeTabValues().pendingClosedChromeTabIDs.contains(tab.id));
    ASSERT_TRUE(waitFor([&] { return browserTabIDs("1") == QStringList{"11"}; }));
    ASSERT_NO_FATAL_FAILURE(waitForActionRead());
    EXPECT_EQ(tabIDs(published().value("1")), QStringList{"1:11"});
}

// The closed-tab store fed by the state, as start-up wires it; it knows Chrome's tabs from the
// fixture's first read.
struct ChromeTabCloseHistory : ChromeTabActionsFixture {
    ChromeTabCloseHistory()
    {
        h.history->closedTabsSink = [this](const QList<BrowserOpenTab>& tabs, const QSet<QString>& complete, const QDateTime& at) {
            closedTabs.noteOpenTabs(tabs, complete, at);
        };
    }
    QStringList closedURLs() const
    {
        QStringList urls;
        for (const BrowserClosedTabStore::Entry& entry : closedTabs.entries())
            urls.append(entry.url);
        return urls;
    }
    BrowserClosedTabStore closedTabs{BrowserClosedTabStore::Dependencies{&h.scheduler, nullptr, nullptr, nullptr, {}}};
};

// The close takes the row out at once and the browser's answer leaves the list as that edit did:
// every later read finds the map unchanged, and still the tab must be listed as closed.
TEST_F(ChromeTabCloseHistory, AClosedTabIsListedOnceAReadConfirmsTheListTheCloseLeft)
{
    ASSERT_TRUE(closedTabs.comparesBrowser(chromeID)) << "the first read was complete";
    ASSERT_TRUE(closedURLs().isEmpty());
    state().close(cachedTab("1:10"));
    ASSERT_TRUE(waitFor([&] { return browserTabIDs("1") == QStringList{"11"}; }));
    ASSERT_NO_FATAL_FAILURE(waitForActionAnswer());
    const auto before = published();
    for (int read = 0; read < 2; ++read) {
        ASSERT_NO_FATAL_FAILURE(readChrome());
        EXPECT_EQ(published(), before) << "the read found the list the close left";
        EXPECT_EQ(closedURLs().join(' ').toStdString(), "https://alpha.example/") << "read " << read;
    }
    EXPECT_EQ(browserTabIDs("1"), QStringList{"11"});
}

TEST_F(ChromeTabActionsFixture, ATabThatLeftTheListBeforeThePermissionCheckIsNotClosed)
{
    state().noteChromeTabScanResult(false); // the next action asks the permission flow
    const ChromeTabInfo tab = cachedTab("1:10");
    state().close(tab);
    ASSERT_TRUE(flow->pendingRequest().has_value());
    auto without = published();
    without["1"].tabs.removeFirst();
    state().setChromeTabsByChromeWindowID(without);
    EXPECT_FALSE(state().isCurrentChromeTab(tab));
    settle();
    h.deliver();
    EXPECT_EQ(browserTabIDs("1"), (QStringList{"10", "11"})) << "no script ran";
    EXPECT_FALSE(state().chromeTabValues().pendingClosedChromeTabIDs.contains(tab.id));
}

TEST_F(ChromeTabActionsFixture, AnIncognitoTabIsNotOpenedInIncognitoAgain)
{
    ChromeTabInfo tab = cachedTab("2:20");
    tab.isIncognito = true;
    const int refreshes = state().chromeTabValues().refreshRequests;
    const qint64 generation = values().chromeTabsRefreshGeneration;
    state().openInIncognito(tab);
    EXPECT_EQ(values().chromeTabsRefreshGeneration, generation) << "no runner started";
    // A script would run off the main thread: its work and its answer are waited for.
    SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5000));
    h.deliver();
    EXPECT_EQ(h.desktop->installedApplication(chromeID)->browserWindows.size(), 2);
    EXPECT_EQ(state().chromeTabValues().refreshRequests, refreshes);
    EXPECT_FALSE(flow->pendingRequest().has_value());
}

TEST_F(ChromeTabActionsFixture, ASwitchWaitingForThePermissionCheckHoldsTheNextOneAndRunsOnce)
{
    state().noteChromeTabScanResult(false);
    const ChromeTabInfo first = cachedTab("1:10");
    state().select(first);
    const quint64 generation = state().browserTabShortcutSelectionState().generation;
    ASSERT_TRUE(values().browserTabShortcutChromePermissionProbe.has_value());
    EXPECT_EQ(values().browserTabShortcutChromePermissionProbe->generation, generation);
    EXPECT_TRUE(cachedTab("1:10").isActive) << "the row shows it active at once";
    EXPECT_EQ(published().value("1").activeTabIndex, 1);

    state().select(cachedTab("2:20"));
    EXPECT_EQ(beeps, 1) << "a second switch during the wait";
    EXPECT_EQ(state().browserTabShortcutSelectionState().generation, generation);

    settle();
    EXPECT_FALSE(values().browserTabShortcutChromePermissionProbe.has_value());
    ASSERT_TRUE(waitFor([&] { return browserWindow("1")->activeTabIndex == 1; }));
    ASSERT_NO_FATAL_FAILURE(waitForActionRead());
    EXPECT_TRUE(values().chromeAutomationPermissionCache.isConfirmed);
    EXPECT_EQ(beeps, 1);
}

TEST_F(ChromeTabActionsFixture, ADeniedSwitchEndsItsWaitAndGuides)
{
    state().noteChromeTabScanResult(false);
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Denied);
    state().select(cachedTab("1:10"));
    ASSERT_TRUE(values().browserTabShortcutChromePermissionProbe.has_value());
    settle();
    EXPECT_FALSE(values().browserTabShortcutChromePermissionProbe.has_value());
    EXPECT_EQ(openedPagesFor, QStringList{AppFeatureName::switchBrowserTab()});
    EXPECT_EQ(browserWindow("1")->activeTabIndex, 2) << "no switch";

    // Granted later, the next switch goes through.
    h.desktop->setAutomationPermission(chromeID, platform::PermissionStatus::Allowed);
    state().select(cachedTab("1:10"));
    settle();
    EXPECT_TRUE(waitFor([&] { return browserWindow("1")->activeTabIndex == 1; }));
}

TEST_F(ChromeTabActionsFixture, ASupersededGenerationRunsNoScriptRefreshesNothingAndReportsNothing)
{
    const quint64 stale = state().selectBrowserTabShortcutTarget(
        BrowserTabShortcutTarget::chrome(cachedTab("1:10"), BrowserTabShortcutProcessIdentity{chromePID, chromeID, {}}));
    state().clearBrowserTabShortcutTargetNow(); // a newer interaction
    std::atomic<int> calls{0};
    const int refreshes = state().chromeTabValues().refreshRequests;
    state().runChromeTabAction(QStringLiteral("Switch Browser Tab"), true, stale, [&](const ChromeTabsService&) {
        ++calls;
        return false;
    });
    state().browserTabInteractionExecutor()->waitUntilIdle();
    h.deliver();
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(state().chromeTabValues().refreshRequests, refreshes);
    EXPECT_TRUE(log.lines("Chrome action failed").isEmpty());

    // The current generation runs, once.
    const quint64 current = state().browserTabShortcutSelectionState().generation;
    state().runChromeTabAction(QStringLiteral("Switch Browser Tab"), false, current, [&](const ChromeTabsService&) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(waitFor([&] { return state().chromeTabValues().refreshRequests > refreshes; }));
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(ChromeTabActionsFixture, ACloseAnswerThatArrivesAfterANewerCloseStartedIsIgnoredFailureIncluded)
{
    QSemaphore release;
    state().runChromeTabClose(QStringLiteral("Close Browser Tab"), [&](const ChromeTabsService&) {
        release.acquire();
        return ChromeTabCloseResult{}; // did not run
    });
    bool secondDone = false;
    state().runChromeTabClose(QStringLiteral("Close Browser Tab"), [&](const ChromeTabsService&) {
        secondDone = true;
        return ChromeTabCloseResult{true, std::nullopt};
    });
    ASSERT_TRUE(waitFor([&] { return secondDone; }));
    release.release();
    ASSERT_TRUE(waitFor([&] { return release.available() == 0; }));
    for (int round = 0; round < 20; ++round)
        h.deliver();
    SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5000));
    h.deliver();
    EXPECT_TRUE(log.lines("Chrome action failed").isEmpty());
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
}

TEST_F(ChromeTabActionsFixture, CacheEditsKeepIconsAndPublishOnlyWhatChanged)
{
    auto withIcons = published();
    withIcons["1"].tabs[0].faviconData = QByteArray("icon-alpha");
    withIcons["1"].tabs[1].faviconData = QByteArray("icon-beta");
    state().setChromeTabsByChromeWindowID(withIcons);

    // A tab already gone: nothing is published.
    ChromeTabInfo gone = cachedTab("1:10");
    gone.id = QStringLiteral("1:99");
    {
        SignalCounter published(h.state.get(), &AppState::browserTabSnapshotRevisionChanged);
        state().removeChromeTabFromCache(gone);
        EXPECT_EQ(published.count(), 0);
    }

    // A script's window: icons by tab id, else by address; the rest as the script says.
    ChromeTabOperationResult result;
    result.chromeWindowID = QStringLiteral("1");
    result.activeTabIndex = 3;
    ChromeTabInfo kept = cachedTab("1:11");
    kept.faviconData.reset();
    kept.index = 1;
    ChromeTabInfo sameAddress = cachedTab("1:10");
    sameAddress.id = QStringLiteral("1:12");
    sameAddress.chromeTabID = QStringLiteral("12");
    sameAddress.faviconData.reset();
    sameAddress.index = 2;
    ChromeTabInfo fresh = sameAddress;
    fresh.id = QStringLiteral("1:13");
    fresh.chromeTabID = QStringLiteral("13");
    fresh.url = QStringLiteral("https://new.example/");
    fresh.index = 3;
    fresh.isActive = true;
    result.tabs = {kept, sameAddress, fresh};
    state().updateChromeTabs(result);
    const ChromeWindowTabsInfo window = published().value("1");
    EXPECT_EQ(tabIDs(window), (QStringList{"1:11", "1:12", "1:13"}));
    EXPECT_EQ(window.tabs[0].faviconData, QByteArray("icon-beta"));
    EXPECT_EQ(window.tabs[1].faviconData, QByteArray("icon-alpha"));
    EXPECT_FALSE(window.tabs[2].faviconData.has_value());
    EXPECT_EQ(window.activeTabIndex, 3);
    EXPECT_EQ(window.systemWindowID, withIcons.value("1").systemWindowID);
    EXPECT_EQ(state().chromeTabValues().chromeWindowIDBySystemWindowID.value(window.systemWindowID), QStringLiteral("1"));

    // A window not cached: Chrome is read again instead.
    const int refreshes = state().chromeTabValues().refreshRequests;
    result.chromeWindowID = QStringLiteral("77");
    state().updateChromeTabs(result);
    EXPECT_EQ(state().chromeTabValues().refreshRequests, refreshes + 1);
    EXPECT_FALSE(published().contains(QStringLiteral("77")));
}

TEST_F(ChromeTabActionsFixture, WhileATabMoveRunsTheActionsDoNothingAndASelectionBeeps)
{
    struct Case {
        const char* name;
        std::function<void(ChromeTabActionsFixture&, const ChromeTabInfo&)> act;
        int beeps;
    };
    const Case cases[] = {
        {"select", [](auto& f, const auto& t) { f.state().select(t); }, 1},
        {"close", [](auto& f, const auto& t) { f.state().close(t); }, 0},
        {"reload", [](auto& f, const auto& t) { f.state().reload(t); }, 0},
        {"duplicate", [](auto& f, const auto& t) { f.state().duplicate(t); }, 0},
        {"openInIncognito", [](auto& f, const auto& t) { f.state().openInIncognito(t); }, 0},
        {"newTabAfter", [](auto& f, const auto& t) { f.state().newChromeTab(t); }, 0},
        {"newTabInWindow", [](auto& f, const auto&) { f.state().newChromeTab(f.published().value("2")); }, 0},
    };
    const ChromeTabInfo moving = cachedTab("1:11");
    ASSERT_TRUE(state().beginChromeTabMove(moving, published().value("2"), 1));
    ASSERT_TRUE(state().isBrowserTabMoveInProgress());
    const ChromeTabInfo tab = cachedTab("1:10");
    const auto browserBefore = h.desktop->installedApplication(chromeID)->browserWindows;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        const qint64 generation = values().chromeTabsRefreshGeneration;
        c.act(*this, tab);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(values().chromeTabsRefreshGeneration, generation) << "no runner started";
        EXPECT_FALSE(flow->pendingRequest().has_value());
        EXPECT_FALSE(state().browserTabShortcutSelectionState().selection.has_value());
    }
    SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(5000));
    h.deliver();
    const auto browserAfter = h.desktop->installedApplication(chromeID)->browserWindows;
    ASSERT_EQ(browserAfter.size(), browserBefore.size());
    for (qsizetype i = 0; i < browserAfter.size(); ++i) {
        EXPECT_EQ(browserAfter[i].activeTabIndex, browserBefore[i].activeTabIndex);
        EXPECT_EQ(browserAfter[i].tabs.size(), browserBefore[i].tabs.size());
    }
}

TEST_F(ChromeTabActionsFixture, ReloadingAsksForTheTabsIconAgain)
{
    const ChromeTabInfo tab = cachedTab("2:20");
    const std::optional<BrowserTabFaviconKey> key = BrowserTabFaviconKey::forTab(tab);
    ASSERT_TRUE(key.has_value());
    // The read that listed the tab may have queued it already: the reload queues it afresh.
    h.advance(std::chrono::seconds(5));
    const auto& queue = state().pendingBrowserFaviconRefreshes();
    const std::optional<QDateTime> before =
        queue.contains(*key) ? std::optional(queue.value(*key).expiresAt) : std::nullopt;
    state().reload(tab);
    ASSERT_TRUE(state().pendingBrowserFaviconRefreshes().contains(*key));
    if (before) {
        EXPECT_GT(state().pendingBrowserFaviconRefreshes().value(*key).expiresAt, *before);
    }
}

// Close on a shortcut selection of several tabs closes them in the browser, under the generation
// of the step that ends the selection: here every tab of a window, so the keys are given back.
TEST_F(ChromeTabActionsFixture, CloseOnASelectionOfTabsClosesThemInTheBrowserAndEndsTheTarget)
{
    const QList<ChromeTabInfo> selected{cachedTab("1:10"), cachedTab("1:11")};
    state().updateBrowserTabShortcutSelection(selected, selected.last());
    ASSERT_TRUE(state().hasBrowserTabShortcutSelection());
    const quint64 generation = state().browserTabShortcutSelectionState().generation;

    state().performPanelBrowserTabShortcut(BrowserTabShortcutAction::close);

    EXPECT_EQ(state().browserTabShortcutSelectionState().generation, generation + 1);
    EXPECT_FALSE(state().hasBrowserTabShortcutSelection());
    EXPECT_FALSE(state().browserTabShortcutBatchSelection().has_value());
    EXPECT_TRUE(tabIDs(published().value("1")).isEmpty()) << "the rows go at once";
    ASSERT_TRUE(waitFor([&] { return browserTabIDs("1").isEmpty(); })) << "the browser keeps the selected tabs";
    ASSERT_NO_FATAL_FAILURE(waitForActionRead());
    EXPECT_TRUE(tabIDs(published().value("1")).isEmpty());
    EXPECT_EQ(tabIDs(published().value("2")), QStringList{"2:20"}) << "the other window is left alone";
    EXPECT_EQ(beeps, 0);
}

} // namespace chrome_tab_actions_tests
