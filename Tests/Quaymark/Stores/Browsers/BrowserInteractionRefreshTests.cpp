#include "GenericTabInventoryFixture.hpp"

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"

// The refresh 80 ms after a click or tab shortcut in the frontmost browser: which events schedule
// one, what it refreshes, what ends it before it runs, and how close requests combine.

using namespace generictabs;
using namespace std::chrono_literals;

namespace {

using BrowserTabInteractionFilter::Interaction;
using platform::GlobalEventType;
namespace Flag = platform::ModifierFlag;

Interaction key(quint16 keyCode, quint64 flags)
{
    return {static_cast<unsigned>(GlobalEventType::KeyDown), keyCode, flags, std::nullopt};
}

Interaction click(QPointF at, GlobalEventType type = GlobalEventType::LeftMouseDown)
{
    return {static_cast<unsigned>(type), 0, 0, at};
}

class BrowserInteractionRefresh : public GenericTabInventoryFixture {
public:
    const std::optional<AppState::GenericTabInventoryValues::PendingInteraction>& pending() const
    {
        return state->genericTabInventoryValues().pendingBrowserTabInteraction;
    }
    qint64 windowScans() const { return state->browserWindowInventoryState().generation(); }
    // Lets the pending refresh run to its end: its delay, the window scan it waits for, the read.
    void runPendingRefresh()
    {
        h.advance(80ms);
        for (int i = 0; i < 25; ++i)
            h.advance(20ms);
        ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingAccessibilityTabs(); }));
        h.deliver();
    }
    bool tabsWereRead() const { return !state->genericTabsByWindowID().isEmpty(); }
};

} // namespace

