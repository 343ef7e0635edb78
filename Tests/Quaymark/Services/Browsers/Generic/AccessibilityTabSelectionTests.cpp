#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserTabShortcutIdentityPolicy.hpp"

#include "Quaymark/Services/Browsers/BrowserTabsDesktop.hpp"
#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/StallingAccessibility.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;
using namespace browsertabs;

namespace {

using Indexed = AccessibilityTabsService::IndexedTab;

QList<Indexed> strip(std::initializer_list<std::tuple<int, const char*, const char*, bool>> rows)
{
    QList<Indexed> tabs;
    for (const auto& [index, title, url, selected] : rows)
        tabs.append({index, QString::fromUtf8(title), url ? std::optional<QString>(QString::fromUtf8(url)) : std::nullopt,
                     selected, {}});
    return tabs;
}

std::optional<int> indexOf(const std::optional<Indexed>& tab)
{
    return tab ? std::optional<int>(tab->index) : std::nullopt;
}

} // namespace

TEST(TabRefindRules, EachRuleOnTheSameStrips)
{
    // Strip after "Inbox" (index 0) closed: everything moved one to the left.
    const auto shifted = strip({{0, "Docs", nullptr, true}, {1, "Board", nullptr, false}, {2, "Board", nullptr, false}});
    // Plain selection takes whatever sits at the index.
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingSelectionTab(0, "Inbox", shifted)), 0);
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingSelectionTab(5, "Docs", shifted)), 0);
    // Index and title, else the one tab with the title; two of them is no answer.
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingTab(1, "Docs", shifted)), 0);
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingTab(2, "Board", shifted)), 2);
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingTab(0, "Board", shifted)), std::nullopt);
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingTab(0, "Inbox", shifted)), std::nullopt);

    // Commands never take a tab by its index alone.
    GenericTabInfo inbox;
    inbox.index = 0;
    inbox.title = "Inbox";
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingCommandTab(inbox, shifted)), std::nullopt);
    GenericTabInfo docs;
    docs.index = 1;
    docs.title = "Docs";
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingCommandTab(docs, shifted)), 0);

    // A unique address wins over index and title; a shared one falls back to them.
    const auto withAddresses = strip({{0, "A", "https://x/", false}, {1, "B", "https://y/", true}, {2, "C", "https://y/", false}});
    GenericTabInfo moved;
    moved.index = 2;
    moved.title = "Renamed";
    moved.url = "https://x/";
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingCommandTab(moved, withAddresses)), 0);
    GenericTabInfo shared;
    shared.index = 2;
    shared.title = "C";
    shared.url = "https://y/";
    EXPECT_EQ(indexOf(AccessibilityTabsService::matchingCommandTab(shared, withAddresses)), 2);
}

