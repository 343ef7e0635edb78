#include "Models/TabMoves/BrowserTabMoveRequest.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using Position = BrowserTabDropPosition;

ChromeTabInfo chromeTab(const QString& window, const QString& tabID, int index)
{
    ChromeTabInfo tab;
    tab.id = window + ":" + tabID;
    tab.chromeWindowID = window;
    tab.chromeTabID = tabID;
    tab.index = index;
    tab.title = "Tab " + tabID;
    return tab;
}

// Chrome window 1: a b c; window 2: x y.
ChromeWindowTabsInfo chromeWindow(const QString& window)
{
    ChromeWindowTabsInfo info;
    info.id = info.chromeWindowID = window;
    const QStringList ids = window == "1" ? QStringList{"a", "b", "c"} : QStringList{"x", "y"};
    for (int i = 0; i < ids.size(); ++i)
        info.tabs << chromeTab(window, ids[i], i + 1);
    return info;
}

BrowserTabMoveRequest chromeMove(const QString& sourceID, const QString& window, std::optional<QString> targetID, Position position)
{
    const auto source = chromeTab("1", sourceID, QStringList{"a", "b", "c"}.indexOf(sourceID) + 1);
    const auto destination = chromeWindow(window);
    std::optional<ChromeTabInfo> target;
    if (targetID) {
        for (const auto& tab : chromeWindow("1").tabs + chromeWindow("2").tabs)
            if (tab.chromeTabID == *targetID)
                target = tab;
    }
    return {BrowserTabMoveSource::chrome(source), BrowserTabMoveDestination::chrome(destination, target), position};
}

constexpr qint32 pid = 700;
const QString bundle = QStringLiteral("com.example.browser");

GenericTabInfo genericTab(quint32 window, int index, const QString& title, qint32 owner = pid, bool isPrivate = false,
                          std::optional<QString> bundleIdentifier = bundle)
{
    GenericTabInfo tab;
    tab.id = GenericTabInfo::makeID(owner, window, index, title);
    tab.ownerPID = owner;
    tab.windowID = window;
    tab.index = index;
    tab.title = title;
    tab.isPrivate = isPrivate;
    tab.bundleIdentifier = bundleIdentifier;
    return tab;
}

// Window 31: p q; window 32: r alone; window 33: no tabs listed.
BrowserTabMoveDestination genericDestination(quint32 window, std::optional<GenericTabInfo> target, bool isPrivate = false,
                                             std::optional<QString> bundleIdentifier = bundle)
{
    GenericWindowTabsInfo tabs;
    tabs.id = window;
    tabs.ownerPID = pid;
    tabs.isPrivate = isPrivate;
    if (window == 31)
        tabs.tabs = {genericTab(31, 0, "p"), genericTab(31, 1, "q")};
    else if (window == 32)
        tabs.singleTab = genericTab(32, 0, "r");
    const WindowInfo info{window, pid, "Browser", bundleIdentifier, "Window", QRectF(0, 0, 800, 600)};
    return BrowserTabMoveDestination::generic(info, tabs, std::move(target), BrowserTabMoveCapability::chromium);
}

} // namespace

TEST(BrowserTabMoveRequest, DestinationIndexFollowsPositionWindowAndFamily)
{
    const auto p = genericTab(31, 0, "p");
    const auto q = genericTab(31, 1, "q");
    const auto r = genericTab(32, 0, "r");
    struct Case {
        const char* name;
        BrowserTabMoveRequest request;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"same window, a before c", chromeMove("a", "1", "c", Position::before), 1},
        {"same window, a after c", chromeMove("a", "1", "c", Position::after), 2},
        {"same window, c before a", chromeMove("c", "1", "a", Position::before), 0},
        {"same window, b to the end", chromeMove("b", "1", std::nullopt, Position::end), 2},
        {"just after itself", chromeMove("a", "1", "a", Position::after), std::nullopt},
        {"just before the next tab", chromeMove("a", "1", "b", Position::before), std::nullopt},
        {"before itself", chromeMove("b", "1", "b", Position::before), std::nullopt},
        {"last tab to the end", chromeMove("c", "1", std::nullopt, Position::end), std::nullopt},
        {"other window, before y", chromeMove("a", "2", "y", Position::before), 1},
        {"other window, after y", chromeMove("a", "2", "y", Position::after), 2},
        {"other window, end is its tab count", chromeMove("a", "2", std::nullopt, Position::end), 2},
        {"before without a target", chromeMove("a", "2", std::nullopt, Position::before), std::nullopt},
        {"after without a target", chromeMove("a", "2", std::nullopt, Position::after), std::nullopt},
        {"target of another window", chromeMove("a", "2", "b", Position::before), std::nullopt},
        {"Chrome tab onto another browser", {BrowserTabMoveSource::chrome(chromeTab("1", "a", 1)), genericDestination(31, p), Position::before}, std::nullopt},
        {"other browser's tab onto Chrome", {BrowserTabMoveSource::generic(r), BrowserTabMoveDestination::chrome(chromeWindow("1"), std::nullopt), Position::end}, std::nullopt},
        {"generic, other window before p", {BrowserTabMoveSource::generic(r), genericDestination(31, p), Position::before}, 0},
        {"generic, other window after q", {BrowserTabMoveSource::generic(r), genericDestination(31, q), Position::after}, 2},
        {"generic, same window p after q", {BrowserTabMoveSource::generic(p), genericDestination(31, q), Position::after}, 1},
        {"generic, same window p after p", {BrowserTabMoveSource::generic(p), genericDestination(31, p), Position::after}, std::nullopt},
        {"generic, onto a one-tab window's end", {BrowserTabMoveSource::generic(p), genericDestination(32, std::nullopt), Position::end}, 1},
        {"generic, window without listed tabs counts one", {BrowserTabMoveSource::generic(p), genericDestination(33, std::nullopt), Position::end}, 1},
        {"generic, another process", {BrowserTabMoveSource::generic(genericTab(32, 0, "r", 701)), genericDestination(31, p), Position::before}, std::nullopt},
        {"generic, private tab onto a normal window", {BrowserTabMoveSource::generic(genericTab(32, 0, "r", pid, true)), genericDestination(31, p), Position::before}, std::nullopt},
        {"generic, another browser", {BrowserTabMoveSource::generic(genericTab(32, 0, "r", pid, false, "org.other")), genericDestination(31, p), Position::before}, std::nullopt},
        {"generic, both without a bundle identifier", {BrowserTabMoveSource::generic(genericTab(32, 0, "r", pid, false, std::nullopt)), genericDestination(31, std::nullopt, false, std::nullopt), Position::end}, 2},
        {"generic, target of another window", {BrowserTabMoveSource::generic(r), genericDestination(31, genericTab(30, 0, "p")), Position::before}, std::nullopt},
        {"generic, target of another process", {BrowserTabMoveSource::generic(r), genericDestination(31, genericTab(31, 0, "p", 701)), Position::before}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.request.destinationIndex(), c.expected) << c.name;
}

