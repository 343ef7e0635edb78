#include "AppStateTestSupport.hpp"

#include "Services/TabHistory/BrowserClosedTabStore.hpp"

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

// A window found without any tab (Firefox's Quit or clear-data dialog hides its tab strip) while
// its browser answers keeps its last tabs, held as behind a dialog and not as not answering, read
// after read: none of them is handed to the closed-tab store as closed, and the first read with
// tabs takes the mark off. A browser that then stops answering is marked so instead.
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
        EXPECT_TRUE(state.genericTabsByWindowID().value(1).isBehindDialog);
        EXPECT_FALSE(state.genericTabsByWindowID().value(1).isStale) << "its browser answered";
        EXPECT_EQ(state.genericTabsByWindowID().value(1).allTabs().size(), 2);
        EXPECT_FALSE(state.genericTabsByWindowID().value(2).isStale);
        EXPECT_EQ(state.closedTabTrackingTabs(), open);
        EXPECT_FALSE(h.history->lastCompleteBundles.contains(feedBundle));
    }
    state.updateGenericTabs(unansweredRead({1, 2}), {1, 2}, false, std::nullopt);
    EXPECT_TRUE(state.genericTabsByWindowID().value(1).isStale);
    EXPECT_FALSE(state.genericTabsByWindowID().value(1).isBehindDialog);
    state.updateGenericTabs(first, {1, 2}, false, std::nullopt);
    EXPECT_FALSE(state.genericTabsByWindowID().value(1).isStale);
    EXPECT_FALSE(state.genericTabsByWindowID().value(1).isBehindDialog);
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

// One rule for what a browser's quit leaves in Recently Closed, whatever the browser and the size
// of its window: every tab whose address is known, in the window's order, newest before the user's
// own closes, the list cut at its 200. A browser read alone through accessibility (Chromium without
// a session file: a background tab is read without its address, which it keeps from the read that
// found it) leaves the same as one that gives every tab's address (Firefox), through the prune of a
// process gone and through a read that no longer finds the window.
TEST(TabHistoryFeed, ABrowsersQuitLeavesEveryTabWithAKnownAddressWhateverTheBrowserAndSize)
{
    struct Case {
        const char* what;
        int tabs;
        bool frontOnly; // the last read before the quit gives the front tab's address only
        bool byPrune;
    };
    const Case cases[] = {
        {"four tabs, every address read, pruned", 4, false, true},
        {"four tabs, every address read, window gone from a read", 4, false, false},
        {"seven tabs read alone, pruned", 7, true, true},
        {"seven tabs read alone, window gone from a read", 7, true, false},
        {"three hundred tabs read alone, pruned", 300, true, true},
        {"three hundred tabs, every address read, window gone from a read", 300, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        BrowserClosedTabStore closed{BrowserClosedTabStore::Dependencies{&h.scheduler, nullptr, nullptr, nullptr, {}}};
        h.history->closedTabsSink = [&](const QList<BrowserOpenTab>& tabs, const QSet<QString>& complete,
                                        const QDateTime& at) { closed.noteOpenTabs(tabs, complete, at); };
        AppState& state = h.create();
        const auto window = [&](bool everyAddress) {
            GenericWindowTabsInfo w;
            w.id = 1;
            w.ownerPID = feedPid;
            for (int i = 0; i < c.tabs; ++i) {
                GenericTabInfo tab = feedTab(1, i, QStringLiteral("https://site.example/%1").arg(i));
                tab.title = QStringLiteral("Page %1").arg(i);
                tab.id = GenericTabInfo::makeID(feedPid, 1, i, tab.title);
                tab.element = QStringLiteral(":1.5/tab/%1").arg(i);
                tab.isSelected = i == 0;
                if (!everyAddress && i > 0)
                    tab.url.reset();
                w.tabs.append(tab);
            }
            return w;
        };
        // The user's own close, before: a second window's tab.
        state.updateGenericTabs(feedRead({1, 2}, {window(true), feedWindow(2, {"https://own.example/"})}), {1, 2}, false,
                                std::nullopt);
        state.updateGenericTabs(feedRead({1}, {window(true)}), {1}, false, std::nullopt);
        ASSERT_EQ(closed.entries().size(), 1);
        state.updateGenericTabs(feedRead({1}, {window(!c.frontOnly)}), {1}, false, std::nullopt);
        ASSERT_EQ(closed.entries().size(), 1) << "a read without background addresses closes nothing";

        if (c.byPrune)
            state.pruneGenericTabs({});
        else
            state.updateGenericTabs(feedRead({}, {}), {}, false, std::nullopt);
        QStringList expected;
        for (int i = 0; i < std::min(c.tabs, BrowserClosedTabStore::capacity); ++i)
            expected << QStringLiteral("https://site.example/%1").arg(i);
        if (expected.size() < BrowserClosedTabStore::capacity)
            expected << QStringLiteral("https://own.example/");
        QStringList recorded;
        for (const BrowserClosedTabStore::Entry& entry : closed.entries())
            recorded << entry.url;
        EXPECT_EQ(recorded, expected);
    }
}

// A tab still open whose address one read did not find (a background tab of Chromium's tree,
// read with no address at all) still counts as open: Recently Closed lists nothing for it, and a
// tab really closed beside it is listed alone.
TEST(TabHistoryFeed, AnOpenTabReadWithoutAnyAddressIsNeverListedClosed)
{
    Harness h;
    BrowserClosedTabStore closed{BrowserClosedTabStore::Dependencies{&h.scheduler, nullptr, nullptr, nullptr, {}}};
    h.history->closedTabsSink = [&](const QList<BrowserOpenTab>& tabs, const QSet<QString>& complete, const QDateTime& at) {
        closed.noteOpenTabs(tabs, complete, at);
    };
    AppState& state = h.create();
    const auto tab = [](int index, const QString& title, std::optional<QString> url) {
        GenericTabInfo info = feedTab(1, index, QString());
        info.title = title;
        info.id = GenericTabInfo::makeID(feedPid, 1, index, title);
        info.url = std::move(url);
        return info;
    };
    const auto read = [&](QList<GenericTabInfo> tabs) {
        GenericWindowTabsInfo window;
        window.id = 1;
        window.ownerPID = feedPid;
        window.tabs = std::move(tabs);
        state.updateGenericTabs(feedRead({1}, {window}), {1}, false, std::nullopt);
    };
    const auto recorded = [&] {
        QStringList urls;
        for (const BrowserClosedTabStore::Entry& entry : closed.entries())
            urls << entry.url;
        return urls;
    };
    read({tab(0, "Front", "https://front.example/"), tab(1, "Tick 0", "https://tick.example/"),
          tab(2, "Gone", "https://gone.example/")});
    // The ticking tab's new title names no tab the merge knew: its address is not kept.
    read({tab(0, "Front", "https://front.example/"), tab(1, "Tick 1", std::nullopt), tab(2, "Gone", "https://gone.example/")});
    ASSERT_EQ(state.genericTabsByWindowID().value(1).allTabs().value(1).url, std::nullopt);
    EXPECT_EQ(recorded(), QStringList{}) << "an open tab without an address was taken for a closed one";

    read({tab(0, "Front", "https://front.example/"), tab(1, "Tick 2", std::nullopt)});
    EXPECT_EQ(recorded(), QStringList{"https://gone.example/"});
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
