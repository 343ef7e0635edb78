#pragma once

#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>


// A central state on a desktop with one browser read through Accessibility (Microsoft Edge, two
// windows) and an editor. The browser's windows come from the state's own window scan, as in the
// program; its access entry is unlocked and Full Disk Access is in force. Its tab reads ask a
// counting icon lookup and session files that hold nothing.
namespace generictabs {

using namespace appstatetest;

inline constexpr qint32 browserPid = 733;
inline constexpr qint32 editorPid = 740;
inline const QString browserBundle = QStringLiteral("com.microsoft.edgemac");
inline const QString editorBundle = QStringLiteral("com.example.Editor");

inline platform::SimulatedTab simulatedTab(const QString& id, const QString& title, const QString& url)
{
    platform::SimulatedTab tab;
    tab.id = id;
    tab.title = title;
    tab.url = url;
    return tab;
}

// An icon lookup that finds no icon and counts its lookups; it tells stamps of its files only
// when asked to (otherwise it cannot tell, and every read is made).
class CountingIconLookup final : public GenericTabIconLookup {
public:
    QHash<QString, QByteArray> iconDataByTitle(const QStringList&, const GenericTabIconContext&,
                                               const QList<GenericTabHistoryRecord>&, bool) override
    {
        ++lookups;
        return {};
    }
    QHash<QString, QByteArray> iconDataByURL(const QStringList&, const GenericTabIconContext&, bool) override
    {
        ++lookups;
        return {};
    }
    std::optional<QList<std::optional<FileStamp>>> inputStamps(const GenericTabIconContext&) const override
    {
        if (!tellsStamps)
            return std::nullopt;
        const std::lock_guard guard(lock);
        return stamps;
    }
    void setStamps(QList<std::optional<FileStamp>> to)
    {
        const std::lock_guard guard(lock);
        stamps = std::move(to);
    }
    std::atomic<bool> tellsStamps{false};
    std::atomic<int> lookups{0};

private:
    mutable std::mutex lock;
    QList<std::optional<FileStamp>> stamps;
};

// Session files that hold no window, counting how often they are asked.
class CountingSessionTabs final : public BrowserSessionTabLookup {
public:
    QList<BrowserSessionWindow> windows(qint32, const std::optional<QString>&) override
    {
        ++reads;
        return {};
    }
    std::atomic<int> reads{0};
};

inline std::shared_ptr<platform::SimulatedDesktop> browserDesktop()
{
    auto state = desktopbuilder::trustedState();
    state.displays.first().spaces = {platform::Space{1, state.displays.first().display.id, platform::SpaceType::User}};
    state.displays.first().currentSpace = 1;
    state.permissions.fullDiskAccess = platform::PermissionStatus::Allowed;
    auto browser = desktopbuilder::app(browserPid, browserBundle, QStringLiteral("Microsoft Edge"));
    browser.browserKind = platform::SimulatedBrowserKind::Chromium;
    state.applications = {browser, desktopbuilder::app(editorPid, editorBundle, QStringLiteral("Editor"))};
    return desktopbuilder::make(std::move(state));
}

class GenericTabInventoryFixture : public ::testing::Test {
public:
    GenericTabInventoryFixture() : h(browserDesktop()) {}

