#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderWindowContentsService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

// The started program on the demo desktop drives Chrome's tabs from the panel's actions: each one
// changes the simulated browser, and the published tab map follows it.

using namespace quaymark;
using namespace std::chrono_literals;

namespace chrome_tab_actions_startup_tests {

const QString actionsChromeID = QStringLiteral("com.google.Chrome");

class ChromeTabActionsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        startDelegate();
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(tickUntil([&] { return window() != nullptr; }, 20)) << "the demo's Chrome windows were not published";
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        for (int i = 0; i < 5; ++i) {
            QThread::msleep(5);
            QCoreApplication::processEvents();
        }
    }
    bool tickUntil(const std::function<bool()>& done, int ticks)
    {
        for (int i = 0; i < ticks && !done(); ++i)
            tick();
        return done();
    }
    // The first normal Chrome window with two tabs or more that the map publishes.
    const platform::SimulatedBrowserWindow* window() const
    {
        const platform::SimulatedApplication* chrome = desktop->installedApplication(actionsChromeID);
        for (const auto& candidate : chrome->browserWindows)
            if (candidate.mode == QLatin1String("normal") && candidate.tabs.size() >= 2
                && state->chromeTabsByChromeWindowID().contains(candidate.id))
                return &candidate;
        return nullptr;
    }
    ChromeWindowTabsInfo cachedWindow() const { return state->chromeTabsByChromeWindowID().value(windowID); }
    ChromeTabInfo cachedTab(int position) const { return cachedWindow().tabs.value(position); }
    QStringList browserTabIDs() const
    {
        QStringList ids;
        if (const auto* w = browserWindow())
            for (const auto& tab : w->tabs)
                ids << tab.id;
        return ids;
    }
    const platform::SimulatedBrowserWindow* browserWindow() const
    {
        for (const auto& candidate : desktop->installedApplication(actionsChromeID)->browserWindows)
            if (candidate.id == windowID)
                return &candidate;
        return nullptr;
    }
    bool cacheFollowsBrowser() const
    {
        QStringList cached;
        for (const ChromeTabInfo& tab : cachedWindow().tabs)
            cached << tab.chromeTabID;
        return cached == browserTabIDs();
    }
    QStringList logLines(const QString& text)
    {
        const DiagnosticLogSnapshot snapshot = log.snapshot();
        return (snapshot.persistentEntries + snapshot.ephemeralEntries).filter(text);
    }

    AppState* state = nullptr;
    QString windowID;
};

struct StartupActionCase {
    const char* name;
    std::function<void(AppState&, const ChromeWindowTabsInfo&)> act;
    // The simulated Chrome once the action is done, given its window as it was before.
    std::function<bool(const platform::SimulatedDesktop&, const platform::SimulatedBrowserWindow& before,
                       const platform::SimulatedBrowserWindow& now)>
        done;
};

class ChromeTabActionOnTheDemoDesktop : public ChromeTabActionsStartup,
                                        public ::testing::WithParamInterface<StartupActionCase> {};

