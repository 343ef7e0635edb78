#include "Views/Browsers/BrowserTabRowModel.hpp"

#include "Services/TabHistory/BrowserClosedTabStore.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using Item = BrowserTabTrailingItem;
using Background = BrowserTabRowBackground;

namespace {

ChromeTabInfo chromeTab(const QString& tabID, bool active = false)
{
    ChromeTabInfo tab;
    tab.chromeWindowID = QStringLiteral("7");
    tab.chromeTabID = tabID;
    tab.id = QStringLiteral("7:") + tabID;
    tab.title = QStringLiteral("Tab ") + tabID;
    tab.url = QStringLiteral("https://example.com/") + tabID;
    tab.isActive = active;
    return tab;
}

ChromeWindowTabsInfo chromeWindow(QList<ChromeTabInfo> tabs)
{
    ChromeWindowTabsInfo window;
    window.id = QStringLiteral("7");
    window.chromeWindowID = QStringLiteral("7");
    window.systemWindowID = 70;
    window.tabs = std::move(tabs);
    return window;
}

WindowInfo systemWindow(quint32 id, qint32 pid)
{
    WindowInfo window;
    window.id = id;
    window.ownerPID = pid;
    return window;
}

} // namespace

TEST(BrowserTabRowModel, TheTrailingItemsAndTheirReserveFollowHoverLoadingAndAudio)
{
    struct Case {
        const char* name;
        bool loading, audible, hovering;
        QList<Item> items;
        double reserve;
    };
    const QList<Case> cases{
        {"idle", false, false, false, {}, 0},
        {"loading", true, false, false, {Item::loading}, 22},
        {"audible", false, true, false, {Item::audio}, 22},
        {"loading and audible: loading wins", true, true, false, {Item::loading}, 22},
        {"hovered", false, false, true, {Item::close}, 22},
        {"hovered and audible: speaker, then close", false, true, true, {Item::audio, Item::close}, 40},
        {"hovered while loading: close, not loading", true, false, true, {Item::close}, 22},
        {"hovered, loading, audible", true, true, true, {Item::audio, Item::close}, 40},
    };
    for (const auto& c : cases) {
        const auto items = BrowserTabRowModel::trailingItems(c.loading, c.audible, c.hovering);
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_DOUBLE_EQ(BrowserTabRowModel::trailingReserve(items.size()), c.reserve) << c.name;
    }
}

TEST(BrowserTabRowModel, BackgroundsTakeTheFirstThatApplies)
{
    struct Case {
        bool multi, current, hovering, highlighted;
        Background expected;
    };
    const QList<Case> cases{
        {false, false, false, false, Background::none},
        {true, true, true, true, Background::multiSelected},
        {false, true, true, true, Background::current},
        {false, false, true, false, Background::hover},
        {false, false, false, true, Background::hover},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserTabRowModel::background(c.multi, c.current, c.hovering, c.highlighted), c.expected)
            << c.multi << c.current << c.hovering << c.highlighted;
}

TEST(BrowserTabRowModel, AChromeRowsLookComesFromTheListsStateAndTheTab)
{
    const ChromeTabInfo active = chromeTab(QStringLiteral("1"), true);
    ChromeTabInfo audible = chromeTab(QStringLiteral("2"));
    audible.audioState = ChromeTabAudioState::audible;
    const ChromeWindowTabsInfo window = chromeWindow({active, audible});
    const WindowInfo shown = systemWindow(70, 500);

    BrowserTabRowListState inActiveWindow;
    inActiveWindow.activeWindowID = 70;
    BrowserTabRowListState otherWindowActive = inActiveWindow;
    otherWindowActive.activeWindowID = 71;
    BrowserTabRowListState selected = inActiveWindow;
    selected.selection.modifiedClick(active.id, {active.id, audible.id}, BrowserTabRowModel::group(window), true, false);
    BrowserTabRowListState selectedElsewhere = inActiveWindow;
    selectedElsewhere.selection.modifiedClick(active.id, {active.id}, BrowserTabSelectionGroup::chrome(QStringLiteral("8")),
                                             true, false);
    BrowserTabRowListState highlighted;
    highlighted.previewHighlightID = QStringLiteral("chrome:7:2");
    BrowserTabRowListState loading;
    loading.loadingTabIDs = {audible.id};

    // Values: a reference member bound to a temporary of the list below would dangle.
    struct Case {
        const char* name;
        ChromeTabInfo tab;
        BrowserTabRowListState list;
        bool hovering;
        Background background;
        QList<Item> trailing;
    };
    const QList<Case> cases{
        {"active tab of the active window: the card", active, inActiveWindow, false, Background::current, {}},
        {"active tab of another window: no card", active, otherWindowActive, false, Background::none, {}},
        {"no active window: no card", active, BrowserTabRowListState{}, false, Background::none, {}},
        {"multi-selected active tab: only the selection fill", active, selected, false, Background::multiSelected, {}},
        {"same id selected in another window", active, selectedElsewhere, false, Background::current, {}},
        {"highlighted by the preview drawer", audible, highlighted, false, Background::hover, {Item::audio}},
        {"loading and not hovered", audible, loading, false, Background::none, {Item::loading}},
        {"loading and hovered", audible, loading, true, Background::hover, {Item::audio, Item::close}},
    };
    for (const auto& c : cases) {
        const BrowserTabRowDrawn drawn = BrowserTabRowModel::chrome(c.tab, window, shown, c.list, c.hovering);
        EXPECT_EQ(drawn.background, c.background) << c.name;
        EXPECT_EQ(drawn.trailing, c.trailing) << c.name;
        EXPECT_EQ(drawn.rowID, BrowserTabPreviewTarget::chrome(c.tab, window, 500, shown.frame).id) << c.name;
        EXPECT_EQ(drawn.title, c.tab.title) << c.name;
        EXPECT_FALSE(drawn.tooltip) << c.name << ": Chrome rows carry no tip";
    }
}