    void SetUp() override
    {
        platform::SimulatedBrowserWindow work;
        work.tabs = {simulatedTab("t1", "Inbox", "https://mail.example/"), simulatedTab("t2", "Docs", "https://docs.example/"),
                     simulatedTab("t3", "Board", "https://board.example/")};
        work.activeTabIndex = 2;
        workWindow = *h.desktop->openBrowserWindow(browserPid, work, QRectF(0, 30, 1200, 800));
        platform::SimulatedBrowserWindow other;
        other.tabs = {simulatedTab("t4", "News", "https://news.example/")};
        otherWindow = *h.desktop->openBrowserWindow(browserPid, other, QRectF(100, 100, 900, 700));
        h.desktop->openWindow(desktopbuilder::window(0, editorPid, QStringLiteral("Notes"), QRectF(50, 50, 600, 400)));
        h.desktop->activate(browserPid);

        const platform::Platform served = h.desktop->platform();
        h.beforeCreate = [served, icons = icons, sessions = sessions](AppState::Environment& env) {
            env.browserWindowInventory = std::make_shared<BrowserWindowInventoryService>(BrowserWindowInventoryService::standard(
                served.windowServer, served.permissions, env.accessibilityService,
                std::make_shared<SkyLightSpaceAPI>(served.windowServer)));
            env.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(nullptr);
            env.accessibilityTabsService->setIconService(icons);
            env.accessibilityTabsService->setSessionTabs(sessions);
        };
        state = &h.create(false);
        state->seams().panel = h.panel;
        h.panel->shown = true;
        h.panel->onScreen = true;
        FullDiskAccessSnapshot fullDiskAccess;
        fullDiskAccess.systemStatus = platform::PermissionStatus::Allowed;
        fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::effective;
        fullDiskAccess.generation = 1;
        state->updateFullDiskAccessSnapshot(fullDiskAccess);
        state->refreshRunningApps(false, false);
        EXPECT_TRUE(h.settleAccessProbes()) << "the access probe the new browser started";
        h.deliver();
        unlock(1);
        state->refreshBrowserWindowInventory(false, std::nullopt);
        h.deliver();
        ASSERT_EQ(browser().windows.size(), 2) << "the window scan lists the browser's windows";
        // The scan's end read the tabs once; the tests start from an empty list, that read's
        // interval past.
        ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingAccessibilityTabs(); }));
        h.deliver();
        state->pruneGenericTabs({});
        h.scheduler.advance(std::chrono::seconds(5));
    }

    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }

    RunningAppInfo browser() const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == browserBundle)
                return app;
        ADD_FAILURE() << "the browser is not in the running list";
        return {};
    }

    // The browser's access entry, unlocked under the given access check.
    void unlock(quint64 accessGeneration, BrowserProgramAccessState accessState = BrowserProgramAccessState::unlocked)
    {
        const RunningAppInfo app = browser();
        // The entry the state keeps for the browser (the one its reconcile made), or a new one.
        auto snapshots = state->browserProgramAccessByID();
        BrowserProgramAccessSnapshot snapshot = snapshots.value(app.id);
        snapshot.programID = app.id;
        snapshot.processID = app.pid;
        snapshot.kind = BrowserProgramKind::edge;
        snapshot.state = accessState;
        snapshot.accessGeneration = accessGeneration;
        snapshots.insert(app.id, snapshot);
        state->applyBrowserProgramAccessSnapshots(std::move(snapshots));
    }

    // A read whose result has come back from its worker but is not handled yet.
    void readUntilReturned(bool force = true)
    {
        state->refreshAccessibilityTabs(state->runningApps(), force, false);
        ASSERT_TRUE(state->isRefreshingAccessibilityTabs());
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    }
    void finishRead()
    {
        ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingAccessibilityTabs(); }));
        h.deliver();
    }
    void read(bool force = true)
    {
        state->refreshAccessibilityTabs(state->runningApps(), force, false);
        finishRead();
    }

    QStringList titles(quint32 window) const
    {
        QStringList list;
        if (const auto found = state->genericTabsByWindowID().constFind(window); found != state->genericTabsByWindowID().constEnd())
            for (const GenericTabInfo& tab : found->allTabs())
                list << tab.title;
        return list;
    }

    Harness h;
    std::shared_ptr<CountingIconLookup> icons = std::make_shared<CountingIconLookup>();
    std::shared_ptr<CountingSessionTabs> sessions = std::make_shared<CountingSessionTabs>();
    AppState* state = nullptr;
    quint32 workWindow = 0;
    quint32 otherWindow = 0;
};

} // namespace generictabs
