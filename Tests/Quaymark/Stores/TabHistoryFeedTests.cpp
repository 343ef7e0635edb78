#include "AppStateTestSupport.hpp"

#include <gtest/gtest.h>

// What the central state tells the tab history stores when a generic tab read is merged: the
// stores in their fixed order, and which browsers the merged map holds from a read of all their
// windows (only those may show closed tabs).

using namespace appstatetest;

namespace {

constexpr qint32 feedPid = 610;
const QString feedBundle = QStringLiteral("com.apple.Safari");

GenericTabInfo feedTab(quint32 window, int index, const QString& url)
{
    GenericTabInfo tab;
    tab.id = GenericTabInfo::makeID(feedPid, window, index, url);
    tab.ownerPID = feedPid;
    tab.windowID = window;
    tab.index = index;
    tab.title = url;
    tab.url = url;
    tab.bundleIdentifier = feedBundle;
    return tab;
}

GenericWindowTabsInfo feedWindow(quint32 id, const QStringList& urls)
{
    GenericWindowTabsInfo window;
    window.id = id;
    window.ownerPID = feedPid;
    for (int i = 0; i < urls.size(); ++i)
        window.tabs.append(feedTab(id, i, urls[i]));
    return window;
}

AccessibilityTabsSnapshot feedRead(QSet<quint32> visited, QList<GenericWindowTabsInfo> windows)
{
    AccessibilityTabsSnapshot snapshot;
    snapshot.isAccessibilityTrusted = true;
    snapshot.observedWindowIDs = std::move(visited);
    for (GenericWindowTabsInfo& window : windows)
        snapshot.tabsByWindowID.insert(window.id, std::move(window));
    return snapshot;
}

// A read in which the browser of these windows let its calls run out of time.
AccessibilityTabsSnapshot unansweredRead(QSet<quint32> windows)
{
    AccessibilityTabsSnapshot snapshot;
    snapshot.isAccessibilityTrusted = true;
    snapshot.unansweredWindowIDs = std::move(windows);
    return snapshot;
}

// A read that found these windows with a tree but no tab in it (a dialog hides the tab strip).
AccessibilityTabsSnapshot tablessRead(QSet<quint32> windows, QList<GenericWindowTabsInfo> others = {})
{
    AccessibilityTabsSnapshot snapshot = feedRead(windows, std::move(others));
    for (const GenericWindowTabsInfo& window : std::as_const(snapshot.tabsByWindowID))
        snapshot.observedWindowIDs.insert(window.id);
    snapshot.tablessWindowIDs = std::move(windows);
    return snapshot;
}

struct FeedCase {
    const char* name;
    QList<AccessibilityTabsSnapshot> reads; // after the first read of windows 1 (a, b) and 2 (c)
    QSet<quint32> current;                  // the windows the panel lists
    bool preserve;
    bool complete;
};

} // namespace

TEST(TabHistoryFeed, OnlyAReadOfEveryWindowOfABrowserMarksItComplete)
{
    const FeedCase cases[] = {
        {"both windows read, a tab gone", {feedRead({1, 2}, {feedWindow(1, {"a"}), feedWindow(2, {"c"})})}, {1, 2}, false, true},
        {"a window closed", {feedRead({1}, {feedWindow(1, {"a", "b"})})}, {1}, false, true},
        {"a window read empty once, kept", {feedRead({1, 2}, {feedWindow(1, {"a"})})}, {1, 2}, false, false},
        {"a window dropped after two empty reads",
         {feedRead({1, 2}, {feedWindow(1, {"a", "b"})}), feedRead({1, 2}, {feedWindow(1, {"a"})})}, {1, 2}, false, false},
        {"one window of a partial scan", {feedRead({1}, {feedWindow(1, {"a"})})}, {1, 2}, true, false},
        {"the browser stopped answering", {unansweredRead({1, 2})}, {1, 2}, false, false},
        {"the browser stopped answering, read three times", {unansweredRead({1, 2}), unansweredRead({1, 2}), unansweredRead({1, 2})},
         {1, 2}, false, false},
        {"one window unanswered", {feedRead({2}, {feedWindow(2, {"c"})}), unansweredRead({1})}, {1, 2}, false, false},
        {"both windows shown without tabs, read three times", {tablessRead({1, 2}), tablessRead({1, 2}), tablessRead({1, 2})},
         {1, 2}, false, false},
        {"one window shown without tabs, the other read", {tablessRead({1}, {feedWindow(2, {"c"})}), tablessRead({1})},
         {1, 2}, false, false},
    };
    for (const FeedCase& c : cases) {
        Harness h;
        AppState& state = h.create();
        state.updateGenericTabs(feedRead({1, 2}, {feedWindow(1, {"a", "b"}), feedWindow(2, {"c"})}), {1, 2}, false,
                                std::nullopt);
        ASSERT_EQ(h.history->lastCompleteBundles, QSet<QString>{feedBundle}) << c.name;
        h.history->lastCompleteBundles = {QStringLiteral("unset")};
        h.history->calls.clear();
        // A read that leaves the map as it was tells the stores nothing.
        for (const AccessibilityTabsSnapshot& read : c.reads)
            state.updateGenericTabs(read, c.current, c.preserve, std::nullopt);
        EXPECT_FALSE(h.history->lastCompleteBundles.contains(QStringLiteral("unset"))) << c.name;
        EXPECT_EQ(h.history->lastCompleteBundles.contains(feedBundle), c.complete) << c.name;
        EXPECT_EQ(h.history->calls, (QStringList{"open", "closed", "focused", "audible"})) << c.name;
    }
}

