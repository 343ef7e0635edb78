#include "Services/Browsers/BrowserTabBatchAction.hpp"
#include "Services/TabMoves/ChromeTabMovePresentationReconciler.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using ChromeTabMovePresentationReconciler::applyingMove;

namespace {

ChromeTabInfo reconcilerTab(const QString& window, const QString& tabID, int index, bool incognito = false)
{
    ChromeTabInfo t;
    t.id = window + ":" + tabID;
    t.chromeWindowID = window;
    t.chromeTabID = tabID;
    t.index = index;
    t.title = "Tab " + tabID;
    t.isIncognito = incognito;
    return t;
}

ChromeWindowTabsInfo reconcilerWindow(const QString& id, QList<ChromeTabInfo> tabs)
{
    ChromeWindowTabsInfo w;
    w.id = id;
    w.chromeWindowID = id;
    w.systemWindowID = id.toUInt();
    w.activeTabIndex = 1;
    w.tabs = std::move(tabs);
    return w;
}

QStringList reconcilerTabIDs(const ChromeWindowTabsInfo& window)
{
    QStringList ids;
    for (const auto& t : window.tabs)
        ids << t.chromeTabID;
    return ids;
}

// Window 1: a b c; window 2: x y (private).
QHash<QString, ChromeWindowTabsInfo> reconcilerMap()
{
    return {{"1", reconcilerWindow("1", {reconcilerTab("1", "a", 1), reconcilerTab("1", "b", 2), reconcilerTab("1", "c", 3)})},
            {"2", reconcilerWindow("2", {reconcilerTab("2", "x", 1, true), reconcilerTab("2", "y", 2, true)})}};
}

TEST(ChromeTabMovePresentation, SameWindowMovesClampTheirIndex)
{
    struct Case {
        QString tab;
        int index;
        QStringList order;
    };
    const Case cases[] = {
        {"c", 0, {"c", "a", "b"}},
        {"a", 99, {"b", "c", "a"}},
        {"c", -3, {"c", "a", "b"}},
        {"a", 1, {"b", "a", "c"}},
    };
    const auto map = reconcilerMap();
    for (const Case& c : cases) {
        const auto moved = applyingMove(map, reconcilerTab("1", c.tab, 0), map["1"], c.index);
        ASSERT_TRUE(moved) << qPrintable(c.tab);
        EXPECT_EQ(reconcilerTabIDs((*moved)["1"]), c.order) << qPrintable(c.tab) << " to " << c.index;
        EXPECT_EQ((*moved)["2"], map["2"]);
    }
}

TEST(ChromeTabMovePresentation, AMoveBetweenWindowsReaddressesTheTabAndTakesThePrivacyOfTheDestination)
{
    const auto map = reconcilerMap();
    const auto moved = applyingMove(map, map["1"].tabs[1], map["2"], 1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(reconcilerTabIDs((*moved)["1"]), (QStringList{"a", "c"}));
    EXPECT_EQ(reconcilerTabIDs((*moved)["2"]), (QStringList{"x", "b", "y"}));
    const ChromeTabInfo& b = (*moved)["2"].tabs[1];
    EXPECT_EQ(b.id, "2:b");
    EXPECT_EQ(b.chromeWindowID, "2");
    EXPECT_TRUE(b.isIncognito);
    EXPECT_EQ(b.index, 2) << "the index field stays until the browser reports the new one";

    // Into an empty window the tab keeps its own flag.
    auto withEmpty = map;
    withEmpty.insert("3", reconcilerWindow("3", {}));
    const auto intoEmpty = applyingMove(withEmpty, map["2"].tabs[0], withEmpty["3"], 0);
    ASSERT_TRUE(intoEmpty);
    EXPECT_TRUE((*intoEmpty)["3"].tabs[0].isIncognito);
}

TEST(ChromeTabMovePresentation, MovingTheOnlyTabAwayRemovesItsWindow)
{
    QHash<QString, ChromeWindowTabsInfo> map{{"1", reconcilerWindow("1", {reconcilerTab("1", "a", 1)})},
                                             {"2", reconcilerWindow("2", {reconcilerTab("2", "x", 1)})}};
    const auto moved = applyingMove(map, map["1"].tabs[0], map["2"], 5);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->contains("1"));
    EXPECT_EQ(reconcilerTabIDs((*moved)["2"]), (QStringList{"x", "a"}));
}

TEST(ChromeTabMovePresentation, NothingIsPresentedWhenTheMoveCannotBePictured)
{
    auto twice = reconcilerMap();
    twice["2"].tabs.append(reconcilerTab("2", "a", 3));
    const auto map = reconcilerMap();
    struct Case {
        const char* what;
        QHash<QString, ChromeWindowTabsInfo> map;
        ChromeTabInfo source;
        ChromeWindowTabsInfo destination;
    };
    const Case cases[] = {
        {"empty map", {}, reconcilerTab("1", "a", 1), reconcilerWindow("1", {})},
        {"unknown tab", map, reconcilerTab("1", "zz", 1), map["2"]},
        {"tab in two windows", twice, reconcilerTab("1", "a", 1), twice["2"]},
        {"unknown destination", map, reconcilerTab("1", "a", 1), reconcilerWindow("9", {})},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(applyingMove(c.map, c.source, c.destination, 0)) << c.what;
}

TEST(BrowserTabBatchOrder, ReloadsRunLeftToRightDuplicatesAndClosesRightToLeftStably)
{
    struct Item {
        QString name;
        int index;
    };
    const QList<Item> items{{"five", 5}, {"two", 2}, {"seven", 7}, {"other two", 2}};
    struct Case {
        BrowserTabBatchAction action;
        QStringList order;
    };
    const Case cases[] = {
        {BrowserTabBatchAction::reload, {"two", "other two", "five", "seven"}},
        {BrowserTabBatchAction::close, {"seven", "five", "two", "other two"}},
        {BrowserTabBatchAction::duplicate, {"seven", "five", "two", "other two"}},
    };
    for (const Case& c : cases) {
        QStringList order;
        for (const Item& i : BrowserTabBatchOrder::ordered(c.action, items, [](const Item& i) { return i.index; }))
            order << i.name;
        EXPECT_EQ(order, c.order) << int(c.action);
    }
    // The same rule on the tab records, by their tab index.
    const QList<ChromeTabInfo> tabs{reconcilerTab("1", "a", 5), reconcilerTab("1", "b", 2), reconcilerTab("1", "c", 7)};
    const auto closing =
        BrowserTabBatchOrder::ordered(BrowserTabBatchAction::close, tabs, [](const ChromeTabInfo& t) { return t.index; });
    EXPECT_EQ(closing.first().chromeTabID, "c");
    EXPECT_EQ(closing.last().chromeTabID, "b");
}

} // namespace
