#pragma once

// A central state on a desktop with a running Chrome, read through the desktop's own script runner
// whose tab listings a test can hold back.

#include "Quaymark/Stores/AppStateTestSupport.hpp"
#include "Platform/Accessibility/ScriptRunner.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace app_state_chrome_tabs_tests {

using namespace appstatetest;
using namespace std::chrono_literals;

inline constexpr qint32 chromePID = 300;
inline const QString chromeID = QStringLiteral("com.google.Chrome");

// The desktop's own script runner, except that the answer of every tab listing is held until the
// test lets that listing (by its order of arrival, from 0) through.
class HeldListingRunner final : public platform::ScriptRunner {
public:
    explicit HeldListingRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        const bool isListing = request.operation == platform::ScriptOperation::chromiumWindowsAndTabs;
        if (isListing)
            ++listings;
        if (isListing && failsListings)
            co_return std::unexpected(platform::ScriptError{platform::ScriptErrorKind::TimedOut, 1, QStringLiteral("timed out")});
        platform::ScriptResult result = co_await m_inner->run(std::move(request));
        if (isListing && holds) {
            std::unique_lock guard(m_lock);
            const int number = m_arrived++;
            m_wake.notify_all();
            m_wake.wait(guard, [&] { return m_released.contains(number); });
            ++m_finished;
            m_wake.notify_all();
        }
        co_return result;
    }
    // Waits (a bounded real time) until `count` held listings have answered.
    bool waitForFinished(int count)
    {
        std::unique_lock guard(m_lock);
        return m_wake.wait_for(guard, 10s, [&] { return m_finished >= count; });
    }
    void release(int number)
    {
        {
            const std::lock_guard guard(m_lock);
            m_released.insert(number);
        }
        m_wake.notify_all();
    }
    // Waits (a bounded real time) until `count` listings have read the browser.
    bool waitForArrivals(int count)
    {
        std::unique_lock guard(m_lock);
        return m_wake.wait_for(guard, 10s, [&] { return m_arrived >= count; });
    }
    // The desktop's answer generations, when on; off, the runner cannot tell (every read runs).
    std::optional<quint64> answerGeneration(const QString& operation) const override
    {
        return tellsGenerations ? m_inner->answerGeneration(operation) : std::nullopt;
    }
    std::atomic<bool> holds{false};
    std::atomic<bool> failsListings{false};
    std::atomic<bool> tellsGenerations{false};
    std::atomic<int> listings{0};

private:
    std::shared_ptr<platform::ScriptRunner> m_inner;
    std::mutex m_lock;
    std::condition_variable m_wake;
    int m_arrived = 0;
    int m_finished = 0;
    QSet<int> m_released;
};

inline platform::SimulatedTab simTab(const QString& id, const QString& title, const QString& url)
{
    platform::SimulatedTab tab;
    tab.id = id;
    tab.title = title;
    tab.url = url;
    return tab;
}

// Chrome with two windows: "1" in window 301 (tabs 10, 11; 11 active) and "2" in window 302 (tab 20).
inline std::shared_ptr<platform::SimulatedDesktop> chromeDesktop()
{
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    platform::SimulatedApplication chrome = desktopbuilder::app(chromePID, chromeID, QStringLiteral("Google Chrome"));
    chrome.browserKind = platform::SimulatedBrowserKind::Chromium;
    state.applications.append(chrome);
    state.permissions.fullDiskAccess = platform::PermissionStatus::Allowed;
    state.permissions.automation.insert(chromeID, platform::PermissionStatus::Allowed);
    auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
    platform::SimulatedBrowserWindow first;
    first.id = QStringLiteral("1");
    first.activeTabIndex = 2;
    first.tabs = {simTab("10", "Alpha", "https://alpha.example/"), simTab("11", "Beta", "https://beta.example/")};
    // Tab 11 plays a song.
    first.tabs[1].media = platform::SimulatedTabMedia{QStringLiteral("Song"), {}, {}, true, false, true, 12, 200};
    desktop->openBrowserWindow(chromePID, first, QRectF(100, 100, 800, 600));
    platform::SimulatedBrowserWindow second;
    second.id = QStringLiteral("2");
    second.tabs = {simTab("20", "Gamma", "https://gamma.example/")};
    desktop->openBrowserWindow(chromePID, second, QRectF(950, 100, 500, 400));
    return desktop;
}

