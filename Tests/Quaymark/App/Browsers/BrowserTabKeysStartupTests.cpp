#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"


#include <latch>

// The four tab keys of the started program on the demo desktop, on a Chrome tab (driven by script
// and a key posted to Chrome) and on Microsoft Edge and Dia tabs (driven through Accessibility; Dia's
// listed by its scripts): each key
// does its browser's thing to the target tab, and rapid presses of close run one after another.

using namespace quaymark;
using platform::HotKeyID;

namespace {

enum class Browser { chrome, edge, dia };

struct KeyCase {
    Browser browser;
    BrowserTabShortcutAction action;
};

std::string keyCaseName(const ::testing::TestParamInfo<KeyCase>& info)
{
    static const char* actions[] = {"Back", "Forward", "ReopenClosed", "Close"};
    static const char* browsers[] = {"Chrome", "Edge", "Dia"};
    return std::string(browsers[int(info.param.browser)]) + actions[BrowserTabShortcutActions::position(info.param.action)];
}

class TabKeysStartup : public DemoDesktopStartup {
protected:
    static constexpr qint32 chromePid = 512;
    static constexpr quint32 chromeWindow = 2102;      // Weather, Lo-fi beats, Inbox
    static constexpr quint32 chromeSmallWindow = 2103; // Gift ideas, Flights to Lisbon
    static constexpr qint32 edgePid = 733;
    static constexpr quint32 edgeWindow = 3102; // News, Recipes, Maps
    static constexpr qint32 diaPid = 1520;
    static constexpr quint32 diaWindow = 10101; // Inbox, Design review notes, Release checklist

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        // Chrome's tabs are read and driven only with Full Disk Access in force.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = hotKeys;
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(delegate->mainPanel()->panel().isShown());
    }
    void TearDown() override
    {
        // The browsers' interactions finish before the program they report to goes.
        if (state) {
            state->browserTabInteractionExecutor()->waitUntilIdle();
            for (const qint32 browser : {chromePid, edgePid, diaPid})
                state->browserInteractionCoordinator()->serializedFuture(browser, [] { return 0; }).waitForFinished();
        }
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }

