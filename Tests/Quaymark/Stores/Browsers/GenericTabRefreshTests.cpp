#include "GenericTabInventoryFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Stores/AppState/AppStateTasks.hpp"

// The Accessibility tab refresh on a simulated browser: what it reads and publishes, its gates,
// its interval and forced rerun, the late results it drops and the reads it leaves out.

using namespace generictabs;
using namespace std::chrono_literals;

namespace {

using GenericTabRefresh = GenericTabInventoryFixture;

} // namespace

TEST_F(GenericTabRefresh, ReadsTheBrowsersTabsUnderTheirWindows)
{
    read();
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board"}));
    EXPECT_EQ(titles(otherWindow), QStringList{"News"});
    const QList<GenericTabInfo> tabs = state->genericTabsByWindowID().value(workWindow).allTabs();
    ASSERT_EQ(tabs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs[i].index, i) << "positions count from 0";
        EXPECT_EQ(tabs[i].ownerPID, browserPid);
        EXPECT_EQ(tabs[i].isSelected, i == 1);
    }
    EXPECT_EQ(state->genericTabs(browser().windows.first()), state->genericTabsByWindowID().value(browser().windows.first().id));
}

TEST_F(GenericTabRefresh, ATabOpenedOrClosedInTheBrowserShowsAfterTheNextRead)
{
    read();
    ASSERT_TRUE(h.desktop->addTab(workWindow, simulatedTab("t5", "Wiki", "https://wiki.example/")));
    ASSERT_TRUE(h.desktop->closeTab(browserPid, QStringLiteral("t1")));
    read();
    EXPECT_EQ(titles(workWindow), (QStringList{"Docs", "Board", "Wiki"}));
}

TEST_F(GenericTabRefresh, StandsDownWhileTheListMovesOrThePanelIsAway)
{
    struct Case {
        const char* name;
        bool force;
        bool panelShown = true;
        bool dragging = false;
        std::optional<Duration> sinceScroll;
        bool reads;
    };
    const Case cases[] = {
        {"shown, unforced", false, true, false, std::nullopt, true},
        {"hidden, unforced", false, false, false, std::nullopt, false},
        {"hidden, forced", true, false, false, std::nullopt, true},
        {"dragging, forced", true, true, true, std::nullopt, false},
        {"scrolled 1.0 s ago, forced", true, true, false, 1000ms, false},
        {"scrolled 1.2 s ago, unforced", false, true, false, 1200ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.panel->shown = c.panelShown;
        h.panel->dragging = c.dragging;
        if (c.sinceScroll) {
            state->notePanelScrollActivity();
            h.scheduler.advance(*c.sinceScroll);
        }
        state->refreshAccessibilityTabs(state->runningApps(), c.force, false);
        EXPECT_EQ(state->isRefreshingAccessibilityTabs(), c.reads);
        finishRead();
        // Nothing dropped is remembered for later.
        EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
        h.scheduler.advance(5s);
        h.deliver();
        EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
    }
}

TEST_F(GenericTabRefresh, UnforcedReadsKeepFourSecondsBetweenStarts)
{
    read(false);
    h.scheduler.advance(3900ms);
    state->refreshAccessibilityTabs(state->runningApps(), false, false);
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
    h.scheduler.advance(100ms);
    state->refreshAccessibilityTabs(state->runningApps(), false, false);
    EXPECT_TRUE(state->isRefreshingAccessibilityTabs());
    finishRead();
}

TEST_F(GenericTabRefresh, ForcedRequestsDuringAReadBecomeExactlyOneMoreRead)
{
    readUntilReturned();
    // The browser changes after the first read saw it; only a second read can show it.
    ASSERT_TRUE(h.desktop->addTab(otherWindow, simulatedTab("t5", "Wiki", "https://wiki.example/")));
    for (int i = 0; i < 3; ++i)
        state->refreshAccessibilityTabs(state->runningApps(), true, false);
    state->refreshAccessibilityTabs(state->runningApps(), false, false);

    QCoreApplication::processEvents(); // the first result: published, and the one more read starts
    EXPECT_EQ(titles(otherWindow), QStringList{"News"});
    EXPECT_TRUE(state->isRefreshingAccessibilityTabs()) << "one more read after the first";
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(titles(otherWindow), (QStringList{"News", "Wiki"}));
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs()) << "and no third";
    h.deliver();
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
}

TEST_F(GenericTabRefresh, AReadDroppedByATabActionPublishesNothingWhenItReturns)
{
    read();
    ASSERT_TRUE(h.desktop->addTab(workWindow, simulatedTab("t6", "Maps", "https://maps.example/")));
    readUntilReturned(); // its result, with the new tab, waits on the main thread
    state->invalidateAccessibilityTabRefresh();
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs()) << "a new read may start at once";
    h.deliver();
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board"})) << "the dropped result";
    read();
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board", "Maps"}));
}

TEST_F(GenericTabRefresh, WindowsWhoseAccessChangedDuringTheReadKeepTheirTabs)
{
    read();
    ASSERT_TRUE(h.desktop->addTab(workWindow, simulatedTab("t7", "Shop", "https://shop.example/")));
    ASSERT_TRUE(h.desktop->closeTab(browserPid, QStringLiteral("t4")));
    readUntilReturned();
    unlock(2); // the browser's access was checked anew while it was read
    h.deliver();
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board"})) << "not updated under the old access";
    EXPECT_EQ(state->genericTabInventoryValues().accessibilityTabMissCountByWindowID.value(otherWindow), 0)
        << "nor counted as missed";

    read();
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board", "Shop"})) << "the next read, under the new access";
}

