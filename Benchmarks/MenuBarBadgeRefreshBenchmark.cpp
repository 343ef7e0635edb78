// One refresh of the menu-bar badge item with 20 badged applications: the light read of every
// timer firing (badge labels read, compared with the list), and the full refresh (labels read,
// counts written into the central state's list, the item's strip redrawn with a changed count).
#include "Foundation/NotificationCenter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/Apps/MenuBarBadgeService.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int badgedCount = 20;
constexpr int otherCount = 10;

SimulatedDesktopState desktopWithBadges()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.isPrimary = true;
    display.display.frame = QRectF(0, 0, 2560, 1440);
    display.display.visibleFrame = QRectF(0, 25, 2560, 1380);
    state.displays.append(display);
    state.permissions.accessibility = PermissionStatus::Allowed;
    for (int i = 0; i < badgedCount + otherCount; ++i) {
        SimulatedApplication app;
        app.info.pid = 2000 + i;
        app.info.bundleIdentifier = QStringLiteral("com.example.app%1").arg(i);
        app.info.name = QStringLiteral("Application %1").arg(i);
        app.info.bundlePath = QStringLiteral("/Applications/Application %1.app").arg(i);
        app.info.activationPolicy = ActivationPolicy::Regular;
        app.isRunning = true;
        if (i < badgedCount)
            app.statusLabel = QString::number(i + 1);
        state.applications.append(app);
    }
    return state;
}

struct Setup {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(desktopWithBadges());
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::unique_ptr<AppState> state;
    std::unique_ptr<MenuBarBadgeService> service;

    Setup()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.runtime = &runtime;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.trashDirectory = folder.filePath(QStringLiteral("Trash/files"));
        state = std::make_unique<AppState>(std::move(env));
        state->loadInitialRunningApps();
        MenuBarBadgeService::Environment items;
        items.scheduler = &scheduler;
        items.configuration = &configuration;
        items.fullDiskAccess = &fullDiskAccess;
        items.directBadgeReads = true;
        service = std::make_unique<MenuBarBadgeService>(items);
        service->start(*state);
        fire(); // the first firing is a full one
    }

    // One timer firing, waited for until its reads have come back to the main thread.
    void fire()
    {
        service->refreshTimerFired();
        NotificationBadgeService* badges = state->badgeService();
        do {
            QCoreApplication::processEvents();
            if (badges->isRefreshing())
                QThread::yieldCurrentThread();
        } while (badges->isRefreshing());
        QCoreApplication::processEvents();
    }
};

void BM_MenuBarBadgeLightRefresh(benchmark::State& bench)
{
    Setup setup;
    const int fullBefore = setup.service->fullRefreshCount();
    for (auto _ : bench)
        setup.fire(); // the clock stands: every firing is a light read
    if (setup.service->fullRefreshCount() != fullBefore)
        bench.SkipWithError("a light read started a full refresh");
    bench.counters["badged"] = double(setup.service->displayedSignature().size());
}
BENCHMARK(BM_MenuBarBadgeLightRefresh)->Unit(benchmark::kMicrosecond);

void BM_MenuBarBadgeFullRefresh(benchmark::State& bench)
{
    Setup setup;
    const int redrawsBefore = setup.service->redrawCount();
    int round = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        setup.desktop->setStatusLabel(2000, QString::number(100 + (++round % 2))); // a count that changes
        setup.scheduler.manualClock().advance(MenuBarBadgeService::fullRefreshInterval);
        bench.ResumeTiming();
        setup.fire();
    }
    if (setup.service->redrawCount() == redrawsBefore)
        bench.SkipWithError("the item was never redrawn");
    bench.counters["badged"] = double(setup.service->displayedSignature().size());
}
BENCHMARK(BM_MenuBarBadgeFullRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The strip's picture alone, at one and at two pixels a point.
void BM_MenuBarBadgeStripDraw(benchmark::State& bench)
{
    Setup setup;
    const MenuBarBadgeView* view = setup.service->statusView();
    const qreal ratio = qreal(bench.range(0));
    for (auto _ : bench)
        benchmark::DoNotOptimize(view->render(ratio));
}
BENCHMARK(BM_MenuBarBadgeStripDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
