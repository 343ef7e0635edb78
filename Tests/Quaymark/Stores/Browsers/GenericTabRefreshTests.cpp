#include "GenericTabInventoryFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Stores/AppState/AppStateTasks.hpp"

// The Accessibility tab refresh on a simulated browser: what it reads and publishes, its gates,
// its interval and forced rerun, and the late results it drops.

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
