#include "Views/Browsers/BrowserTabListModel.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using Step = BrowserTabListReconciliation::ShortcutStep;

namespace {

const auto window1 = BrowserTabSelectionGroup::chrome(QStringLiteral("w1"));
const auto window2 = BrowserTabSelectionGroup::chrome(QStringLiteral("w2"));

BrowserTabSelectionState selecting(const BrowserTabSelectionGroup& group, QSet<QString> ids, std::optional<QString> anchor)
{
    return BrowserTabSelectionState{group, std::move(ids), std::move(anchor)};
}

GenericTabInfo genericTab(const QString& id)
{
    GenericTabInfo tab;
    tab.id = id;
    return tab;
}

} // namespace

TEST(BrowserTabListModel, SlotsStandAboveEveryTabAndBelowTheLast)
{
    const auto slots = BrowserTabListModel::slots(BrowserTabListModel::chromeSlotOwnerPrefix(QStringLiteral("12")),
                                                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 7, true);
    ASSERT_EQ(slots.size(), 4);
    const QList<double> heights{0, 7, 7, 0};
    for (qsizetype i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].ownerID, QStringLiteral("chrome-tab-slot:12:%1").arg(i));
        EXPECT_EQ(slots[i].index, i);
        EXPECT_DOUBLE_EQ(slots[i].height, heights[i]) << i;
        EXPECT_TRUE(slots[i].acceptsDrops);
    }
    EXPECT_EQ(slots[1].beforeTabID, QStringLiteral("b"));
    EXPECT_EQ(slots[1].position, BrowserTabDropPosition::before);
    EXPECT_EQ(slots[3].position, BrowserTabDropPosition::end);
    EXPECT_EQ(slots[3].beforeTabID, std::nullopt);

    // An empty window keeps its zero-height end slot; without tab moves every slot is a spacer.
    const auto empty = BrowserTabListModel::slots(BrowserTabListModel::genericSlotOwnerPrefix(42, 9), {}, 8, false);
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].ownerID, QStringLiteral("generic-tab-slot:42:9:0"));
    EXPECT_EQ(empty[0].position, BrowserTabDropPosition::end);
    EXPECT_FALSE(empty[0].acceptsDrops);
}

TEST(BrowserTabListModel, ShownTabsOfAnotherBrowserAreItsTabsElseItsSingleTab)
{
    GenericWindowTabsInfo window;
    EXPECT_TRUE(BrowserTabListModel::visibleGenericTabs(window).isEmpty());
    window.singleTab = genericTab(QStringLiteral("single"));
    ASSERT_EQ(BrowserTabListModel::visibleGenericTabs(window).size(), 1);
    EXPECT_EQ(BrowserTabListModel::visibleGenericTabs(window).first().id, QStringLiteral("single"));
    window.tabs = {genericTab(QStringLiteral("a")), genericTab(QStringLiteral("b"))};
    ASSERT_EQ(BrowserTabListModel::visibleGenericTabs(window).size(), 2);
    EXPECT_EQ(BrowserTabListModel::visibleGenericTabs(window).first().id, QStringLiteral("a"));
}

