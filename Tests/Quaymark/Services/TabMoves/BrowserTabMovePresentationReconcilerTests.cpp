#include "Services/TabMoves/BrowserTabMovePresentationReconciler.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
namespace Reconciler = BrowserTabMovePresentationReconciler;

namespace {

constexpr qint32 reconcilerPID = 700;
const QRectF reconcilerLeftFrame(0, 30, 900, 700);
const QRectF reconcilerRightFrame(950, 30, 900, 700);

GenericTabInfo reconcilerTab(quint32 window, int index, const QString& title, std::optional<QByteArray> icon = std::nullopt)
{
    GenericTabInfo tab;
    tab.id = GenericTabInfo::makeID(reconcilerPID, window, index, title);
    tab.ownerPID = reconcilerPID;
    tab.windowID = window;
    tab.windowFrame = window == 31 ? reconcilerLeftFrame : reconcilerRightFrame;
    tab.index = index;
    tab.title = title;
    tab.url = title.isEmpty() ? QString() : "https://" + title.toLower() + ".example/";
    tab.bundleIdentifier = QStringLiteral("com.example.browser");
    tab.iconData = std::move(icon);
    return tab;
}

GenericWindowTabsInfo reconcilerWindow(quint32 window, const QStringList& titles)
{
    GenericWindowTabsInfo info;
    info.id = window;
    info.ownerPID = reconcilerPID;
    QList<GenericTabInfo> tabs;
    for (int i = 0; i < titles.size(); ++i)
        tabs << reconcilerTab(window, i, titles[i], QByteArray("icon-" + titles[i].toUtf8()));
    if (tabs.size() == 1)
        info.singleTab = tabs.front();
    else
        info.tabs = tabs;
    return info;
}

Reconciler::GenericTabMap reconcilerMap(const QStringList& left, const QStringList& right)
{
    return {{31, reconcilerWindow(31, left)}, {32, reconcilerWindow(32, right)}};
}

WindowInfo reconcilerDestination(quint32 window)
{
    return WindowInfo{window, reconcilerPID, "Browser", QString("com.example.browser"), "Window",
                      window == 31 ? reconcilerLeftFrame : reconcilerRightFrame};
}

QStringList reconcilerTitles(const Reconciler::GenericTabMap& map, quint32 window)
{
    QStringList titles;
    for (const auto& tab : Reconciler::visibleTabs(map.value(window)))
        titles << tab.title;
    return titles;
}

} // namespace

TEST(BrowserTabMovePresentation, TemporaryTitles)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},          {"   ", true},           {" Untitled ", true},     {"UNTITLED TAB", true},
        {"\n untitled\t", true}, {"未命名", true},     {"未命名标签页", true},    {"Untitled document", false},
        {"Docs", false},     {"untitled-tab", false},
    };
    for (const auto& [title, temporary] : cases)
        EXPECT_EQ(Reconciler::isTemporaryTitle(QString::fromUtf8(title)), temporary) << title;
}

TEST(BrowserTabMovePresentation, AScannedTabBorrowsOnlyWhatItLacks)
{
    const GenericTabInfo moved = reconcilerTab(31, 0, "Docs", QByteArray("docs-icon"));
    struct Case {
        const char* name;
        GenericTabInfo candidate;
        GenericTabInfo expected;
    };
    GenericTabInfo untitled = reconcilerTab(32, 2, "Untitled");
    untitled.url = "about:blank";
    untitled.iconIsFallback = true;
    untitled.isSelected = true;
    GenericTabInfo untitledMerged = untitled;
    untitledMerged.title = "Docs";
    untitledMerged.url = moved.url;
    untitledMerged.iconData = moved.iconData;
    untitledMerged.iconIsFallback = false;

    const GenericTabInfo sameIcon = reconcilerTab(32, 1, "Docs (edited)", QByteArray("docs-icon"));
    const GenericTabInfo otherIcon = reconcilerTab(32, 1, "Docs (edited)", QByteArray("generic"));
    GenericTabInfo otherIconMerged = otherIcon;
    otherIconMerged.iconData = QByteArray("docs-icon");

    const Case cases[] = {
        {"untitled without icon takes title, address and icon", untitled, untitledMerged},
        {"a real title with the same icon stays", sameIcon, sameIcon},
        {"a real title with another icon takes only the icon", otherIcon, otherIconMerged},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reconciler::reconcile(c.candidate, moved), c.expected) << c.name;

    // A moved record without an icon lends nothing to a titled tab.
    GenericTabInfo plain = moved;
    plain.iconData.reset();
    EXPECT_EQ(Reconciler::reconcile(otherIcon, plain), otherIcon);
}

TEST(BrowserTabMovePresentation, RebuiltWindowsRenumberAndUseTheSingleTabField)
{
    const auto base = reconcilerWindow(32, {"S", "T"});
    const QRectF frame(5, 6, 700, 500);
    const auto one = Reconciler::windowTabs(base, {reconcilerTab(31, 3, "P")}, frame);
    EXPECT_TRUE(one.tabs.isEmpty());
    ASSERT_TRUE(one.singleTab);
    EXPECT_EQ(one.singleTab->id, "700:32:0:P");
    EXPECT_EQ(one.singleTab->windowID, 32u);
    EXPECT_EQ(one.singleTab->windowFrame, frame);
    EXPECT_EQ(one.singleTab->index, 0);

    const auto none = Reconciler::windowTabs(base, {}, frame);
    EXPECT_TRUE(none.tabs.isEmpty());
    EXPECT_FALSE(none.singleTab);
    EXPECT_EQ(none.id, 32u);

    const auto two = Reconciler::windowTabs(base, {reconcilerTab(32, 1, "T"), reconcilerTab(31, 0, "P")}, frame);
    EXPECT_FALSE(two.singleTab);
    ASSERT_EQ(two.tabs.size(), 2);
    EXPECT_EQ(two.tabs[1].id, "700:32:1:P");
    EXPECT_EQ(two.tabs[1].index, 1);
}