TEST(BrowserTabRowModel, AnotherBrowsersRowUsesItsSelectedFlagTheAudibleSetAndTheCleanedTitle)
{
    GenericTabInfo tab;
    tab.ownerPID = 42;
    tab.windowID = 9;
    tab.title = QStringLiteral("  Inbox  ");
    tab.id = GenericTabInfo::makeID(42, 9, 0, tab.title);
    tab.isSelected = true;
    GenericWindowTabsInfo window;
    window.id = 9;
    window.ownerPID = 42;
    window.tabs = {tab};
    BrowserTabRowListState list;
    list.activeWindowID = 9;
    list.audibleGenericTabIDs = {tab.id};

    const BrowserTabRowDrawn drawn = BrowserTabRowModel::generic(tab, window, systemWindow(9, 42), list, false);
    EXPECT_EQ(drawn.background, Background::current);
    EXPECT_EQ(drawn.trailing, QList<Item>{Item::audio});
    EXPECT_EQ(drawn.title, QStringLiteral("Inbox"));
    EXPECT_EQ(drawn.tooltip, QStringLiteral("Inbox"));
    EXPECT_FALSE(drawn.isStale);
    EXPECT_EQ(drawn.rowID, BrowserTabPreviewTarget::accessibility(tab).id);

    // A window whose browser did not answer keeps its rows, marked, and its tips say why.
    GenericWindowTabsInfo unanswered = window;
    unanswered.isStale = true;
    const BrowserTabRowDrawn stale = BrowserTabRowModel::generic(tab, unanswered, systemWindow(9, 42), list, false);
    EXPECT_TRUE(stale.isStale);
    EXPECT_EQ(stale.title, QStringLiteral("Inbox"));
    ASSERT_TRUE(stale.tooltip.has_value());
    EXPECT_TRUE(stale.tooltip->startsWith(QStringLiteral("Inbox\n")));
    EXPECT_TRUE(stale.tooltip->contains(QStringLiteral("not answering")));
    EXPECT_NE(stale, drawn) << "the row is drawn again when its browser stops or starts answering";

    // A window behind its browser's dialog is drawn live; its tip names the dialog, not a silence.
    GenericWindowTabsInfo underDialog = window;
    underDialog.isBehindDialog = true;
    const BrowserTabRowDrawn behind = BrowserTabRowModel::generic(tab, underDialog, systemWindow(9, 42), list, false);
    EXPECT_FALSE(behind.isStale);
    ASSERT_TRUE(behind.tooltip.has_value());
    EXPECT_TRUE(behind.tooltip->startsWith(QStringLiteral("Inbox\n")));
    EXPECT_TRUE(behind.tooltip->contains(QStringLiteral("dialog")));
    EXPECT_FALSE(behind.tooltip->contains(QStringLiteral("not answering")));

    // Why a close left the tab open: on the row of that tab alone, in its tip after its title.
    BrowserTabRowListState noted = list;
    noted.genericTabNotes.insert(tab.lastingID(), QStringLiteral("The browser didn't close this tab"));
    noted.genericTabNotes.insert(QStringLiteral("another"), QStringLiteral("not this one"));
    const BrowserTabRowDrawn told = BrowserTabRowModel::generic(tab, window, systemWindow(9, 42), noted, false);
    EXPECT_EQ(told.note, QStringLiteral("The browser didn't close this tab"));
    EXPECT_EQ(told.tooltip, QStringLiteral("Inbox\nThe browser didn't close this tab"));
    EXPECT_NE(told, drawn) << "the row is drawn again when its note comes";
    EXPECT_EQ(drawn.note, std::nullopt);

    // A selection of the same window number in another process is another window.
    list.selection.modifiedClick(tab.id, {tab.id}, BrowserTabSelectionGroup::accessibility(43, 9), true, false);
    EXPECT_EQ(BrowserTabRowModel::generic(tab, window, systemWindow(9, 42), list, false).background, Background::current);
    list.selection.modifiedClick(tab.id, {tab.id}, BrowserTabRowModel::group(window), true, false);
    EXPECT_EQ(BrowserTabRowModel::generic(tab, window, systemWindow(9, 42), list, false).background,
              Background::multiSelected);
}