TEST(BrowserTabMoveRequest, PlanCountsFromZeroForBothFamilies)
{
    const auto chrome = chromeMove("b", "2", "y", Position::before).plan();
    ASSERT_TRUE(chrome);
    EXPECT_EQ(*chrome, (BrowserTabMovePlan{1, 1, 2, false}));
    const auto sameChrome = chromeMove("c", "1", std::nullopt, Position::end).plan();
    ASSERT_TRUE(sameChrome);
    EXPECT_EQ(*sameChrome, (BrowserTabMovePlan{2, std::nullopt, 3, true}));

    const BrowserTabMoveRequest generic{BrowserTabMoveSource::generic(genericTab(31, 1, "q")),
                                        genericDestination(31, genericTab(31, 0, "p")), Position::before};
    ASSERT_TRUE(generic.plan());
    EXPECT_EQ(*generic.plan(), (BrowserTabMovePlan{1, 0, 2, true}));
    EXPECT_EQ(generic.destinationIndex(), 0);
}

TEST(BrowserTabMoveRequest, DestinationIDNamesTheWindow)
{
    EXPECT_EQ(BrowserTabMoveDestination::chrome(chromeWindow("2"), std::nullopt).id(), "chrome:2");
    EXPECT_EQ(genericDestination(31, std::nullopt).id(), "generic:700:31");
    EXPECT_EQ(BrowserTabMoveSource::chrome(chromeTab("1", "a", 1)).tabID(), "1:a");
    EXPECT_EQ(BrowserTabMoveSource::generic(genericTab(31, 0, "p")).tabID(), "700:31:0:p");
}

TEST(BrowserTabMoveRequest, InsertionSlotAndIndexFromThePlan)
{
    struct Case {
        bool sameWindow;
        Position position;
        int source;
        std::optional<int> target;
        int count;
        std::optional<int> slot;
        std::optional<int> index;
    };
    const Case cases[] = {
        {true, Position::before, 1, 3, 5, 3, 2},
        {true, Position::after, 1, 3, 5, 4, 3},
        {true, Position::before, 3, 1, 5, 1, 1},
        {true, Position::before, 2, 2, 5, 2, std::nullopt},
        {true, Position::after, 2, 1, 5, 2, std::nullopt},
        {true, Position::after, 4, 4, 5, 5, std::nullopt},
        {true, Position::end, 4, std::nullopt, 5, 5, std::nullopt},
        {true, Position::end, 0, std::nullopt, 5, 5, 4},
        {true, Position::before, 0, 0, 1, 0, std::nullopt},
        {false, Position::before, 7, 0, 3, 0, 0},
        {false, Position::after, 7, 2, 3, 3, 3},
        {false, Position::end, 7, std::nullopt, 3, 3, 3},
        {false, Position::after, 0, 9, 3, 3, 3},
        {false, Position::before, 0, std::nullopt, 3, std::nullopt, std::nullopt},
        {false, Position::end, 0, std::nullopt, 0, 0, 0},
        {false, Position::before, 0, -4, 3, 0, 0},
    };
    for (const auto& c : cases) {
        const BrowserTabMovePlan plan{c.source, c.target, c.count, c.sameWindow};
        const auto label = ::testing::Message() << (c.sameWindow ? "same" : "other") << " S" << c.source << " T"
                                                << c.target.value_or(-99) << " n" << c.count << " position "
                                                << int(c.position);
        EXPECT_EQ(BrowserTabMoveRequest::insertionSlot(plan, c.position), c.slot) << label;
        EXPECT_EQ(BrowserTabMoveRequest::destinationIndex(plan, c.position), c.index) << label;
    }
}

TEST(BrowserTabMoveRequest, PlanlessDropHasNeitherSlotNorIndex)
{
    const auto strayTarget = chromeMove("a", "2", "b", Position::before);
    EXPECT_FALSE(strayTarget.plan());
    EXPECT_FALSE(strayTarget.insertionSlot());
    // A one-tab window counts as one tab: its own tab dropped at its end stays where it is.
    const auto single = genericTab(32, 0, "r");
    const BrowserTabMoveRequest sameSingle{BrowserTabMoveSource::generic(single), genericDestination(32, std::nullopt),
                                           Position::end};
    ASSERT_TRUE(sameSingle.plan());
    EXPECT_EQ(sameSingle.plan()->count, 1);
    EXPECT_EQ(sameSingle.insertionSlot(), 1);
    EXPECT_FALSE(sameSingle.destinationIndex());
}