TEST(BrowserTabMovePresentation, APendingMoveIsLaidOverTheScanUntilTheScanShowsIt)
{
    const auto p = reconcilerTab(31, 0, "P", QByteArray("icon-P"));
    struct Case {
        const char* name;
        Reconciler::GenericTabMap scan;
        GenericTabInfo source;
        quint32 destination;
        int index;
        std::optional<QStringList> left;
        std::optional<QStringList> right;
        bool settled;
    };
    const Case cases[] = {
        {"the scan still shows it in the source window", reconcilerMap({"P", "Q", "R"}, {"S", "T"}), p, 32, 1,
         QStringList{"Q", "R"}, QStringList{"S", "P", "T"}, false},
        {"the scan already shows it at the index", reconcilerMap({"Q", "R"}, {"S", "P", "T"}), p, 32, 1,
         QStringList{"Q", "R"}, QStringList{"S", "P", "T"}, true},
        {"within one window", reconcilerMap({"P", "Q", "R"}, {"S", "T"}), p, 31, 2, QStringList{"Q", "R", "P"},
         QStringList{"S", "T"}, false},
        {"an index past the end puts it last", reconcilerMap({"P", "Q"}, {"S", "T"}), p, 32, 9, QStringList{"Q"},
         QStringList{"S", "T", "P"}, false},
        {"the last tab of the source window leaves it empty", reconcilerMap({"P"}, {"S", "T"}), p, 32, 0, QStringList{},
         QStringList{"P", "S", "T"}, false},
        {"two tabs like it, and a real title at the index", reconcilerMap({"Q", "P"}, {"P", "T"}),
         reconcilerTab(30, 4, "P"), 32, 1, std::nullopt, std::nullopt, false},
        {"two tabs like it, and an untitled tab at the index", reconcilerMap({"Q", "P"}, {"P", "Untitled"}),
         reconcilerTab(30, 4, "P"), 32, 1, QStringList{"Q", "P"}, QStringList{"P", "P"}, false},
        {"not found, no untitled tab at the index", reconcilerMap({"Q"}, {"S", "T"}), p, 32, 1, std::nullopt,
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto result = Reconciler::applyingConfirmedMove(c.scan, c.source, reconcilerDestination(c.destination), c.index);
        ASSERT_EQ(result.has_value(), c.left.has_value()) << c.name;
        if (!result)
            continue;
        EXPECT_EQ(reconcilerTitles(result->tabsByWindowID, 31), *c.left) << c.name;
        EXPECT_EQ(reconcilerTitles(result->tabsByWindowID, 32), *c.right) << c.name;
        EXPECT_EQ(result->isSettled, c.settled) << c.name;
        if (c.settled) {
            EXPECT_EQ(result->tabsByWindowID, c.scan) << c.name;
        }
        // Every tab of a rebuilt window carries its window and position.
        for (const quint32 window : {31u, 32u}) {
            const auto tabs = Reconciler::visibleTabs(result->tabsByWindowID.value(window));
            for (int i = 0; i < tabs.size(); ++i) {
                EXPECT_EQ(tabs[i].windowID, window) << c.name;
                EXPECT_EQ(tabs[i].index, i) << c.name;
                EXPECT_EQ(tabs[i].id, GenericTabInfo::makeID(reconcilerPID, window, i, tabs[i].title)) << c.name;
            }
        }
    }
}

TEST(BrowserTabMovePresentation, AScanShowingTheMoveWithoutItsIconIsPatchedAndStaysPending)
{
    auto scan = reconcilerMap({"Q"}, {"S", "P"});
    auto right = Reconciler::visibleTabs(scan[32]);
    right[1].iconData.reset();
    right[1].iconIsFallback = true;
    scan[32].tabs = right;
    const auto p = reconcilerTab(31, 0, "P", QByteArray("icon-P"));
    const auto result = Reconciler::applyingConfirmedMove(scan, p, reconcilerDestination(32), 1);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isSettled);
    const auto shown = Reconciler::visibleTabs(result->tabsByWindowID[32]);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].iconData, QByteArray("icon-P"));
    EXPECT_FALSE(shown[1].iconIsFallback);
    EXPECT_EQ(shown[1].windowFrame, reconcilerRightFrame);

    // The untitled tab at the index shows the moved page.
    auto fresh = reconcilerMap({"Q"}, {"S", "Untitled"});
    const auto kept = Reconciler::applyingConfirmedMove(fresh, reconcilerTab(30, 0, "Docs", QByteArray("d")),
                                                        reconcilerDestination(32), 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(reconcilerTitles(kept->tabsByWindowID, 32), QStringList({"S", "Docs"}));
    EXPECT_EQ(Reconciler::visibleTabs(kept->tabsByWindowID[32])[1].url, QString("https://docs.example/"));
}
