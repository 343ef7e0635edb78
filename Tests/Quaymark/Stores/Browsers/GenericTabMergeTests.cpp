#include "Quaymark/Stores/AppStateTestSupport.hpp"
#include "Stores/Browsers/Generic/AccessibilityTreelessWindows.hpp"

#include <gtest/gtest.h>

// The merge of a generic tab read into the published map: miss counts, retention of addresses and
// icons, pending closes, the current window set and the prune.

using namespace appstatetest;

namespace {

constexpr qint32 mergePid = 600;

GenericTabInfo mergeTab(quint32 window, int index, const QString& title, std::optional<QString> url,
                        std::optional<QByteArray> icon = std::nullopt)
{
    GenericTabInfo tab;
    tab.id = GenericTabInfo::makeID(mergePid, window, index, title);
    tab.ownerPID = mergePid;
    tab.windowID = window;
    tab.index = index;
    tab.title = title;
    tab.url = std::move(url);
    tab.bundleIdentifier = QStringLiteral("com.apple.Safari");
    tab.iconData = std::move(icon);
    return tab;
}

GenericWindowTabsInfo mergeWindow(quint32 id, QList<GenericTabInfo> tabs)
{
    GenericWindowTabsInfo window;
    window.id = id;
    window.ownerPID = mergePid;
    if (tabs.size() == 1)
        window.singleTab = tabs.first();
    else
        window.tabs = std::move(tabs);
    return window;
}

AccessibilityTabsSnapshot mergeRead(bool succeeded, QSet<quint32> visited, QList<GenericWindowTabsInfo> windows)
{
    AccessibilityTabsSnapshot snapshot;
    snapshot.isAccessibilityTrusted = succeeded;
    snapshot.observedWindowIDs = std::move(visited);
    for (GenericWindowTabsInfo& window : windows)
        snapshot.tabsByWindowID.insert(window.id, std::move(window));
    return snapshot;
}

struct Merging {
    Harness h;
    AppState& state;
    Merging() : state(h.create()) {}
    // Publishes windows 1 (two tabs) and 2 (one tab) through a first read.
    void holdTwoWindows()
    {
        state.updateGenericTabs(mergeRead(true, {1, 2},
                                          {mergeWindow(1, {mergeTab(1, 0, "A", "https://a.example/"),
                                                           mergeTab(1, 1, "B", "https://b.example/")}),
                                           mergeWindow(2, {mergeTab(2, 0, "C", "https://c.example/")})}),
                                {1, 2}, false, std::nullopt);
    }
    bool holds(quint32 window) const { return state.genericTabsByWindowID().contains(window); }
    std::optional<int> misses(quint32 window) const
    {
        const auto& counts = state.genericTabInventoryValues().accessibilityTabMissCountByWindowID;
        return counts.contains(window) ? std::optional(counts.value(window)) : std::nullopt;
    }
};

} // namespace

TEST(GenericTabMerge, AWindowVisitedWithoutTabsGoesOnlyAtTheSecondMissInARow)
{
    Merging m;
    m.holdTwoWindows();
    ASSERT_TRUE(m.holds(1));
    EXPECT_EQ(m.misses(1), 0);
    const auto window2Only = mergeWindow(2, {mergeTab(2, 0, "C", "https://c.example/")});

    m.state.updateGenericTabs(mergeRead(true, {1, 2}, {window2Only}), {1, 2}, false, std::nullopt);
    EXPECT_TRUE(m.holds(1)) << "one miss keeps the window";
    EXPECT_EQ(m.misses(1), 1);

    // A read that returns its tabs in between resets the count.
    m.holdTwoWindows();
    EXPECT_EQ(m.misses(1), 0);
    m.state.updateGenericTabs(mergeRead(true, {1, 2}, {window2Only}), {1, 2}, false, std::nullopt);
    EXPECT_TRUE(m.holds(1));
    m.state.updateGenericTabs(mergeRead(true, {1, 2}, {window2Only}), {1, 2}, false, std::nullopt);
    EXPECT_FALSE(m.holds(1)) << "the second miss in a row drops it";
    EXPECT_EQ(m.misses(1), std::nullopt) << "and its count";
    EXPECT_TRUE(m.holds(2));
}