TEST_F(GenericTabRefresh, WithoutTrustNothingIsReadAndClosedTabMarksAreDropped)
{
    read();
    const auto before = state->genericTabsByWindowID();
    state->notePendingClosedGenericTabs({QStringLiteral("x")});
    h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    state->refreshAccessibilityTabs(state->runningApps(), true, false);
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
    EXPECT_TRUE(state->genericTabInventoryValues().pendingClosedGenericTabIDs.isEmpty());
    EXPECT_EQ(state->genericTabsByWindowID(), before);
}

TEST_F(GenericTabRefresh, ABrowserWhoseAccessIsLockedIsNotRead)
{
    read();
    ASSERT_FALSE(titles(workWindow).isEmpty());
    unlock(2, BrowserProgramAccessState::locked);
    state->refreshAccessibilityTabs(state->runningApps(), true, false);
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs()) << "no target is left to read";
    EXPECT_EQ(state->genericTabsByWindowID().size(), 2) << "no target: the map is left as it is";
}

TEST_F(GenericTabRefresh, AWindowScanUnderWayHoldsTheReadBackUntilItEnds)
{
    state->refreshBrowserWindowInventory(false, std::nullopt);
    ASSERT_TRUE(state->browserWindowInventoryState().isRefreshing());
    state->refreshAccessibilityTabs(state->runningApps(), true, false);
    EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
    EXPECT_TRUE(state->browserWindowInventoryState().needsAccessibilityTabRefreshAfterCurrentRun());
    h.deliver(); // the scan ends and starts the read it held back
    finishRead();
    EXPECT_FALSE(state->browserWindowInventoryState().needsAccessibilityTabRefreshAfterCurrentRun());
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board"}));

    // And the other way round: a window scan asked for during the read follows it.
    readUntilReturned();
    state->refreshBrowserWindowInventory(false, std::nullopt);
    EXPECT_FALSE(state->browserWindowInventoryState().isRefreshing());
    EXPECT_TRUE(state->browserWindowInventoryState().needsRefreshAfterAccessibilityTabs());
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->browserWindowInventoryState().isRefreshing());
    h.deliver();
}

TEST_F(GenericTabRefresh, AReadWhoseInputsStayIsNotMadeAgainUntilOneChanges)
{
    platform::SimulatedBrowserTraits addresses;
    addresses.tabButtonsExposeURL = true; // no tab needs the session files
    h.desktop->browserBehavior().setTraits(browserPid, addresses);
    icons->tellsStamps = true;
    icons->setStamps({FileStamp{1, 7, 4096, 100, FileStamp::Kind::regularFile}, std::nullopt});
    const auto starts = [&] { return state->accessibilityTabsRefreshGeneration(); };
    const auto skipped = [&] { return state->genericTabInventoryValues().settledAccessibilityReadsSkipped; };
    // Each read comes due: unforced ones keep 4 s between starts.
    const auto readDue = [&](bool force) {
        h.scheduler.advance(4s);
        read(force);
    };
    readDue(true);
    ASSERT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board"}));
    const auto settledNow = [&](const char* name) {
        SCOPED_TRACE(name);
        const quint64 before = starts();
        const int skippedBefore = skipped();
        const int lookups = icons->lookups;
        readDue(true);
        readDue(false);
        EXPECT_EQ(starts(), before) << "read again with nothing changed";
        EXPECT_EQ(skipped(), skippedBefore + 2);
        EXPECT_EQ(icons->lookups, lookups);
        EXPECT_FALSE(state->isRefreshingAccessibilityTabs());
    };
    settledNow("settled");

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"a tab opened in the browser", [&] { ASSERT_TRUE(h.desktop->addTab(workWindow, simulatedTab("t5", "Wiki", "https://wiki.example/"))); }},
        {"a tab retitled", [&] { ASSERT_TRUE(h.desktop->updateTab(browserPid, "t4", "Headlines", "https://news.example/")); }},
        {"an icon database rewritten", [&] { icons->setStamps({FileStamp{1, 7, 8192, 200, FileStamp::Kind::regularFile}, std::nullopt}); }},
        {"a profile folder made", [&] { icons->setStamps({FileStamp{1, 7, 8192, 200, FileStamp::Kind::regularFile}, FileStamp{1, 9, 0, 300, FileStamp::Kind::folder}}); }},
        {"a new access check", [&] { unlock(2); }},
        {"the published tabs changed elsewhere", [&] { state->pruneGenericTabs({workWindow}); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const quint64 before = starts();
        readDue(false);
        EXPECT_EQ(starts(), before + 1) << "the change was not read at the next due read";
        settledNow(change.name);
    }
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board", "Wiki"}));
    EXPECT_EQ(titles(otherWindow), QStringList{"Headlines"});

    // What the stamps do not cover is read every time: an icon lookup that cannot tell, tabs
    // whose addresses are looked for in the session files, a tab closed from the panel.
    struct Unsettled {
        const char* name;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const std::vector<Unsettled> unsettled{
        {"a lookup that cannot tell", [&] { icons->tellsStamps = false; }, [&] { icons->tellsStamps = true; }},
        {"tab buttons without addresses", [&] { h.desktop->browserBehavior().setTraits(browserPid, {}); },
         [&] { h.desktop->browserBehavior().setTraits(browserPid, addresses); }},
        {"a tab closed from the panel", [&] { state->notePendingClosedGenericTabs({QStringLiteral("x")}); }, [] {}},
    };
    for (const Unsettled& c : unsettled) {
        SCOPED_TRACE(c.name);
        c.apply();
        const quint64 before = starts();
        const int sessionReads = sessions->reads;
        readDue(true);
        readDue(false);
        EXPECT_EQ(starts(), before + 2);
        EXPECT_EQ(sessions->reads > sessionReads, std::string(c.name) == "tab buttons without addresses");
        c.undo();
    }
}