// A tab taken out of the map by a local edit (which reads nothing): the next complete read finds
// the map as the edit left it and tells the closed-tab store alone, marked complete; a partial
// read that finds it so tells nobody.
TEST(TabHistoryFeed, AReadThatConfirmsALocalEditTellsTheClosedTabStore)
{
    const struct {
        const char* name;
        AccessibilityTabsSnapshot read;
        QSet<quint32> current;
        bool preserve;
        QStringList calls;
    } cases[] = {
        {"a complete read", feedRead({1, 2}, {feedWindow(1, {"a"}), feedWindow(2, {"c"})}), {1, 2}, false, {"closed"}},
        {"a partial read", feedRead({1}, {feedWindow(1, {"a"})}), {1, 2}, true, {}},
    };
    for (const auto& c : cases) {
        Harness h;
        AppState& state = h.create();
        state.updateGenericTabs(feedRead({1, 2}, {feedWindow(1, {"a", "b"}), feedWindow(2, {"c"})}), {1, 2}, false,
                                std::nullopt);
        QHash<quint32, GenericWindowTabsInfo> edited = state.genericTabsByWindowID();
        edited[1].tabs.removeLast();
        state.setGenericTabsByWindowID(edited);
        ASSERT_TRUE(h.history->lastCompleteBundles.isEmpty()) << c.name << ": the edit read nothing";
        h.history->calls.clear();
        state.updateGenericTabs(c.read, c.current, c.preserve, std::nullopt);
        ASSERT_EQ(state.genericTabsByWindowID(), edited) << c.name << ": the read found the edited map";
        EXPECT_EQ(h.history->calls, c.calls) << c.name;
        if (c.calls.isEmpty())
            continue;
        EXPECT_EQ(h.history->lastCompleteBundles, QSet<QString>{feedBundle}) << c.name;
        QStringList open;
        for (const BrowserOpenTab& tab : h.history->lastOpenTabs)
            open.append(tab.url);
        open.sort();
        EXPECT_EQ(open, (QStringList{"a", "c"})) << c.name;
    }
}

// A browser that does not answer keeps its last tabs, marked stale, however often it is read;
// the first read it answers again takes the mark off and is complete again.
TEST(TabHistoryFeed, ABrowserThatDoesNotAnswerKeepsItsTabsMarkedStale)
{
    Harness h;
    AppState& state = h.create();
    auto first = feedRead({1, 2}, {feedWindow(1, {"a", "b"}), feedWindow(2, {"c"})});
    first.tabsByWindowID[1].tabs[1].isSelected = true;
    const auto activeTargets = [&] {
        QStringList active;
        for (const BrowserTabPreviewTarget& target : state.browserTabPreviewTargets())
            if (target.isActive)
                active << target.title;
        return active;
    };
    state.updateGenericTabs(first, {1, 2}, false, std::nullopt);
    EXPECT_EQ(activeTargets(), QStringList{"b"});
    for (int read = 0; read < 4; ++read)
        state.updateGenericTabs(unansweredRead({1, 2}), {1, 2}, false, std::nullopt);
    // No tab of a browser that does not answer is known to be in front: none is pictured.
    EXPECT_TRUE(activeTargets().isEmpty());
    const auto held = state.genericTabsByWindowID();
    ASSERT_EQ(held.size(), 2);
    for (const GenericWindowTabsInfo& window : held) {
        EXPECT_TRUE(window.isStale) << window.id;
        GenericWindowTabsInfo unmarked = window;
        unmarked.isStale = false;
        EXPECT_EQ(unmarked, first.tabsByWindowID.value(window.id)) << window.id;
    }
    EXPECT_TRUE(h.history->lastCompleteBundles.isEmpty());

    state.updateGenericTabs(first, {1, 2}, false, std::nullopt);
    for (const GenericWindowTabsInfo& window : state.genericTabsByWindowID())
        EXPECT_FALSE(window.isStale) << window.id;
    EXPECT_EQ(activeTargets(), QStringList{"b"});
    EXPECT_EQ(h.history->lastCompleteBundles, QSet<QString>{feedBundle});
}