    // The two windows as the panel lists them, read by the state's own tab services.
    void publishTabs()
    {
        AccessibilityTabScanTarget target;
        target.ownerPID = edgePid;
        for (const RunningAppInfo& app : state->runningApps())
            if (app.pid == edgePid)
                target.iconContext = state->genericTabIconContext(app);
        ASSERT_TRUE(target.iconContext.has_value());
        const auto* window = desktop->window(edgeWindow);
        target.windows = {WindowInfo{edgeWindow, edgePid, QStringLiteral("Microsoft Edge"),
                                     QStringLiteral("com.microsoft.edgemac"), window->title, window->bounds}};
        const auto tabs = state->accessibilityTabsService();
        const AccessibilityTabsSnapshot snapshot =
            offMainThread([&] { return tabs->snapshot({target}, FullDiskAccessSnapshot::unavailable()); });
        // Dia's tabs come from its own scripts.
        QList<WindowInfo> diaWindows;
        for (const auto* window : desktop->windowsOf(diaPid))
            diaWindows << WindowInfo{window->number, diaPid, QStringLiteral("Dia"), DiaTabsService::bundleIdentifier,
                                     window->title, window->bounds};
        const auto dia = state->diaTabsService();
        const DiaTabsSnapshot diaSnapshot =
            offMainThread([&] { return dia->snapshot({DiaTabScanTarget{diaPid, diaWindows, std::nullopt, std::nullopt}}); });
        ASSERT_TRUE(diaSnapshot.tabsByWindowID.contains(diaWindow));
        state->setGenericTabsByWindowID({{edgeWindow, snapshot.tabsByWindowID.value(edgeWindow)},
                                         {diaWindow, diaSnapshot.tabsByWindowID.value(diaWindow)}});

        const auto chrome = state->chromeTabsService();
        QHash<QString, ChromeWindowTabsInfo> chromeWindows;
        for (const auto& [id, number] : {std::pair{QStringLiteral("2"), chromeWindow}, std::pair{QStringLiteral("3"), chromeSmallWindow}}) {
            const auto read = offMainThread([&] { return chrome->windowSnapshot(id); });
            ASSERT_TRUE(read.has_value());
            ChromeWindowTabsInfo chromeTabs;
            chromeTabs.id = id;
            chromeTabs.chromeWindowID = read->chromeWindowID;
            chromeTabs.systemWindowID = number;
            chromeTabs.activeTabIndex = read->activeTabIndex;
            chromeTabs.tabs = read->tabs;
            chromeWindows.insert(id, chromeTabs);
        }
        state->setChromeTabsByChromeWindowID(chromeWindows);
    }
    GenericTabInfo edgeTab(const QString& title, quint32 window = edgeWindow) const
    {
        for (const auto& tab : state->genericTabsByWindowID().value(window).allTabs())
            if (tab.title == title)
                return tab;
        QStringList listed;
        for (const auto& tab : state->genericTabsByWindowID().value(window).allTabs())
            listed << tab.title;
        ADD_FAILURE() << "no listed tab " << qPrintable(title) << " among " << qPrintable(listed.join(", "));
        return {};
    }
    ChromeTabInfo chromeTab(const QString& title) const
    {
        for (const auto& window : state->chromeTabsByChromeWindowID())
            for (const auto& tab : window.tabs)
                if (tab.title == title)
                    return tab;
        ADD_FAILURE() << "no listed Chrome tab " << qPrintable(title);
        return {};
    }
    // Makes the row with that title the target, as a click on it does.
    void target(Browser browser, const QString& title)
    {
        if (browser == Browser::chrome) {
            const ChromeTabInfo tab = chromeTab(title);
            state->updateBrowserTabShortcutSelection(QList<ChromeTabInfo>{tab}, tab);
        } else {
            const GenericTabInfo tab = edgeTab(title, windowNumber(browser));
            state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{tab}, tab);
        }
    }
    static qint32 pid(Browser browser)
    {
        return browser == Browser::chrome ? chromePid : browser == Browser::edge ? edgePid : diaPid;
    }
    static quint32 windowNumber(Browser browser)
    {
        return browser == Browser::chrome ? chromeWindow : browser == Browser::edge ? edgeWindow : diaWindow;
    }
    QStringList titles(Browser browser) const
    {
        QStringList result;
        if (const auto* window = desktop->browserWindowFor(windowNumber(browser)))
            for (const auto& tab : window->tabs)
                result << tab.title;
        return result;
    }
    QString simulatedTabID(Browser browser, const QString& title) const
    {
        for (const auto& tab : desktop->browserWindowFor(windowNumber(browser))->tabs)
            if (tab.title == title)
                return tab.id;
        ADD_FAILURE() << "no tab " << qPrintable(title);
        return {};
    }
    QStringList closedTitles(Browser browser) const
    {
        QStringList result;
        for (const auto& closed : desktop->runningApplication(pid(browser))->closedTabs)
            result << closed.tab.title;
        return result;
    }
    int registeredTabKeys() const
    {
        int count = 0;
        for (quint32 number = 101; number <= 104; ++number)
            count += hotKeys->isHotKeyRegistered({HotKeyID::fourCharacterCode("BTSC"), number}) ? 1 : 0;
        return count;
    }
    bool press(BrowserTabShortcutAction action)
    {
        switch (action) {
        case BrowserTabShortcutAction::back:
            return hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_BracketLeft), true);
        case BrowserTabShortcutAction::forward:
            return hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_BracketRight), true);
        case BrowserTabShortcutAction::reopenClosed:
            return hotKeys->deliver(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T), true);
        case BrowserTabShortcutAction::close:
            break;
        }
        return hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_W), true);
    }
    // Only the permission checks, on the main thread; work on the browsers stays where it is.
    void settleChecks()
    {
        scheduler.advance(std::chrono::milliseconds(0));
        QCoreApplication::processEvents();
    }
    // The permission checks, the work on the browsers and their answers on the main thread.
    void settle()
    {
        for (int round = 0; round < 8; ++round) {
            scheduler.advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
            state->browserTabInteractionExecutor()->waitUntilIdle();
            for (const qint32 browser : {chromePid, edgePid, diaPid})
                state->browserInteractionCoordinator()->serializedFuture(browser, [] { return 0; }).waitForFinished();
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            QCoreApplication::processEvents();
        }
    }
    std::optional<BrowserTabShortcutSelection> selection() const
    {
        return state->browserTabShortcutSelectionState().selection;
    }
    QString targetTitle() const
    {
        const auto current = selection();
        if (!current)
            return {};
        if (const auto* chrome = current->target.asChrome())
            return chrome->tab.title;
        return current->target.asGeneric()->tab.title;
    }

    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    AppState* state = nullptr;
};

class EachTabKey : public TabKeysStartup, public ::testing::WithParamInterface<KeyCase> {};

} // namespace