TEST_F(BrowserInteractionRefresh, TabShortcutsAndClicksInTheTabStripScheduleARefresh)
{
    const QRectF frame = browser().windows.first().frame;
    struct Case {
        const char* name;
        Interaction event;
        bool schedules;
        bool windowInventory = false;
    };
    const Case cases[] = {
        {"Command-W", key(13, Flag::Command), true, true},
        {"Command-N", key(45, Flag::Command), true, true},
        {"Command-T", key(17, Flag::Command), true},
        {"Command-Shift-T", key(17, Flag::Command | Flag::Shift), true},
        {"Command-R", key(15, Flag::Command), true},
        {"Command-3", key(20, Flag::Command), true},
        {"Command-0", key(29, Flag::Command), true},
        {"Command-Right Arrow", key(124, Flag::Command), true},
        {"Control-Tab", key(48, Flag::Control), true},
        {"Control-Shift-Tab", key(48, Flag::Control | Flag::Shift), true},
        {"Command-A", key(0, Flag::Command), false},
        {"Option-W", key(13, Flag::Option), false},
        {"Tab alone", key(48, 0), false},
        {"click 50 points below the top", click(frame.topLeft() + QPointF(200, 50)), true},
        {"other-button click in the band", click(frame.topLeft() + QPointF(200, 10), GlobalEventType::OtherMouseDown), true},
        {"click 100 points below the top", click(frame.topLeft() + QPointF(1100, 100)), false},
        {"click outside every window", click(QPointF(1400, 900)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state->handleBrowserInteraction(c.event);
        ASSERT_EQ(pending().has_value(), c.schedules);
        if (!c.schedules)
            continue;
        EXPECT_EQ(pending()->bundleIdentifier, browserBundle);
        EXPECT_EQ(pending()->refreshesWindowInventory, c.windowInventory);
        EXPECT_TRUE(pending()->refreshesTabList);
        runPendingRefresh();
        EXPECT_FALSE(pending().has_value());
    }
}

TEST_F(BrowserInteractionRefresh, TheRefreshRunsAfterItsDelayAndReadsTheBrowsersTabs)
{
    const qint64 scansBefore = windowScans();
    state->handleBrowserInteraction(key(13, Flag::Command));
    h.advance(79ms);
    EXPECT_EQ(windowScans(), scansBefore);
    EXPECT_FALSE(tabsWereRead());
    runPendingRefresh();
    EXPECT_EQ(windowScans(), scansBefore + 1);
    EXPECT_EQ(titles(workWindow), (QStringList{"Inbox", "Docs", "Board"}));
}

TEST_F(BrowserInteractionRefresh, CloseRequestsCombineIntoOneRefreshThatKeepsTheWindowInventory)
{
    const qint64 scansBefore = windowScans();
    state->handleBrowserInteraction(key(13, Flag::Command)); // a window or tab closed
    h.advance(40ms);
    state->handleBrowserInteraction(key(17, Flag::Command)); // then a new tab
    ASSERT_TRUE(pending());
    EXPECT_TRUE(pending()->refreshesWindowInventory);
    h.advance(40ms);
    EXPECT_EQ(windowScans(), scansBefore) << "the first request was replaced, not run";
    runPendingRefresh();
    EXPECT_EQ(windowScans(), scansBefore + 1) << "one refresh, with the window list";
    EXPECT_TRUE(tabsWereRead());

    // A request after the refresh ran starts with its own wishes.
    state->handleBrowserInteraction(key(17, Flag::Command));
    ASSERT_TRUE(pending());
    EXPECT_FALSE(pending()->refreshesWindowInventory);
}

TEST_F(BrowserInteractionRefresh, ARefreshThatNoLongerFitsEndsBeforeItReads)
{
    struct Case {
        const char* name;
        std::function<void(BrowserInteractionRefresh&)> change;
    };
    const Case cases[] = {
        {"another application in front", [](BrowserInteractionRefresh& f) { f.h.desktop->activate(editorPid); }},
        {"the panel list scrolled", [](BrowserInteractionRefresh& f) { f.state->notePanelScrollActivity(); }},
        {"a drag started", [](BrowserInteractionRefresh& f) { f.h.panel->dragging = true; }},
        {"the browser's access checked anew", [](BrowserInteractionRefresh& f) { f.unlock(2); }},
        {"the panel hid with tab previews off",
         [](BrowserInteractionRefresh& f) {
             f.h.panel->shown = false;
             f.h.configuration->updateConfiguration(
                 [](QuaymarkConfiguration& c) { c.appearance.browserTabPreviewEnabled = false; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case: one that shows the browser in front and the panel.
        TearDown();
        h.state.reset();
        h.desktop = browserDesktop();
        h.panel->dragging = false;
        SetUp();
        const qint64 scansBefore = windowScans();
        state->handleBrowserInteraction(key(45, Flag::Command));
        ASSERT_TRUE(pending());
        h.advance(40ms);
        c.change(*this);
        runPendingRefresh();
        EXPECT_EQ(windowScans(), scansBefore);
        EXPECT_FALSE(tabsWereRead());
    }
}

TEST_F(BrowserInteractionRefresh, AHiddenPanelFollowsTheBrowserOnlyWithTabPreviewsOn)
{
    h.panel->shown = false;
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.appearance.browserTabPreviewEnabled = true;
        c.appearance.browserModuleEnabled = false;
    });
    state->handleBrowserInteraction(key(17, Flag::Command));
    EXPECT_FALSE(pending());
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserModuleEnabled = true; });
    state->handleBrowserInteraction(key(17, Flag::Command));
    ASSERT_TRUE(pending());
    runPendingRefresh();
    EXPECT_TRUE(tabsWereRead()) << "the forced read runs with the panel hidden";
}

TEST_F(BrowserInteractionRefresh, ABrowserWithoutListedWindowsRefreshesItsWindowsAtMostEveryOneAndAHalfSeconds)
{
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.appearance.browserTabPreviewEnabled = true;
        c.appearance.browserModuleEnabled = true;
    });
    ASSERT_TRUE(h.desktop->closeWindow(workWindow));
    ASSERT_TRUE(h.desktop->closeWindow(otherWindow));
    h.panel->shown = true;
    state->refreshBrowserWindowInventory(false, std::nullopt);
    h.deliver();
    h.panel->shown = false;
    ASSERT_TRUE(browser().windows.isEmpty());
    h.desktop->activate(browserPid);

    const qint64 scansBefore = windowScans();
    state->handleBrowserInteraction(click(QPointF(500, 500)));
    ASSERT_TRUE(pending());
    EXPECT_TRUE(pending()->refreshesWindowInventory);
    runPendingRefresh();
    EXPECT_EQ(windowScans(), scansBefore + 1);

    h.advance(500ms); // about 1.1 s after the first
    state->handleBrowserInteraction(key(17, Flag::Command));
    EXPECT_FALSE(pending()) << "within 1.5 s of the last one";
    h.advance(500ms);
    state->handleBrowserInteraction(key(17, Flag::Command));
    EXPECT_TRUE(pending());
}