inline FullDiskAccessSnapshot effectiveFullDiskAccess()
{
    FullDiskAccessSnapshot snapshot;
    snapshot.systemStatus = platform::PermissionStatus::Allowed;
    snapshot.effectiveState = FullDiskAccessEffectiveState::effective;
    snapshot.generation = 5;
    return snapshot;
}

inline QStringList tabIDs(const ChromeWindowTabsInfo& window)
{
    QStringList ids;
    for (const ChromeTabInfo& tab : window.tabs)
        ids << tab.id;
    return ids;
}

struct ChromeTabsFixture : ::testing::Test {
    Harness h{chromeDesktop()};
    std::shared_ptr<HeldListingRunner> runner;
    CapturedDiagnostics diagnostics;

    void SetUp() override
    {
        runner = std::make_shared<HeldListingRunner>(h.desktop->platform().scriptRunner);
        h.beforeCreate = [this](AppState::Environment& env) { env.chromeTabsService = std::make_shared<ChromeTabsService>(runner); };
        h.create();
        state().loadInitialRunningApps();
        state().updateFullDiskAccessSnapshot(effectiveFullDiskAccess());
        setAccess(BrowserProgramAccessState::unlocked, 1);
        h.panel->shown = true;
    }
    AppState& state() { return *h.state; }

    void setAccess(BrowserProgramAccessState access, quint64 generation)
    {
        BrowserProgramAccessSnapshot snapshot;
        snapshot.programID = chromeApp().id;
        snapshot.processID = chromePID;
        snapshot.kind = BrowserProgramKind::chrome;
        snapshot.state = access;
        snapshot.accessGeneration = generation;
        state().applyBrowserProgramAccessSnapshots({{snapshot.programID, snapshot}});
    }

    // Chrome as the running list shows it once its windows were scanned.
    RunningAppInfo chromeApp() const
    {
        RunningAppInfo app;
        for (const RunningAppInfo& listed : h.state->runningApps()) {
            if (listed.bundleIdentifier == chromeID)
                app = listed;
        }
        EXPECT_EQ(app.pid, chromePID) << "the running list holds Chrome";
        app.windows.clear();
        for (const platform::SimulatedWindow* window : h.desktop->windowsOf(chromePID)) {
            WindowInfo info;
            info.id = window->number;
            info.ownerPID = chromePID;
            info.ownerName = app.name;
            info.bundleIdentifier = chromeID;
            info.title = window->title;
            info.frame = window->bounds;
            app.windows.append(info);
        }
        return app;
    }
    quint32 windowOf(const QString& chromeWindowID) const
    {
        const platform::SimulatedApplication* chrome = h.desktop->installedApplication(chromeID);
        for (const auto& window : chrome->browserWindows) {
            if (window.id == chromeWindowID)
                return window.window;
        }
        return 0;
    }

    void refresh(bool force, std::optional<bool> includeFavicons = false)
    {
        state().refreshChromeTabs({chromeApp()}, force, includeFavicons, false);
    }
    // A forced read, waited for until its result has been handled.
    void read()
    {
        refresh(true);
        waitForRead();
    }
    void waitForRead()
    {
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return !state().tabActionValues().isRefreshingChromeTabs;
        }, 10000));
        h.deliver();
    }
    // An answer that left the script runner reaches the main thread within a few event rounds.
    void settleAnswers()
    {
        for (int round = 0; round < 20; ++round) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
    }
    const QHash<QString, ChromeWindowTabsInfo>& published() { return state().chromeTabsByChromeWindowID(); }
};

} // namespace app_state_chrome_tabs_tests
