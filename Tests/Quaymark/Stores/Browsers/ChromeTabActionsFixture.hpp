#pragma once

// A central state on a desktop with a running Chrome whose windows the running list shows, read
// and driven through the desktop's own script runner (with chosen operations made to fail), behind
// a real permission flow. Beeps, opened permission pages and error lines are recorded.

#include "ChromeTabsFixture.hpp"
#include "Quaymark/Stores/TabActionsFixture.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Support/LogSince.hpp"

#include <QTimeZone>

namespace chrome_tab_actions_tests {

using namespace app_state_chrome_tabs_tests;

// The desktop's script runner, with the operations named in `failing` answering as a script error.
class FailingOperationsRunner final : public platform::ScriptRunner {
public:
    explicit FailingOperationsRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        bool fails = false;
        {
            const std::lock_guard guard(m_lock);
            fails = failing.contains(request.operation);
        }
        if (fails)
            co_return std::unexpected(platform::ScriptError{platform::ScriptErrorKind::ExitStatus, 1, QStringLiteral("refused")});
        co_return co_await m_inner->run(std::move(request));
    }
    // A failing operation's answers changed with no count kept of them; the others' are the desktop's.
    std::optional<quint64> answerGeneration(const QString& operation) const override
    {
        {
            const std::lock_guard guard(m_lock);
            if (failing.contains(operation))
                return std::nullopt;
        }
        return m_inner->answerGeneration(operation);
    }
    void fail(const QString& operation)
    {
        const std::lock_guard guard(m_lock);
        failing.insert(operation);
    }

private:
    std::shared_ptr<platform::ScriptRunner> m_inner;
    mutable std::mutex m_lock;
    QSet<QString> failing;
};

// Every line the program logged since it was made.
class RecordedLog {
public:
    QStringList lines(const QString& text)
    {
        const DiagnosticLogSnapshot snapshot = m_store.snapshot();
        return (snapshot.persistentEntries + snapshot.ephemeralEntries).filter(text);
    }

private:
    quaymark::testing::LogSince m_store;
};

// The desktop of the Chrome fixture, its Chrome started at a known time (a tab switch needs the
// process's launch date).
inline std::shared_ptr<platform::SimulatedDesktop> launchedChromeDesktop()
{
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    platform::SimulatedApplication chrome = desktopbuilder::app(chromePID, chromeID, QStringLiteral("Google Chrome"));
    chrome.browserKind = platform::SimulatedBrowserKind::Chromium;
    chrome.info.launchDate = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    state.applications.append(chrome);
    state.permissions.fullDiskAccess = platform::PermissionStatus::Allowed;
    state.permissions.automation.insert(chromeID, platform::PermissionStatus::Allowed);
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    platform::SimulatedBrowserWindow first;
    first.id = QStringLiteral("1");
    first.activeTabIndex = 2;
    first.tabs = {simTab("10", "Alpha", "https://alpha.example/"), simTab("11", "Beta", "https://beta.example/")};
    desktop->openBrowserWindow(chromePID, first, QRectF(100, 100, 800, 600));
    platform::SimulatedBrowserWindow second;
    second.id = QStringLiteral("2");
    second.tabs = {simTab("20", "Gamma", "https://gamma.example/")};
    desktop->openBrowserWindow(chromePID, second, QRectF(950, 100, 500, 400));
    return desktop;
}

struct ChromeTabActionsFixture : ::testing::Test {
    Harness h{launchedChromeDesktop()};
    std::shared_ptr<FailingOperationsRunner> runner;
    std::shared_ptr<BrowserWindowRegistry> registry;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    RecordedLog log;
    int beeps = 0;
    QStringList openedPagesFor;
    std::function<void(AppState::Environment&)> alsoBeforeCreate; // set before SetUp runs