TEST(GenericTabMerge, ReadsThatDoNotSpeakOfAWindowLeaveItAlone)
{
    struct Case {
        const char* name;
        AccessibilityTabsSnapshot read;
        QSet<quint32> current;
        bool preserve;
        bool holds2;
        std::optional<int> misses2;
        bool holds3;
        std::optional<int> misses3;
    };
    const auto three = mergeWindow(3, {mergeTab(3, 0, "D", "https://d.example/")});
    const Case cases[] = {
        {"a visit to an unknown window without tabs", mergeRead(true, {1, 3}, {}), {1, 2, 3}, false, true, 0, false, std::nullopt},
        {"tabs of a window the read did not visit", mergeRead(true, {}, {three}), {1, 2, 3}, false, true, 0, false, std::nullopt},
        {"an unusable read outside the current set", mergeRead(false, {2}, {}), {1}, false, true, 0, false, std::nullopt},
        {"a usable read outside the current set", mergeRead(true, {1}, {}), {1}, false, false, std::nullopt, false, std::nullopt},
        {"kept when unobserved windows are preserved", mergeRead(true, {1}, {}), {1}, true, true, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Merging m;
        m.holdTwoWindows();
        m.state.updateGenericTabs(c.read, c.current, c.preserve, std::nullopt);
        EXPECT_EQ(m.holds(2), c.holds2);
        EXPECT_EQ(m.misses(2), c.misses2);
        EXPECT_EQ(m.holds(3), c.holds3);
        EXPECT_EQ(m.misses(3), c.misses3);
    }
}

TEST(GenericTabMerge, AFreshTabKeepsTheAddressAndIconItHadWhenTheReadLacksThem)
{
    Merging m;
    const QByteArray icon("png-bytes");
    m.state.updateGenericTabs(mergeRead(true, {1},
                                        {mergeWindow(1, {mergeTab(1, 0, "A", "https://a.example/", icon),
                                                         mergeTab(1, 1, "B", "https://b.example/", icon)})}),
                              {1}, false, std::nullopt);
    // Tab A comes back without address or icon, tab B with a new address of its own and no icon.
    m.state.updateGenericTabs(mergeRead(true, {1},
                                        {mergeWindow(1, {mergeTab(1, 0, "A", QStringLiteral("  \n")),
                                                         mergeTab(1, 1, "B", "https://b.example/next")})}),
                              {1}, false, std::nullopt);
    const QList<GenericTabInfo> tabs = m.state.genericTabsByWindowID().value(1).allTabs();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].url, QStringLiteral("https://a.example/"));
    EXPECT_EQ(tabs[0].iconData, icon) << "same id, no address of its own: the icon stays";
    EXPECT_EQ(tabs[1].url, QStringLiteral("https://b.example/next"));
    EXPECT_EQ(tabs[1].iconData, std::nullopt) << "another page: the old page's icon is not taken";
}

TEST(GenericTabMerge, ClosedTabsDoNotComeBackFromAReadThatStillShowsThem)
{
    Merging m;
    const GenericTabInfo a = mergeTab(1, 0, "A", "https://a.example/");
    const GenericTabInfo b = mergeTab(1, 1, "B", "https://b.example/");
    const GenericTabInfo c = mergeTab(2, 0, "C", "https://c.example/");
    m.state.notePendingClosedGenericTabs({a.id, c.id});
    m.state.updateGenericTabs(mergeRead(true, {1, 2}, {mergeWindow(1, {a, b}), mergeWindow(2, {c})}), {1, 2}, false,
                              std::nullopt);
    const QList<GenericTabInfo> window1 = m.state.genericTabsByWindowID().value(1).allTabs();
    ASSERT_EQ(window1.size(), 1);
    EXPECT_EQ(window1.first().id, b.id);
    ASSERT_TRUE(m.holds(2)) << "a window whose only tab closed stays";
    EXPECT_TRUE(m.state.genericTabsByWindowID().value(2).allTabs().isEmpty());
    EXPECT_EQ(m.misses(2), 0) << "its tabs were returned: no miss";
}