const StartupActionCase startupActionCases[] = {
    {"select", [](AppState& s, const ChromeWindowTabsInfo& w) { s.select(w.tabs.first().isActive ? w.tabs[1] : w.tabs[0]); },
     [](const auto&, const auto& before, const auto& now) {
         return now.activeTabIndex == (before.activeTabIndex == 1 ? 2 : 1);
     }},
    {"close", [](AppState& s, const ChromeWindowTabsInfo& w) { s.close(w.tabs.first()); },
     [](const auto&, const auto& before, const auto& now) {
         return now.tabs.size() == before.tabs.size() - 1 && now.tabs.first().id == before.tabs[1].id;
     }},
    {"reload", [](AppState& s, const ChromeWindowTabsInfo& w) { s.reload(w.tabs.first()); },
     [](const auto&, const auto&, const auto& now) { return now.tabs.first().isLoading; }},
    {"duplicate", [](AppState& s, const ChromeWindowTabsInfo& w) { s.duplicate(w.tabs.first()); },
     [](const auto&, const auto& before, const auto& now) {
         return now.tabs.size() == before.tabs.size() + 1 && now.tabs[1].url == before.tabs[0].url;
     }},
    {"newTabAfter", [](AppState& s, const ChromeWindowTabsInfo& w) { s.newChromeTab(w.tabs.first()); },
     [](const auto&, const auto& before, const auto& now) {
         return now.tabs.size() == before.tabs.size() + 1 && now.tabs[1].url == QStringLiteral("chrome://newtab/");
     }},
    {"newTabInWindow", [](AppState& s, const ChromeWindowTabsInfo& w) { s.newChromeTab(w); },
     [](const auto&, const auto& before, const auto& now) {
         return now.tabs.size() == before.tabs.size() + 1 && now.tabs.last().url == QStringLiteral("chrome://newtab/");
     }},
    {"openInIncognito", [](AppState& s, const ChromeWindowTabsInfo& w) { s.openInIncognito(w.tabs.first()); },
     [](const auto& desktop, const auto& before, const auto&) {
         for (const auto& w : desktop.installedApplication(actionsChromeID)->browserWindows)
             if (w.mode == QLatin1String("incognito"))
                 for (const auto& tab : w.tabs)
                     if (tab.url == before.tabs.first().url)
                         return true;
         return false;
     }},
};

TEST_P(ChromeTabActionOnTheDemoDesktop, ChangesTheBrowserAndThePublishedMapFollows)
{
    const StartupActionCase& c = GetParam();
    windowID = window()->id;
    const platform::SimulatedBrowserWindow before = *browserWindow();
    ASSERT_TRUE(tickUntil([&] { return cacheFollowsBrowser(); }, 5));
    c.act(*state, cachedWindow());
    ASSERT_TRUE(tickUntil([&] { return c.done(*desktop, before, *browserWindow()); }, 10)) << "the browser did it";
    EXPECT_TRUE(tickUntil([&] { return cacheFollowsBrowser(); }, 10)) << "the published map followed";
    EXPECT_TRUE(logLines("Chrome action failed").isEmpty());
    EXPECT_FALSE(state->tabActionValues().isChromeAutomationFailureProbeInProgress);
}

INSTANTIATE_TEST_SUITE_P(DemoDesktop, ChromeTabActionOnTheDemoDesktop, ::testing::ValuesIn(startupActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChromeTabActionsStartup, AScriptOnATabTheBrowserClosedMeanwhileIsLoggedAndChecked)
{
    windowID = window()->id;
    ASSERT_TRUE(tickUntil([&] { return cacheFollowsBrowser(); }, 5));
    const ChromeTabInfo stale = cachedTab(0);
    const qint32 chromePID = desktop->installedApplication(actionsChromeID)->info.pid;
    ASSERT_TRUE(desktop->closeTab(chromePID, stale.chromeTabID));
    state->reload(stale);
    ASSERT_TRUE(tickUntil([&] { return !logLines("Chrome action failed feature=Refresh Browser Tab context=browserAction").isEmpty(); }, 10));
    // Every permission is in force, so the check ends (with a beep) and Chrome actions run again.
    EXPECT_TRUE(tickUntil([&] { return !state->tabActionValues().isChromeAutomationFailureProbeInProgress; }, 10));
    EXPECT_TRUE(tickUntil([&] { return cacheFollowsBrowser(); }, 10)) << "the real list came back";
    const ChromeTabInfo next = cachedTab(0);
    state->reload(next);
    EXPECT_TRUE(tickUntil([&] { return browserWindow()->tabs.first().isLoading; }, 10));
}

TEST_F(ChromeTabActionsStartup, CopyingAFinderWindowsPathPutsItsFolderOnTheClipboard)
{
    const platform::SimulatedWindow* downloads = desktop->window(1101);
    ASSERT_NE(downloads, nullptr);
    const WindowInfo finderWindow{downloads->number, downloads->ownerPid, QStringLiteral("Finder"),
                                  QStringLiteral("com.apple.finder"), downloads->title, downloads->bounds};
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    state->copyPath(finderWindow);
    EXPECT_TRUE(tickUntil([&] { return QGuiApplication::clipboard()->text() == QStringLiteral("/Users/demo/Downloads"); }, 5));
}

} // namespace chrome_tab_actions_startup_tests