TEST(TabRefindRules, ShortcutIdentityPolicy)
{
    using C = BrowserTabShortcutIdentityCandidate;
    const QList<C> candidates{{0, "Mail", QString("https://m/"), false},
                              {1, "Docs v2", QString("https://d/"), true},
                              {2, "Docs", QString("https://d/"), false},
                              {3, "Same", std::nullopt, false},
                              {4, "Same", std::nullopt, false}};
    struct Case {
        int cachedIndex;
        QString title;
        std::optional<QString> url;
        std::optional<int> expected;
    } cases[] = {
        {1, "Docs", QString("https://d/"), 1},  // the selected tab still at its index, renamed
        {2, "Docs", QString("https://d/"), 2},  // two share the address: the title decides
        {7, "Mail", QString("https://m/"), 0},  // the one tab with the address
        {7, "Mail", QString(), 0},              // an empty address: titles only
        {7, "Same", std::nullopt, std::nullopt}, // ambiguous title
        {7, "Gone", QString("https://g/"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserTabShortcutIdentityPolicy::matchingIndex(c.cachedIndex, c.title, c.url, candidates), c.expected)
            << qPrintable(c.title) << " at " << c.cachedIndex;
}

TEST_F(BrowserTabsDesktop, SelectsByIndexFirstAndBringsTheWindowForwardWithFocus)
{
    desktop->raiseWindow(otherWindow);
    desktop->activate(editorPid);
    // The strip changed since the scan: the tab at index 2 is now called "Board", not "Old title".
    ASSERT_TRUE(service->activate(remembered(workWindow, 2, "Old title"), false, true));
    EXPECT_EQ(selectedTitle(workWindow), QString("Board"));
    EXPECT_EQ(desktop->frontmostPid(), browserPid);
    EXPECT_EQ(desktop->focusedWindow(browserPid)->number, workWindow);
    EXPECT_EQ(sleeper->sleepCount(), 0); // the browser answered at once

    // Only when the index is gone does a unique title decide.
    ASSERT_TRUE(service->activate(remembered(workWindow, 9, "Docs"), false, false));
    EXPECT_EQ(selectedTitle(workWindow), QString("Docs"));
    EXPECT_FALSE(service->activate(remembered(workWindow, 9, "Nowhere"), false, false));
}

TEST_F(BrowserTabsDesktop, StableIdentityFollowsTheShortcutRule)
{
    // "Docs" moved from index 1 to 0 after "Inbox" closed; index 1 now holds "Board".
    desktop->closeTab(browserPid, "t1");
    ASSERT_TRUE(service->activate(remembered(workWindow, 1, "Docs"), true, true));
    EXPECT_EQ(selectedTitle(workWindow), QString("Docs"));
    // Two tabs of one title and no address: no identity, nothing selected.
    desktop->addTab(workWindow, tab("t5", "Board", "https://board.example/2"));
    EXPECT_FALSE(service->activate(remembered(workWindow, 7, "Board"), true, false));
    EXPECT_EQ(selectedTitle(workWindow), QString("Docs"));
}

TEST_F(BrowserTabsDesktop, ABrowserThatIgnoresPressIsSelectedThroughItsValue)
{
    SimulatedBrowserTraits traits;
    traits.ignoresTabPress = true;
    desktop->browserBehavior().setTraits(browserPid, traits);
    ASSERT_TRUE(service->activate(remembered(workWindow, 2, "Board"), false, false));
    EXPECT_EQ(selectedTitle(workWindow), QString("Board"));
    // The press went unanswered for the whole first wait, in steps of at most 0.02 s.
    EXPECT_EQ(clock.monotonic(), AccessibilityTabsService::selectionTimeout);
    EXPECT_LE(sleeper->longest(), Duration(20));

    // A browser that takes neither fails after both waits.
    traits.ignoresTabValue = true;
    desktop->browserBehavior().setTraits(browserPid, traits);
    desktop->selectTab(browserPid, "t1");
    const Duration start = clock.monotonic();
    EXPECT_FALSE(service->activate(remembered(workWindow, 1, "Docs"), false, false));
    EXPECT_EQ(clock.monotonic() - start,
              AccessibilityTabsService::selectionTimeout + AccessibilityTabsService::forcedSelectionTimeout);
    EXPECT_EQ(selectedTitle(workWindow), QString("Inbox"));
}

// A browser that stops a moment (busy or swapping) as a tab of it is selected: the selection
// waits for it to answer again, the press it took meanwhile coming then, and a read it cut short
// finds no tab at another's place.
TEST_F(BrowserTabsDesktop, ASelectionThroughABrowserThatStallsWaitsForItsAnswer)
{
    struct Case {
        const char* name;
        StallingAccessibility::Moment stopsAt;
    };
    const QList<Case> cases{
        {"the tab's press is taken late", stalling::pressOf(QStringLiteral("sim:%1:tab:t3").arg(browserPid))},
        {"the strip's read is cut short", stalling::readOf(QStringLiteral("AXTitle"), QStringLiteral("sim:%1:tab:t2").arg(browserPid))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto stalling = std::make_shared<StallingAccessibility>(platform.accessibility, clock, c.stopsAt, Duration(1500));
        deps.accessibility = stalling;
        makeService();
        sleeper->setOnSleep([stalling](Duration) { stalling->tick(); });
        ASSERT_EQ(selectedTitle(workWindow), QStringLiteral("Inbox"));
        EXPECT_TRUE(service->activate(remembered(workWindow, 2, "Board"), false, false));
        EXPECT_TRUE(stalling->hasStopped()) << "the browser never stalled";
        stalling->runAgain();
        EXPECT_EQ(selectedTitle(workWindow), QStringLiteral("Board"));
    }
}

TEST_F(BrowserTabsDesktop, FailsWithoutTrustOrWindow)
{
    const auto tabInfo = remembered(workWindow, 1, "Docs");
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_FALSE(service->activate(tabInfo, false, false));
    EXPECT_FALSE(service->focusWindowForBrowserInteraction({workWindow, browserPid, false, {}, std::nullopt}));
    EXPECT_EQ(service->observeShortcutInventory(tabInfo, BrowserTabShortcutTabCountExpectation::any()),
              BrowserTabShortcutInventoryObservation{});
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Allowed);

    desktop->closeWindow(workWindow);
    EXPECT_FALSE(service->activate(tabInfo, false, true));
    EXPECT_EQ(selectedTitle(otherWindow), QString("News"));
    EXPECT_EQ(desktop->frontmostPid(), editorPid); // nothing was brought forward
}

TEST_F(BrowserTabsDesktop, FocusingAWindowForAKeyboardShortcut)
{
    desktop->raiseWindow(otherWindow);
    ASSERT_TRUE(service->focusWindowForBrowserInteraction({workWindow, browserPid, false, {}, std::nullopt}));
    EXPECT_EQ(desktop->focusedWindow(browserPid)->number, workWindow);
    EXPECT_EQ(desktop->frontmostPid(), browserPid);

    // The application does not come forward (it stays hidden behind the editor): no focus.
    const auto app = platform.accessibility->applicationElement(browserPid);
    const auto element = desktop->accessibility().windowElement(workWindow);
    desktop->activate(editorPid);
    const Duration start = clock.monotonic();
    EXPECT_FALSE(service->waitForBrowserKeyboardFocus(std::nullopt, element, app, seconds(0.25)));
    EXPECT_EQ(clock.monotonic() - start, seconds(0.25));
    // With a tab index, that tab must be the selected one too.
    desktop->activate(browserPid);
    EXPECT_TRUE(service->waitForBrowserKeyboardFocus(0, element, app, seconds(0.25)));
    EXPECT_FALSE(service->waitForBrowserKeyboardFocus(1, element, app, seconds(0.25)));
}

TEST_F(BrowserTabsDesktop, KeyCommandsReachTheBrowserProcessWhateverIsFrontmost)
{
    ASSERT_EQ(desktop->frontmostPid(), editorPid);
    desktop->raiseWindow(workWindow);
    desktop->activate(editorPid);
    ASSERT_TRUE(service->postCommandW(browserPid));
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board"})); // the selected "Inbox" closed
    EXPECT_NE(desktop->window(editorWindow), nullptr);               // the frontmost editor kept its window

    ASSERT_TRUE(service->postCommand(platform::VirtualKey::T, browserPid));
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board", "New Tab"}));
    EXPECT_EQ(selectedTitle(workWindow), QString("New Tab"));

    auto& keys = desktop->keyEvents();
    const QList<platform::SimulatedKeyEvents::Posted> expected{
        {{13, true, 0x100000, {}}, browserPid}, {{13, false, 0x100000, {}}, browserPid},
        {{17, true, 0x100000, {}}, browserPid}, {{17, false, 0x100000, {}}, browserPid}};
    EXPECT_EQ(keys.posted(), expected);

    // No event can be made: false, and the browser sees nothing.
    keys.clear();
    keys.setFailsToPost(true);
    EXPECT_FALSE(service->postShortcut(platform::VirtualKey::N, AccessibilityTabsService::commandShiftFlags, browserPid));
    EXPECT_FALSE(service->navigate("https://x.example/", browserPid));
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(titles(workWindow), QStringList({"Docs", "Board", "New Tab"}));
}

TEST_F(BrowserTabsDesktop, NavigateTypesTheWholeAddressInOneEvent)
{
    desktop->raiseWindow(workWindow);
    const QString address = QString::fromUtf8("https://例え.example/søk?q=Grüße");
    sleeper->setOnSleep([&](Duration) {
        // The pause comes right after command-L, before any typing.
        EXPECT_EQ(desktop->keyEvents().posted().size(), 2);
        EXPECT_TRUE(desktop->browserBehavior().addressField(browserPid).has_value());
    });
    ASSERT_TRUE(service->navigate(address, browserPid));
    EXPECT_EQ(sleeper->slept(), AccessibilityTabsService::typingDelay);

    const auto posted = desktop->keyEvents().posted();
    ASSERT_EQ(posted.size(), 6);
    EXPECT_EQ(posted[0].event, (platform::KeyEvent{37, true, 0x100000, {}}));
    EXPECT_EQ(posted[2].event, (platform::KeyEvent{0, true, 0, address}));
    EXPECT_EQ(posted[3].event, (platform::KeyEvent{0, false, 0, address}));
    EXPECT_EQ(posted[4].event, (platform::KeyEvent{36, true, 0, {}}));
    for (const auto& p : posted)
        EXPECT_EQ(p.targetPid, browserPid);
    // The browser loaded it into the selected tab.
    const auto* w = desktop->browserWindowFor(workWindow);
    EXPECT_EQ(QUrl(w->tabs.at(0).url), QUrl::fromUserInput(address));
    EXPECT_FALSE(desktop->browserBehavior().addressField(browserPid));
}

TEST_F(BrowserTabsDesktop, ObservingTheTabCountAfterACommand)
{
    desktop->raiseWindow(workWindow);
    const auto docs = remembered(workWindow, 1, "Docs", true);
    ASSERT_TRUE(service->postCommand(platform::VirtualKey::T, browserPid));
    const auto grown = service->observeShortcutInventory(docs, BrowserTabShortcutTabCountExpectation::moreThan(3));
    ASSERT_TRUE(grown.didMeetExpectation);
    ASSERT_TRUE(grown.activeTab.has_value());
    EXPECT_EQ(grown.activeTab->title, QString("New Tab"));
    EXPECT_EQ(grown.activeTab->index, 3);
    EXPECT_EQ(grown.activeTab->id, GenericTabInfo::makeID(browserPid, workWindow, 3, "New Tab"));
    EXPECT_EQ(grown.activeTab->windowFrame, QRectF(0, 30, 1200, 800));
    EXPECT_EQ(grown.activeTab->bundleIdentifier, QString("com.brave.Browser"));
    EXPECT_TRUE(grown.activeTab->isSelected);

    // The count is right but no tab reads as selected among several: no active tab can be told.
    auto traits = desktop->browserBehavior().traits(browserPid);
    traits.hidesTabSelection = true;
    desktop->browserBehavior().setTraits(browserPid, traits);
    Duration start = clock.monotonic();
    EXPECT_EQ(service->observeShortcutInventory(docs, BrowserTabShortcutTabCountExpectation::any()),
              BrowserTabShortcutInventoryObservation{});
    EXPECT_EQ(clock.monotonic() - start, AccessibilityTabsService::shortcutObservationTimeout);
    traits.hidesTabSelection = false;
    desktop->browserBehavior().setTraits(browserPid, traits);

    // A count that does not change is watched for the whole 0.7 s.
    start = clock.monotonic();
    EXPECT_FALSE(service->observeShortcutInventory(docs, BrowserTabShortcutTabCountExpectation::fewerThan(4)).didMeetExpectation);
    EXPECT_EQ(clock.monotonic() - start, AccessibilityTabsService::shortcutObservationTimeout);
}

TEST_F(BrowserTabsDesktop, ObservingAWindowThatClosedWithItsLastTab)
{
    desktop->raiseWindow(otherWindow);
    const auto news = remembered(otherWindow, 0, "News", true);
    ASSERT_TRUE(service->postCommandW(browserPid));
    ASSERT_EQ(desktop->window(otherWindow), nullptr);

    const auto closed = service->observeShortcutInventory(news, BrowserTabShortcutTabCountExpectation::fewerThan(1));
    EXPECT_TRUE(closed.didMeetExpectation);
    EXPECT_FALSE(closed.activeTab);
    EXPECT_EQ(clock.monotonic(), Duration(0));

    const auto grown = service->observeShortcutInventory(news, BrowserTabShortcutTabCountExpectation::moreThan(0));
    EXPECT_FALSE(grown.didMeetExpectation);
    EXPECT_EQ(clock.monotonic(), AccessibilityTabsService::shortcutObservationTimeout);
    EXPECT_TRUE(service->observeShortcutInventory(news, BrowserTabShortcutTabCountExpectation::any()).didMeetExpectation);
}

TEST_F(BrowserTabsDesktop, TabCountWaits)
{
    const auto element = desktop->accessibility().windowElement(workWindow);
    // The browser adds a tab 0.1 s after it was asked.
    sleeper->setOnSleep([&](Duration now) {
        if (now == Duration(100))
            desktop->addTab(workWindow, tab("t9", "Late", "https://late.example/"));
    });
    EXPECT_TRUE(service->waitForTabCountAbove(3, element));
    EXPECT_EQ(clock.monotonic(), Duration(100));
    sleeper->setOnSleep({});
    const Duration start = clock.monotonic();
    EXPECT_FALSE(service->waitForTabCountAbove(4, element));
    EXPECT_EQ(clock.monotonic() - start, AccessibilityTabsService::tabCountAboveTimeout);
    EXPECT_FALSE(service->waitForTabCountBelow(4, element));
    EXPECT_EQ(clock.monotonic() - start,
              AccessibilityTabsService::tabCountAboveTimeout + AccessibilityTabsService::tabCountBelowTimeout);
    // A window that went away has no strip to read, which is not fewer tabs.
    desktop->closeWindow(workWindow);
    EXPECT_FALSE(service->waitForTabCountBelow(1, element));
}