TEST(GenericTabMerge, EqualReadsPublishOnceAndThePruneOnlyWhenItRemovesAWindow)
{
    Merging m;
    SignalCounter revisions(&m.state, &AppState::browserTabSnapshotRevisionChanged);
    m.holdTwoWindows();
    m.holdTwoWindows();
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(m.state.browserTabSnapshotRevision(), 1u);

    m.state.pruneGenericTabs({1, 2, 7});
    EXPECT_EQ(revisions.count(), 1) << "every held window kept: nothing published";

    m.state.updateGenericTabs(mergeRead(true, {1, 2}, {mergeWindow(2, {mergeTab(2, 0, "C", "https://c.example/")})}),
                              {1, 2}, false, std::nullopt);
    ASSERT_EQ(m.misses(1), 1);
    m.state.pruneGenericTabs({2});
    EXPECT_EQ(revisions.count(), 2);
    EXPECT_FALSE(m.holds(1));
    EXPECT_EQ(m.misses(1), std::nullopt) << "the prune drops the count with the window";
    EXPECT_TRUE(m.holds(2));
}

TEST(GenericTabMerge, TheLoadingSetFollowsTheMergeOnlyWhenOneIsGiven)
{
    Merging m;
    m.state.updateGenericTabs(mergeRead(true, {}, {}), {}, false, QSet<QString>{QStringLiteral("dia:1:2")});
    EXPECT_EQ(m.state.tabValues().diaLoadingTabIDs, QSet<QString>{QStringLiteral("dia:1:2")});
    m.state.updateGenericTabs(mergeRead(true, {}, {}), {}, false, std::nullopt);
    EXPECT_EQ(m.state.tabValues().diaLoadingTabIDs, QSet<QString>{QStringLiteral("dia:1:2")})
        << "a read without loading marks keeps the current ones";
}

// A window whose element has no children read after read counts as treeless (its browser built
// no tree for it); a read with a tree under it (tabs or not), or one that no longer sees the
// window, takes that back, and each change of standing is announced even when the tab map stays
// as it was.
TEST(GenericTabMerge, AWindowReadWithoutATreeTwiceInARowCountsAsTreelessUntilOneShows)
{
    AccessibilityTreelessWindows::shared().noteRead({}, {}); // a read that sees no window forgets all
    Merging m;
    m.holdTwoWindows();
    const auto window2 = mergeWindow(2, {mergeTab(2, 0, "C", "https://c.example/")});
    const auto window1 = mergeWindow(1, {mergeTab(1, 0, "A", "https://a.example/"), mergeTab(1, 1, "B", "https://b.example/")});
    const auto read = [&](bool succeeded, QSet<quint32> observed, QList<GenericWindowTabsInfo> windows, QSet<quint32> childless) {
        AccessibilityTabsSnapshot snapshot = mergeRead(succeeded, std::move(observed), std::move(windows));
        snapshot.childlessWindowIDs = std::move(childless);
        return snapshot;
    };
    struct Step {
        const char* what;
        QSet<quint32> observed;
        QList<GenericWindowTabsInfo> windows;
        QSet<quint32> childless;
        bool treeless3;
    };
    const Step steps[] = {
        {"window 3 read once without children", {1, 2, 3}, {window1, window2}, {3}, false},
        {"and again", {1, 2, 3}, {window1, window2}, {3}, true},
        {"a third time", {1, 2, 3}, {window1, window2}, {3}, true},
        {"a read that failed to see it", {1, 2}, {window1, window2}, {}, false},
        {"back, childless", {1, 2, 3}, {window1, window2}, {3}, false},
        {"childless again", {1, 2, 3}, {window1, window2}, {3}, true},
        {"its tabs show", {1, 2, 3}, {window1, window2, mergeWindow(3, {mergeTab(3, 0, "D", "https://d.example/")})}, {}, false},
        {"without tabs but with a tree", {1, 2, 3}, {window1, window2}, {}, false},
        {"so again", {1, 2, 3}, {window1, window2}, {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const bool before = AccessibilityTreelessWindows::shared().isTreeless(3);
        const auto revision = m.state.browserTabSnapshotRevision();
        m.state.updateGenericTabs(read(true, step.observed, step.windows, step.childless), {1, 2, 3}, false, std::nullopt);
        EXPECT_EQ(AccessibilityTreelessWindows::shared().isTreeless(3), step.treeless3);
        EXPECT_FALSE(AccessibilityTreelessWindows::shared().isTreeless(1));
        if (before != step.treeless3) {
            EXPECT_NE(m.state.browserTabSnapshotRevision(), revision);
        }
    }
    // A read that did not succeed changes nothing.
    m.state.updateGenericTabs(read(true, {1, 2, 3}, {window1, window2}, {3}), {1, 2, 3}, false, std::nullopt);
    m.state.updateGenericTabs(read(true, {1, 2, 3}, {window1, window2}, {3}), {1, 2, 3}, false, std::nullopt);
    ASSERT_TRUE(AccessibilityTreelessWindows::shared().isTreeless(3));
    m.state.updateGenericTabs(read(false, {}, {}, {}), {1, 2, 3}, false, std::nullopt);
    EXPECT_TRUE(AccessibilityTreelessWindows::shared().isTreeless(3));
    AccessibilityTreelessWindows::shared().noteRead({}, {}); // a read that sees no window forgets all
}

// Tabs known by their element: after the second of three alike-titled tabs closes, the third
// (now in its place, read without an address as a background tab is) keeps its own page, and the
// tabs handed to the closed-tab store are the two still open.
TEST(GenericTabMerge, AlikeTitlesKeepTheirOwnAddressesWhenOneBeforeThemCloses)
{
    Merging m;
    const auto alike = [](int index, const char* element, std::optional<QString> url) {
        GenericTabInfo tab = mergeTab(1, index, QStringLiteral("same"), std::move(url));
        tab.element = QString::fromLatin1(element);
        return tab;
    };
    m.state.updateGenericTabs(mergeRead(true, {1},
                                        {mergeWindow(1, {alike(0, ":1.7/tab/1", "http://local.test/same1.html"),
                                                         alike(1, ":1.7/tab/2", "http://local.test/same2.html"),
                                                         alike(2, ":1.7/tab/3", "http://local.test/same3.html")})}),
                              {1}, false, std::nullopt);
    m.state.updateGenericTabs(mergeRead(true, {1},
                                        {mergeWindow(1, {alike(0, ":1.7/tab/1", std::nullopt),
                                                         alike(1, ":1.7/tab/3", std::nullopt)})}),
                              {1}, false, std::nullopt);
    const QList<GenericTabInfo> tabs = m.state.genericTabsByWindowID().value(1).allTabs();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_EQ(tabs[0].url, QStringLiteral("http://local.test/same1.html"));
    EXPECT_EQ(tabs[1].url, QStringLiteral("http://local.test/same3.html")) << "the closed tab's place lent its page";
    QStringList open;
    for (const BrowserOpenTab& tab : m.state.closedTabTrackingTabs())
        open << tab.url;
    EXPECT_EQ(open, (QStringList{"http://local.test/same1.html", "http://local.test/same3.html"}));

    // A tab moved in front of the others keeps its own page too.
    m.state.updateGenericTabs(mergeRead(true, {1},
                                        {mergeWindow(1, {alike(0, ":1.7/tab/3", std::nullopt),
                                                         alike(1, ":1.7/tab/1", std::nullopt)})}),
                              {1}, false, std::nullopt);
    const QList<GenericTabInfo> moved = m.state.genericTabsByWindowID().value(1).allTabs();
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].url, QStringLiteral("http://local.test/same3.html"));
    EXPECT_EQ(moved[1].url, QStringLiteral("http://local.test/same1.html"));
}

