// CPU time of the central state's refresh work on a large desktop: 60 applications, 300 windows,
// 1,000 browser tabs. One refresh tick of the hidden panel (nothing changed), the running-apps
// rebuild with nothing changed, and the rebuild after one application launched.

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

SimulatedDesktopState largeDesktop()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.frame = QRectF(0, 0, 3024, 1964);
    display.display.visibleFrame = QRectF(0, 0, 3024, 1930);
    display.display.isPrimary = true;
    state.displays.append(display);
    state.permissions.accessibility = PermissionStatus::Allowed;
    state.permissions.screenRecording = PermissionStatus::Allowed;
    quint32 windowNumber = 1000;
    int tabs = 0;
    for (int i = 0; i < 61; ++i) {
        SimulatedApplication app;
        app.info.bundleIdentifier = QStringLiteral("com.example.app%1").arg(i);
        app.info.name = QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'));
        app.info.bundlePath = QStringLiteral("/Applications/App%1.app").arg(i);
        app.info.activationPolicy = ActivationPolicy::Regular;
        // The last one is installed only: the benchmark launches it.
        app.info.pid = i < 60 ? 2000 + i : 0;
        app.isRunning = i < 60;
        const bool browser = i < 5;
        if (browser)
            app.browserKind = SimulatedBrowserKind::Chromium;
        if (app.isRunning) {
            for (int w = 0; w < 5; ++w) {
                SimulatedWindow window;
                window.number = ++windowNumber;
                window.ownerPid = app.info.pid;
                window.title = QStringLiteral("Window %1 of %2").arg(w).arg(app.info.name);
                window.bounds = QRectF(40 * w, 30 * w, 900, 700);
                state.windows.append(window);
                if (browser) {
                    SimulatedBrowserWindow browserWindow;
                    browserWindow.id = QString::number(window.number);
                    browserWindow.window = window.number;
                    for (int t = 0; t < 40; ++t, ++tabs)
                        browserWindow.tabs.append({QStringLiteral("t%1").arg(tabs), QStringLiteral("Tab %1").arg(tabs),
                                                   QStringLiteral("https://site%1.example/page").arg(tabs)});
                    app.browserWindows.append(browserWindow);
                }
            }
        }
        state.applications.append(app);
    }
    return state;
}

struct Fixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(largeDesktop());
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;

    Fixture()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.runtime = &runtime;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        state = std::make_unique<AppState>(std::move(env));
        state->loadInitialRunningApps();
        state->refreshRunningApps(false, false);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_TickNothingChanged(benchmark::State& bench)
{
    Fixture& f = fixture();
    for (auto _ : bench) {
        f.scheduler.advance(seconds(1));
        f.state->refreshPeriodic();
    }
    bench.counters["apps"] = double(f.state->runningApps().size());
}
BENCHMARK(BM_TickNothingChanged)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_RebuildNothingChanged(benchmark::State& bench)
{
    Fixture& f = fixture();
    for (auto _ : bench)
        f.state->refreshRunningApps(false, true);
}
BENCHMARK(BM_RebuildNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_RebuildAfterOneLaunch(benchmark::State& bench)
{
    Fixture& f = fixture();
    for (auto _ : bench) {
        bench.PauseTiming();
        const auto pid = f.desktop->launch(QStringLiteral("com.example.app60"), false);
        bench.ResumeTiming();
        f.state->refreshRunningApps(false, true);
        bench.PauseTiming();
        if (pid)
            f.desktop->quit(*pid, true);
        f.state->refreshRunningApps(false, false);
        bench.ResumeTiming();
    }
}
BENCHMARK(BM_RebuildAfterOneLaunch)->Unit(benchmark::kMicrosecond);

} // namespace