// Each key on the target tab, as the browser shows it afterwards. The middle tab has a page
// before and one after the one it shows; a tab of the window was closed before.
TEST_P(EachTabKey, ActsOnTheTargetTabInItsBrowser)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const KeyCase key = GetParam();
    const qint32 browserPid = pid(key.browser);
    const QStringList original = titles(key.browser);
    ASSERT_EQ(original.size(), 3);
    const QString middle = original.at(1);
    const QString middleID = simulatedTabID(key.browser, middle);
    ASSERT_TRUE(desktop->navigateTab(browserPid, middleID, "Second page", "https://example.org/second"));
    ASSERT_TRUE(desktop->navigateTab(browserPid, middleID, "Third page", "https://example.org/third"));
    ASSERT_TRUE(desktop->goBackInTab(browserPid, middleID));
    // A tab opened and closed again, for the reopen key.
    platform::SimulatedTab extra;
    extra.title = "Closed earlier";
    extra.url = "https://example.org/closed";
    ASSERT_TRUE(desktop->addTab(windowNumber(key.browser), extra));
    ASSERT_TRUE(desktop->closeTab(browserPid, simulatedTabID(key.browser, "Closed earlier")));
    ASSERT_NO_FATAL_FAILURE(publishTabs());

    target(key.browser, "Second page");
    ASSERT_TRUE(selection().has_value());
    const quint64 generation = selection()->generation;
    ASSERT_EQ(registeredTabKeys(), 4);
    ASSERT_TRUE(press(key.action));
    settle();

    QStringList expected = titles(key.browser);
    switch (key.action) {
    case BrowserTabShortcutAction::back:
        expected = {original.at(0), original.at(1), original.at(2)};
        EXPECT_EQ(targetTitle(), QString("Second page")) << "back keeps the target";
        EXPECT_EQ(selection()->generation, generation);
        break;
    case BrowserTabShortcutAction::forward:
        expected = {original.at(0), "Third page", original.at(2)};
        EXPECT_EQ(selection()->generation, generation);
        break;
    case BrowserTabShortcutAction::reopenClosed:
        expected = {original.at(0), "Second page", original.at(2), "Closed earlier"};
        ASSERT_TRUE(selection().has_value());
        EXPECT_EQ(selection()->generation, generation + 1) << "the target moved on";
        break;
    case BrowserTabShortcutAction::close:
        expected = {original.at(0), original.at(2)};
        ASSERT_TRUE(selection().has_value());
        EXPECT_EQ(selection()->generation, generation + 1);
        EXPECT_NE(targetTitle(), QString("Second page")) << "the target is a tab that is still open";
        EXPECT_TRUE(expected.contains(targetTitle()));
        break;
    }
    EXPECT_EQ(titles(key.browser), expected);
    // The other browsers saw nothing.
    for (const Browser other : {Browser::chrome, Browser::edge, Browser::dia}) {
        if (other == key.browser)
            continue;
        EXPECT_EQ(titles(other).size(), 3);
        for (const auto& posted : desktop->keyEvents().posted())
            EXPECT_NE(posted.targetPid, std::optional<qint32>(pid(other)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryBrowser, EachTabKey,
    ::testing::Values(KeyCase{Browser::chrome, BrowserTabShortcutAction::back},
                    KeyCase{Browser::chrome, BrowserTabShortcutAction::forward},
                    KeyCase{Browser::chrome, BrowserTabShortcutAction::reopenClosed},
                    KeyCase{Browser::chrome, BrowserTabShortcutAction::close},
                    KeyCase{Browser::edge, BrowserTabShortcutAction::back},
                    KeyCase{Browser::edge, BrowserTabShortcutAction::forward},
                    KeyCase{Browser::edge, BrowserTabShortcutAction::reopenClosed},
                    KeyCase{Browser::edge, BrowserTabShortcutAction::close},
                    KeyCase{Browser::dia, BrowserTabShortcutAction::back},
                    KeyCase{Browser::dia, BrowserTabShortcutAction::forward},
                    KeyCase{Browser::dia, BrowserTabShortcutAction::reopenClosed},
                    KeyCase{Browser::dia, BrowserTabShortcutAction::close}),
    keyCaseName);

// Three quick presses of close while the first is still with the browser: the later two wait in
// the repeat table and run one after another on the tab that is active each time, so the window's
// three tabs close in order; with the window gone the target is cleared and the keys given back.
TEST_F(TabKeysStartup, ThreeQuickClosesRunInOrder)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(publishTabs());
    target(Browser::edge, "Maps — Harbour");
    ASSERT_EQ(registeredTabKeys(), 4);

    // Edge's interactions wait behind a held job until all three presses are in.
    std::latch release(1);
    auto held = state->browserInteractionCoordinator()->serializedFuture(edgePid, [&release] {
        release.wait();
        return 0;
    });
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(press(BrowserTabShortcutAction::close));
        settleChecks();
    }
    EXPECT_EQ(state->browserTabShortcutRepeatCoordinator().queuedCount(BrowserTabShortcutAction::close), 2);
    EXPECT_EQ(titles(Browser::edge).size(), 3) << "nothing reached Edge yet";
    release.count_down();
    held.waitForFinished();
    settle();
    settle();

    EXPECT_EQ(closedTitles(Browser::edge), QStringList({"Maps — Harbour", "Recipes: Shakshuka", "News — Technology"}));
    EXPECT_EQ(desktop->browserWindowFor(edgeWindow), nullptr) << "the last tab took its window along";
    EXPECT_FALSE(state->hasBrowserTabShortcutSelection());
    EXPECT_FALSE(state->browserTabShortcutRepeatCoordinator().hasActiveRequest(BrowserTabShortcutAction::close));
    EXPECT_EQ(registeredTabKeys(), 0);
}