// A close still running hides its own tab, not the alike-titled tab that moved into its place: the
// read that still shows the closing tab and the read after it both keep the other tab.
TEST(GenericTabMerge, APendingCloseHidesItsOwnTabNotTheOneThatTookItsPlace)
{
    Merging m;
    const auto alike = [](int index, const char* element) {
        GenericTabInfo tab = mergeTab(1, index, QStringLiteral("same"), std::nullopt);
        tab.element = QString::fromLatin1(element);
        return tab;
    };
    const GenericTabInfo closing = alike(1, ":1.7/tab/2");
    m.state.notePendingClosedGenericTabs({closing.lastingID()});
    const struct {
        const char* what;
        QList<GenericTabInfo> read;
    } reads[] = {
        {"the closing tab still read", {alike(0, ":1.7/tab/1"), closing, alike(2, ":1.7/tab/3")}},
        {"the closing tab gone, the third in its place", {alike(0, ":1.7/tab/1"), alike(1, ":1.7/tab/3")}},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.what);
        m.state.updateGenericTabs(mergeRead(true, {1}, {mergeWindow(1, read.read)}), {1}, false, std::nullopt);
        QStringList elements;
        for (const GenericTabInfo& tab : m.state.genericTabsByWindowID().value(1).allTabs())
            elements << tab.element;
        EXPECT_EQ(elements, (QStringList{":1.7/tab/1", ":1.7/tab/3"}));
    }
}