    void SetUp() override
    {
        runner = std::make_shared<FailingOperationsRunner>(h.desktop->platform().scriptRunner);
        fullDiskAccess.apply(tabActionsSnapshot(FullDiskAccessEffectiveState::effective));
        const platform::Platform served = h.desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h.scheduler,
            [this](const PermissionActionRequest& r) { openedPagesFor.append(r.featureName); }});
        h.beforeCreate = [this](AppState::Environment& env) {
            env.chromeTabsService = std::make_shared<ChromeTabsService>(runner);
            registry = std::make_shared<BrowserWindowRegistry>(h.runtime.get());
            env.browserWindowRegistry = registry;
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.beep = [this] { ++beeps; };
            if (alsoBeforeCreate)
                alsoBeforeCreate(env);
        };
        h.create();
        state().loadInitialRunningApps();
        state().updateFullDiskAccessSnapshot(effectiveFullDiskAccess());
        h.panel->shown = true;
        // The window scan found Chrome's windows; the running list takes them from the registry.
        showChromeWindows();
        ASSERT_TRUE(h.settleAccessProbes());
        unlockChrome();
        ASSERT_NO_FATAL_FAILURE(readChrome());
        ASSERT_TRUE(state().tabActionValues().chromeAutomationPermissionCache.isConfirmed) << "the read confirmed it";
    }
    AppState& state() { return *h.state; }
    const TabActionValues& values() { return state().tabActionValues(); }

    void unlockChrome()
    {
        BrowserProgramAccessSnapshot snapshot;
        snapshot.programID = listedChrome().id;
        snapshot.processID = chromePID;
        snapshot.kind = BrowserProgramKind::chrome;
        snapshot.state = BrowserProgramAccessState::unlocked;
        snapshot.accessGeneration = 1;
        state().applyBrowserProgramAccessSnapshots({{snapshot.programID, snapshot}});
    }
    RunningAppInfo listedChrome() const
    {
        for (const RunningAppInfo& app : h.state->runningApps())
            if (app.bundleIdentifier == chromeID)
                return app;
        return {};
    }
    // The running list shows Chrome with the windows it has on the desktop now.
    void showChromeWindows()
    {
        RunningAppInfo chrome = listedChrome();
        QList<WindowInfo> windows;
        for (const platform::SimulatedWindow* window : h.desktop->windowsOf(chromePID)) {
            WindowInfo info;
            info.id = window->number;
            info.ownerPID = chromePID;
            info.ownerName = chrome.name;
            info.bundleIdentifier = chromeID;
            info.title = window->title;
            info.frame = window->bounds;
            windows.append(info);
        }
        BrowserWindowInventoryAppSnapshot scan{chrome.id, {chromePID}, {}};
        BrowserWindowProcessInventoryResult result;
        result.isVerified = true;
        result.windows = windows;
        for (const WindowInfo& window : windows)
            result.onScreenWindowIDs.insert(window.id);
        scan.resultsByPID.insert(chromePID, result);
        registry->apply(chrome.id, scan);
        state().refreshRunningApps(false, false);
    }
    // A forced read of Chrome, waited for until its result was handled.
    void readChrome()
    {
        const int before = state().chromeTabValues().refreshRequests;
        state().refreshChromeTabs(state().runningApps(), true, false, false);
        ASSERT_GT(state().chromeTabValues().refreshRequests, before);
        ASSERT_TRUE(waitUntil([&] { return !values().isRefreshingChromeTabs; }));
        h.deliver();
    }
    const QHash<QString, ChromeWindowTabsInfo>& published() { return state().chromeTabsByChromeWindowID(); }
    ChromeTabInfo cachedTab(const QString& id)
    {
        for (const ChromeWindowTabsInfo& window : published())
            for (const ChromeTabInfo& tab : window.tabs)
                if (tab.id == id)
                    return tab;
        ADD_FAILURE() << "no cached tab " << qPrintable(id);
        return {};
    }
    const platform::SimulatedBrowserWindow* browserWindow(const QString& chromeWindowID) const
    {
        for (const auto& window : h.desktop->installedApplication(chromeID)->browserWindows)
            if (window.id == chromeWindowID)
                return &window;
        return nullptr;
    }
    // The ids of a Chrome window's tabs as the browser has them, in order.
    QStringList browserTabIDs(const QString& chromeWindowID) const
    {
        QStringList ids;
        if (const auto* window = browserWindow(chromeWindowID))
            for (const auto& tab : window->tabs)
                ids << tab.id;
        return ids;
    }
    // The cached list of a window names the same tabs, in the same order, as the browser's.
    bool cacheMatchesBrowser(const QString& chromeWindowID)
    {
        QStringList cached;
        for (const ChromeTabInfo& tab : published().value(chromeWindowID).tabs)
            cached << tab.chromeTabID;
        return cached == browserTabIDs(chromeWindowID);
    }
    // Lets the permission flow's check run.
    void settle() { h.advance(Duration(0)); }
    bool waitFor(const std::function<bool()>& condition) { return waitUntil(condition); }
    // Waits until the forced read that follows every action has been handled.
    void waitForActionRead()
    {
        ASSERT_TRUE(waitFor([&] { return !values().isRefreshingChromeTabs; }));
        h.deliver();
    }
    // Waits until the answer of an action has been taken in: the browser shows it done while the
    // pool's job that asked it still has to return, and its answer comes on the main thread after.
    void waitForActionAnswer()
    {
        ASSERT_TRUE(SerialQueue::waitForSharedPoolWork(std::chrono::seconds(10))) << "the action's job did not end";
        h.deliver();
        ASSERT_NO_FATAL_FAILURE(waitForActionRead());
    }
};

} // namespace chrome_tab_actions_tests