// Back from a Chrome tab's menu, with no target yet: the tab becomes the target, the panel takes
// its keys, and the tab goes back.
TEST_F(TabKeysStartup, AMenuStartedChromeBackMakesTheTabTheTarget)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString weatherID = simulatedTabID(Browser::chrome, "Weather — Hamburg");
    ASSERT_TRUE(desktop->navigateTab(chromePid, weatherID, "Radar", "https://example.org/radar"));
    ASSERT_NO_FATAL_FAILURE(publishTabs());
    ASSERT_FALSE(state->hasBrowserTabShortcutSelection());
    ASSERT_EQ(registeredTabKeys(), 0);

    state->performBrowserShortcut(BrowserTabShortcutAction::back, chromeTab("Radar"));
    settle();

    EXPECT_EQ(targetTitle(), QString("Radar"));
    EXPECT_EQ(registeredTabKeys(), 4);
    EXPECT_EQ(titles(Browser::chrome).first(), QString("Weather — Hamburg"));
}

// Closing a multi-selection of two tabs: both close, and the tab right of them is the target.
TEST_F(TabKeysStartup, CloseOnTwoSelectedTabsClosesBothAndGoesOnWithTheNextTab)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(publishTabs());
    const GenericTabInfo news = edgeTab("News — Technology");
    const GenericTabInfo recipes = edgeTab("Recipes: Shakshuka");
    state->updateBrowserTabShortcutSelection(QList<GenericTabInfo>{news, recipes}, recipes);
    ASSERT_EQ(state->browserTabShortcutBatchSelection()->count(), 2);

    ASSERT_TRUE(press(BrowserTabShortcutAction::close));
    settle();

    EXPECT_EQ(titles(Browser::edge), QStringList({"Maps — Harbour"}));
    EXPECT_EQ(targetTitle(), QString("Maps — Harbour"));
    EXPECT_EQ(registeredTabKeys(), 4);
}

// Back never waits in the repeat table: two quick presses on Edge are two trips back.
TEST_F(TabKeysStartup, TwoQuickBacksOnEdgeGoBackTwice)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QString recipesID = simulatedTabID(Browser::edge, "Recipes: Shakshuka");
    ASSERT_TRUE(desktop->navigateTab(edgePid, recipesID, "Second page", "https://example.org/second"));
    ASSERT_TRUE(desktop->navigateTab(edgePid, recipesID, "Third page", "https://example.org/third"));
    ASSERT_NO_FATAL_FAILURE(publishTabs());
    target(Browser::edge, "Third page");

    std::latch release(1);
    auto held = state->browserInteractionCoordinator()->serializedFuture(edgePid, [&release] {
        release.wait();
        return 0;
    });
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(press(BrowserTabShortcutAction::back));
        settleChecks();
    }
    EXPECT_FALSE(state->browserTabShortcutRepeatCoordinator().hasActiveRequest(BrowserTabShortcutAction::back));
    release.count_down();
    held.waitForFinished();
    settle();

    EXPECT_EQ(titles(Browser::edge), QStringList({"News — Technology", "Recipes: Shakshuka", "Maps — Harbour"}));
}

// Closing the only tab of a Chrome window takes the window along: Chrome has no window to read
// back, so no tab follows and the target is cleared, the keys given back.
TEST_F(TabKeysStartup, ClosingTheLastTabOfAChromeWindowClearsTheTarget)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(desktop->closeTab(chromePid, desktop->browserWindowFor(chromeSmallWindow)->tabs.at(1).id));
    ASSERT_NO_FATAL_FAILURE(publishTabs());
    target(Browser::chrome, "Gift ideas");
    ASSERT_EQ(registeredTabKeys(), 4);

    ASSERT_TRUE(press(BrowserTabShortcutAction::close));
    settle();

    EXPECT_EQ(desktop->browserWindowFor(chromeSmallWindow), nullptr);
    EXPECT_FALSE(state->hasBrowserTabShortcutSelection());
    EXPECT_EQ(registeredTabKeys(), 0);
    EXPECT_EQ(titles(Browser::chrome).size(), 3) << "Chrome's other windows keep their tabs";
}