TEST_F(BrowserInteractionRefresh, TheMonitorHandsOnlyTabShortcutsAndClicksToTheRefresh)
{
    h.startState();
    h.panel->shown = true;
    h.events->setPointerLocation(browser().windows.first().frame.topLeft() + QPointF(300, 20));
    h.events->send({GlobalEventType::KeyDown, 0, Flag::Command}); // Command-A
    h.events->send({GlobalEventType::KeyDown, 13, 0});            // typing "w"
    h.deliver();
    EXPECT_FALSE(pending());
    h.events->send({GlobalEventType::LeftMouseDown, 0, 0});
    h.deliver();
    ASSERT_TRUE(pending()) << "a click in the tab strip, at the pointer's location";
    EXPECT_EQ(h.events->monitorCount(), 1);
}

TEST_F(BrowserInteractionRefresh, WhileATabMovesBrowserEventsScheduleNothing)
{
    ChromeTabInfo moved;
    moved.id = QStringLiteral("1:1");
    moved.chromeWindowID = QStringLiteral("1");
    moved.chromeTabID = QStringLiteral("1");
    ChromeWindowTabsInfo destination;
    destination.chromeWindowID = QStringLiteral("2");
    ASSERT_TRUE(state->beginChromeTabMove(moved, destination, 0));
    state->handleBrowserInteraction(key(17, Flag::Command));
    EXPECT_FALSE(pending());
    state->finishChromeTabMove(ChromeTabMoveOutcome::moved);
    state->handleBrowserInteraction(key(17, Flag::Command));
    EXPECT_TRUE(pending());
}

// Command-R in the frontmost browser asks for its selected tab's favicon again; other tab
// shortcuts do not.
TEST_F(BrowserInteractionRefresh, AReloadAsksForTheSelectedTabsFaviconAgain)
{
    const auto tab = [](QString id, QString url, bool selected) {
        GenericTabInfo made;
        made.id = std::move(id);
        made.title = made.id;
        made.url = std::move(url);
        made.bundleIdentifier = browserBundle;
        made.iconData = QByteArray("icon");
        made.isSelected = selected;
        return made;
    };
    GenericWindowTabsInfo window;
    window.id = workWindow;
    window.ownerPID = browserPid;
    window.tabs = {tab(QStringLiteral("a"), QStringLiteral("https://mail.example/"), false),
                   tab(QStringLiteral("b"), QStringLiteral("https://docs.example/"), true)};
    state->setGenericTabsByWindowID({{workWindow, window}});
    const std::optional<BrowserTabFaviconKey> selected = BrowserTabFaviconKey::forTab(window.tabs[1]);
    ASSERT_TRUE(selected);
    ASSERT_FALSE(state->pendingBrowserFaviconRefreshes().contains(*selected)) << "the shown icons ask for nothing";

    state->handleBrowserInteraction(key(17, Flag::Command)); // Command-T
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().contains(*selected));
    state->handleBrowserInteraction(key(15, Flag::Command)); // Command-R
    EXPECT_TRUE(state->pendingBrowserFaviconRefreshes().contains(*selected));
    EXPECT_FALSE(state->pendingBrowserFaviconRefreshes().contains(*BrowserTabFaviconKey::forTab(window.tabs[0])));
}
