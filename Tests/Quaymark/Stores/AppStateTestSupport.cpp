#include "AppStateTestSupport.hpp"

#include "Services/Apps/NotificationBadgeService.hpp"
#include "Simulated/SimulatedDesktopState.hpp"
#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

namespace appstatetest {

using namespace quaymark::platform;

namespace {

SimulatedApplication application(qint32 pid, const QString& bundleIdentifier, const QString& name)
{
    SimulatedApplication app;
    app.info.pid = pid;
    app.info.bundleIdentifier = bundleIdentifier;
    app.info.name = name;
    app.info.bundlePath = QStringLiteral("/Applications/%1.app").arg(name);
    app.info.activationPolicy = ActivationPolicy::Regular;
    app.isRunning = pid != 0;
    return app;
}

} // namespace

std::shared_ptr<SimulatedDesktop> smallDesktop()
{
    SimulatedDesktopState state = desktopbuilder::trustedState();
    state.applications.append(application(101, QStringLiteral("com.apple.finder"), QStringLiteral("Finder")));
    state.applications.append(application(102, QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal")));
    state.applications.append(application(0, QStringLiteral("com.apple.calculator"), QStringLiteral("Calculator")));
    state.applications.append(application(0, QStringLiteral("com.apple.TextEdit"), QStringLiteral("TextEdit")));
    auto desktop = std::make_shared<SimulatedDesktop>(std::move(state));
    SimulatedWindow window;
    window.ownerPid = 102;
    window.title = QStringLiteral("zsh");
    window.bounds = QRectF(100, 100, 600, 400);
    desktop->openWindow(window);
    return desktop;
}

void beginAccessibilityTabRead(AppState& state)
{
    RunningAppInfo browser;
    browser.id = QStringLiteral("bundle:org.mozilla.firefox");
    browser.pid = 9901;
    browser.name = QStringLiteral("Firefox");
    browser.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
    browser.isRunning = true;
    WindowInfo window;
    window.id = 99010;
    window.ownerPID = browser.pid;
    window.frame = QRectF(0, 30, 800, 600);
    browser.windows = {window};
    BrowserProgramAccessSnapshot access;
    access.programID = browser.id;
    access.processID = browser.pid;
    access.state = BrowserProgramAccessState::unlocked;
    access.accessGeneration = 1;
    auto snapshots = state.browserProgramAccessByID();
    snapshots.insert(browser.id, access);
    state.applyBrowserProgramAccessSnapshots(std::move(snapshots));
    FullDiskAccessSnapshot fullDiskAccess = state.fullDiskAccessSnapshot();
    fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::effective;
    ++fullDiskAccess.generation;
    state.updateFullDiskAccessSnapshot(fullDiskAccess);
    state.refreshAccessibilityTabs({browser}, true, true);
    EXPECT_TRUE(state.isRefreshingAccessibilityTabs());
}

void startProcess(SimulatedDesktop& desktop, const QString& bundleIdentifier, const QString& name)
{
    SimulatedApplication app = application(0, bundleIdentifier, name);
    app.isRunning = true; // the desktop gives it a free process id
    desktop.installApplication(std::move(app));
}

void WindowScans::release(int n)
{
    {
        const std::lock_guard guard(lock);
        allowed += n;
    }
    released.notify_all();
}

int WindowScans::finishedCount()
{
    const std::lock_guard guard(lock);
    return finished;
}

void WindowScans::setWindows(qint32 pid, QList<WindowInfo> windows)
{
    const std::lock_guard guard(lock);
    windowsByPID.insert(pid, std::move(windows));
}

std::shared_ptr<const BrowserWindowInventoryService> WindowScans::service(std::shared_ptr<WindowScans> self)
{
    // The listing blocks at the gate; the Accessibility answer and the Spaces follow from the
    // windows the test set.
    auto listed = std::make_shared<QHash<qint32, QList<WindowInfo>>>();
    BrowserWindowInventoryService::Providers p;
    p.basicCGWindowProvider = [self, listed]() -> std::optional<QList<BrowserWindowInventoryCandidate>> {
        std::unique_lock guard(self->lock);
        ++self->started;
        self->released.wait(guard, [&] { return self->allowed > 0; });
        --self->allowed;
        *listed = self->windowsByPID;
        QList<BrowserWindowInventoryCandidate> candidates;
        for (auto it = listed->cbegin(); it != listed->cend(); ++it) {
            for (const WindowInfo& w : it.value())
                candidates.append({w.id, it.key(), w.title, w.frame, true, 1});
        }
        return candidates;
    };
    p.accessibilityProvider = [self, listed](const QSet<qint32>& pids) {
        {
            const std::lock_guard guard(self->lock);
            self->lastProcessIDs = pids;
        }
        QHash<qint32, AccessibilityWindowInventoryResult> results;
        for (const qint32 pid : pids) {
            QList<AccessibilityWindowDetails> windows;
            for (const WindowInfo& w : listed->value(pid))
                windows.append({w.id, w.title, w.frame, QStringLiteral("AXWindow"), QStringLiteral("AXStandardWindow"), false, false});
            results.insert(pid, AccessibilityWindowInventoryResult::verified(windows));
        }
        return results;
    };
    p.spaceProvider = [self](const QSet<quint32>& ids) -> std::optional<BrowserWindowSpaceSnapshot> {
        BrowserWindowSpaceSnapshot spaces{{1}, {}};
        for (const quint32 id : ids)
            spaces.spacesByWindowID.insert(id, {1});
        const std::lock_guard guard(self->lock);
        ++self->finished;
        return spaces;
    };
    return std::make_shared<const BrowserWindowInventoryService>(std::move(p));
}

void rememberWindows(BrowserWindowRegistry& registry, const QString& appID, qint32 pid, const QList<WindowInfo>& windows)
{
    BrowserWindowProcessInventoryResult result{true, windows, {}};
    for (const WindowInfo& w : windows)
        result.onScreenWindowIDs.insert(w.id);
    registry.apply(appID, {appID, {pid}, {{pid, result}}});
}

Harness::Harness(std::shared_ptr<SimulatedDesktop> d)
    : desktop(d ? std::move(d) : smallDesktop())
{
    reopenStores();
}

void Harness::reopenStores()
{
    state.reset();
    // The old stores write what they hold before the new ones read the files.
    configuration.reset();
    runtime.reset();
    configuration = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
    runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
}

AppState& Harness::create(bool withSeams)
{
    platform::Platform served = desktop->platform();
    statusLabels = std::make_shared<CountingStatusLabels>(served.statusLabels);
    served.statusLabels = statusLabels;
    AppState::Environment env = AppState::Environment::forPlatform(served, scheduler, runtime.get());
    env.eventMonitor = events;
    env.configuration = configuration.get();
    env.runtime = runtime.get();
    env.notifications = &notifications;
    env.homeDirectory = folder.path();
    env.trashDirectory = folder.filePath(QStringLiteral("Trash/files"));
    if (withWindowScans) {
        env.browserWindowInventory = scans->service(scans);
        env.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(nullptr);
    }
    if (withSeams) {
        env.seams.panel = panel;
        env.seams.backgroundReads = reads;
        env.seams.player = player;
        env.seams.tabHistory = history;
    }
    badges = env.badgeService;
    if (beforeCreate)
        beforeCreate(env);
    state = std::make_unique<AppState>(std::move(env));
    return *state;
}

bool Harness::isBackgroundWorkOut() const
{
    if (badges && badges->isRefreshing())
        return true;
    // An Accessibility tab read holds a window scan back until its result is in.
    if (state && state->isRefreshingAccessibilityTabs())
        return true;
    if (state && state->browserWindowInventoryState().isRefreshing()) {
        // One scan runs at a time: none blocked at the gate means it is yet to reach the scanner
        // or its result is on its way to the main thread.
        const std::lock_guard guard(scans->lock);
        return scans->started == scans->finished;
    }
    return false;
}

bool Harness::settleAccessProbes()
{
    return waitUntil([this] { return !state || !state->isRefreshingBrowserProgramPermissions(); });
}

void Harness::deliver()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!isBackgroundWorkOut())
        return;
    if (!waitUntil([this] { return !isBackgroundWorkOut(); }, backgroundWorkLimitMilliseconds))
        ADD_FAILURE() << "the central state's background work did not come back within "
                      << backgroundWorkLimitMilliseconds << " ms";
    // What the returned work queued in turn.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void Harness::startState(FullDiskAccessSnapshot snapshot)
{
    QCoro::Task<void> task = state->start(snapshot);
    deliver();
}

} // namespace appstatetest