TEST(BrowserTabRowModel, FaviconKeysAreTheAddressOrIdWithTheByteCount)
{
    ChromeTabInfo tab = chromeTab(QStringLiteral("1"));
    EXPECT_EQ(BrowserTabRowModel::faviconCacheKey(tab), std::nullopt) << "no favicon, no key";
    EXPECT_TRUE(BrowserTabRowModel::chrome(tab, chromeWindow({tab}), systemWindow(70, 1), {}, false).usesChromeDefaultIcon);
    tab.faviconData = QByteArray(123, 'x');
    EXPECT_EQ(BrowserTabRowModel::faviconCacheKey(tab), QStringLiteral("https://example.com/1|123"));
    ChromeTabInfo sameAddress = tab;
    sameAddress.faviconData = QByteArray(124, 'x');
    EXPECT_NE(BrowserTabRowModel::faviconCacheKey(sameAddress), BrowserTabRowModel::faviconCacheKey(tab));
    EXPECT_FALSE(BrowserTabRowModel::chrome(tab, chromeWindow({tab}), systemWindow(70, 1), {}, false).usesChromeDefaultIcon);

    GenericTabInfo generic;
    generic.id = QStringLiteral("42:9:0:Inbox");
    EXPECT_EQ(BrowserTabRowModel::faviconCacheKey(generic), std::nullopt);
    generic.iconData = QByteArray(7, 'y');
    EXPECT_EQ(BrowserTabRowModel::faviconCacheKey(generic), QStringLiteral("generic:42:9:0:Inbox:7"));
}

TEST(BrowserTabRowModel, DropOwnersNameTheFamilyAndTheTab)
{
    GenericTabInfo generic;
    generic.id = QStringLiteral("42:9:0:Inbox");
    EXPECT_EQ(BrowserTabRowModel::dropOwnerID(chromeTab(QStringLiteral("3"))), QStringLiteral("chrome-browser-tab:7:3"));
    EXPECT_EQ(BrowserTabRowModel::dropOwnerID(generic), QStringLiteral("generic-browser-tab:42:9:0:Inbox"));
}

TEST(BrowserTabRowModel, AJustReopenedTabShowsItsClosedTitleWhileItShowsItsAddress)
{
    ManualScheduler scheduler;
    BrowserClosedTabStore::Dependencies deps;
    deps.scheduler = &scheduler;
    BrowserClosedTabStore closed(deps);
    BrowserClosedTabStore::installShared(&closed);
    ChromeTabInfo tab = chromeTab(QStringLiteral("3"), true);
    tab.title = tab.url;
    const ChromeWindowTabsInfo window = chromeWindow({tab});
    EXPECT_EQ(BrowserTabRowModel::chrome(tab, window, systemWindow(70, 42), {}, false).title, tab.url);

    closed.reopen({tab.url, QStringLiteral("Quarterly report"), QStringLiteral("com.google.Chrome"), scheduler.clock().now()});
    EXPECT_EQ(BrowserTabRowModel::chrome(tab, window, systemWindow(70, 42), {}, false).title, QStringLiteral("Quarterly report"));
    tab.title = QStringLiteral("Quarterly report – Q3");
    EXPECT_EQ(BrowserTabRowModel::chrome(tab, window, systemWindow(70, 42), {}, false).title, tab.title) << "loaded";
    BrowserClosedTabStore::installShared(nullptr);
}
