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