TEST(BrowserTabListModel, ABrowserWindowWithoutTabsIsEmptyOnlyForBrowserSnapshots)
{
    struct Case {
        bool hasTabs;
        std::optional<BrowserProgramKind> kind;
        bool empty;
    };
    const QList<Case> cases{
        {false, BrowserProgramKind::chrome, true},    {false, BrowserProgramKind::safari, true},
        {false, BrowserProgramKind::edge, true},      {false, BrowserProgramKind::otherBrowser, true},
        {false, BrowserProgramKind::dived, false},    {false, BrowserProgramKind::claude, false},
        {false, std::nullopt, false},                 {true, BrowserProgramKind::chrome, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserTabListModel::sectionIsEmpty(c.hasTabs, c.kind), c.empty)
            << c.hasTabs << " " << (c.kind ? int(*c.kind) : -1);
}

TEST(BrowserTabListModel, MotionIsAllowedOnlyWithoutRemovalAnimationSwitchOffOrReducedMotion)
{
    EXPECT_TRUE(BrowserTabListModel::animates(false, true, false));
    EXPECT_FALSE(BrowserTabListModel::animates(true, true, false));
    EXPECT_FALSE(BrowserTabListModel::animates(false, false, false));
    EXPECT_FALSE(BrowserTabListModel::animates(false, true, true));
}

TEST(BrowserTabListModel, ReconciliationKeepsTheSelectionToShownTabsAndKeepsTheKeysTargetInStep)
{
    const QStringList shown{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")};
    struct Case {
        const char* name;
        BrowserTabSelectionState selection;
        bool hasShortcut, hasBatch;
        QSet<QString> keptIDs;
        std::optional<QString> keptAnchor;
        Step step;
        QStringList selectedIDs;
        QString focusedID;
    };
    const QList<Case> cases{
        {"closed tab leaves the selection; the anchor stays",
         selecting(window1, {"a", "c", "d"}, QStringLiteral("d")), true, false, {"a", "d"}, QStringLiteral("d"),
         Step::update, {"a", "d"}, "d"},
        {"the anchor went: the last selected tab is focused",
         selecting(window1, {"b", "c", "d"}, QStringLiteral("c")), true, false, {"b", "d"}, std::nullopt, Step::update,
         {"b", "d"}, "d"},
        {"nothing targeted: only the selection changes", selecting(window1, {"a", "c"}, QStringLiteral("a")), false,
         false, {"a"}, QStringLiteral("a"), Step::none, {}, ""},
        {"everything selected went while a batch is targeted", selecting(window1, {"c"}, QStringLiteral("c")), true,
         true, {}, std::nullopt, Step::clear, {}, ""},
        {"another window's selection is left alone", selecting(window2, {"c"}, QStringLiteral("c")), true, true, {"c"},
         QStringLiteral("c"), Step::none, {}, ""},
    };
    for (const auto& c : cases) {
        const auto result = BrowserTabListModel::reconcile(c.selection, window1, shown, c.hasShortcut, c.hasBatch);
        EXPECT_EQ(result.selection.group, c.selection.group) << c.name;
        EXPECT_EQ(result.selection.selectedIDs, c.keptIDs) << c.name;
        EXPECT_EQ(result.selection.anchorID, c.keptAnchor) << c.name;
        EXPECT_EQ(result.step, c.step) << c.name;
        EXPECT_EQ(result.selectedIDs, c.selectedIDs) << c.name;
        EXPECT_EQ(result.focusedID, c.focusedID) << c.name;
    }
}

TEST(BrowserTabListModel, AListThatGoesReleasesOnlyItsOwnWindowsSelection)
{
    const auto own = selecting(window1, {"a"}, QStringLiteral("a"));
    EXPECT_EQ(BrowserTabListModel::released(own, window1), BrowserTabSelectionState{});
    EXPECT_EQ(BrowserTabListModel::released(own, window2), std::nullopt);
    EXPECT_EQ(BrowserTabListModel::released(BrowserTabSelectionState{}, window1), std::nullopt);
}

TEST(BrowserTabListModel, TheLayoutSignatureNamesAppsWindowsAndTabsInDisplayOrder)
{
    RunningAppInfo chrome;
    chrome.id = QStringLiteral("chrome");
    RunningAppInfo safari;
    safari.id = QStringLiteral("safari");
    WindowInfo c1;
    c1.id = 1;
    WindowInfo c2;
    c2.id = 2;
    chrome.windows = {c1, c2};
    WindowInfo s3;
    s3.id = 3;
    s3.ownerPID = 30;
    WindowInfo finder;
    finder.id = 4;
    finder.bundleIdentifier = QStringLiteral("com.apple.finder");
    safari.windows = {s3, finder};

    BrowserTabListModel::SignatureSources sources;
    sources.windowOrder = VerticalWindowOrder{{VerticalWindowOrderKey{QStringLiteral("chrome"), 0, 2}}};
    sources.chromeTabs = [](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
        if (window.id != 1 && window.id != 2)
            return std::nullopt;
        ChromeWindowTabsInfo tabs;
        ChromeTabInfo tab;
        tab.id = QStringLiteral("%1:t").arg(window.id);
        tabs.tabs = {tab};
        return tabs;
    };
    sources.genericTabs = [](const WindowInfo& window) -> std::optional<GenericWindowTabsInfo> {
        GenericWindowTabsInfo tabs;
        tabs.singleTab = genericTab(QStringLiteral("g%1").arg(window.id));
        return tabs;
    };
    const QStringList signature = BrowserTabListModel::verticalLayoutSignature({chrome, safari}, sources);
    EXPECT_EQ(signature, (QStringList{"app:chrome", "window:chrome:2", "chrome:2:t", "window:chrome:1", "chrome:1:t",
                                      "app:safari", "window:safari:3", "generic:g3", "window:safari:4"}));
}