// A window found without any tab (Firefox's Quit or clear-data dialog hides its tab strip) keeps
// its last tabs, drawn stale, read after read: none of them is handed to the closed-tab store as
// closed, and the first read with tabs takes the mark off.
TEST(TabHistoryFeed, AWindowFoundWithoutTabsKeepsItsTabsAndClosesNone)
{
    Harness h;
    AppState& state = h.create();
    const auto first = feedRead({1, 2}, {feedWindow(1, {"a", "b"}), feedWindow(2, {"c"})});
    state.updateGenericTabs(first, {1, 2}, false, std::nullopt);
    const QList<BrowserOpenTab> open = state.closedTabTrackingTabs();
    ASSERT_EQ(open.size(), 3);
    for (int read = 0; read < 4; ++read) {
        SCOPED_TRACE(read);
        state.updateGenericTabs(tablessRead({1}, {feedWindow(2, {"c"})}), {1, 2}, false, std::nullopt);
        ASSERT_TRUE(state.genericTabsByWindowID().contains(1)) << "no miss is counted";
        EXPECT_TRUE(state.genericTabsByWindowID().value(1).isStale);
        EXPECT_EQ(state.genericTabsByWindowID().value(1).allTabs().size(), 2);
        EXPECT_FALSE(state.genericTabsByWindowID().value(2).isStale);
        EXPECT_EQ(state.closedTabTrackingTabs(), open);
        EXPECT_FALSE(h.history->lastCompleteBundles.contains(feedBundle));
    }
    state.updateGenericTabs(first, {1, 2}, false, std::nullopt);
    EXPECT_FALSE(state.genericTabsByWindowID().value(1).isStale);
    EXPECT_EQ(h.history->lastCompleteBundles, QSet<QString>{feedBundle});

    // Its window goes while the dialog is up (the quit went ahead): its tabs are closed then.
    state.updateGenericTabs(tablessRead({1}, {feedWindow(2, {"c"})}), {1, 2}, false, std::nullopt);
    state.updateGenericTabs(feedRead({2}, {feedWindow(2, {"c"})}), {2}, false, std::nullopt);
    EXPECT_FALSE(state.genericTabsByWindowID().contains(1));
    EXPECT_EQ(h.history->lastCompleteBundles, QSet<QString>{feedBundle});
    ASSERT_EQ(state.closedTabTrackingTabs().size(), 1);
}

// A browser's quit takes its windows out of the list: the prune that drops the last of them is a
// whole inventory of that browser (no tab open), so every tab it had is closed, however many; a
// window closed while others of the browser stay is left to the browser's next whole read.
TEST(TabHistoryFeed, TheWindowsOfABrowserThatQuitLeaveItsTabsClosed)
{
    Harness h;
    AppState& state = h.create();
    state.updateGenericTabs(feedRead({1, 2}, {feedWindow(1, {"a", "b"}), feedWindow(2, {"c"})}), {1, 2}, false, std::nullopt);
    h.history->calls.clear();
    h.history->lastCompleteBundles = {QStringLiteral("unset")};
    state.pruneGenericTabs({2});
    EXPECT_TRUE(h.history->lastCompleteBundles.isEmpty()) << "a window went, the browser stays";
    EXPECT_EQ(h.history->calls, (QStringList{"open", "closed", "focused", "audible"}));

    state.pruneGenericTabs({});
    EXPECT_EQ(h.history->lastCompleteBundles, QSet<QString>{feedBundle});
    EXPECT_TRUE(h.history->lastOpenTabs.isEmpty());
}

// The closed-tab store is given a tab's name without the state a browser adds to it.
TEST(TabHistoryFeed, TheClosedTabStoreIsGivenTitlesWithoutTheBrowsersState)
{
    Harness h;
    AppState& state = h.create();
    GenericWindowTabsInfo window = feedWindow(1, {"a", "b"});
    window.tabs[0].title = QStringLiteral("Harbour Notes - Memory usage - 22.8 MB");
    window.tabs[1].title = QStringLiteral("Tide Tables - Lighthouse");
    state.updateGenericTabs(feedRead({1}, {window}), {1}, false, std::nullopt);
    QStringList titles;
    for (const BrowserOpenTab& tab : h.history->lastOpenTabs)
        titles << tab.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Harbour Notes", "Tide Tables - Lighthouse"}));
}
