// CPU time of auto-quit's once-a-second timer check over 60 running applications, each with a
// countdown: the usual second in which nothing is due, and a second in which one application is due
// (it is recorded in the history and asked to quit; it refuses, so every iteration finds it again).

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int autoQuitBenchmarkApps = 60;

SimulatedDesktopState autoQuitDesktop()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.frame = QRectF(0, 0, 3024, 1964);
    display.display.visibleFrame = QRectF(0, 0, 3024, 1930);
    display.display.isPrimary = true;
    state.displays.append(display);
    state.permissions.accessibility = PermissionStatus::Allowed;
    for (int i = 0; i < autoQuitBenchmarkApps; ++i) {
        SimulatedApplication app;
        app.info.bundleIdentifier = QStringLiteral("com.example.app%1").arg(i);
        app.info.name = QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'));
        app.info.bundlePath = QStringLiteral("/Applications/App%1.app").arg(i);
        app.info.activationPolicy = ActivationPolicy::Regular;
        app.info.pid = 2000 + i;
        app.isRunning = true;
        app.refusesToQuit = true;
        SimulatedWindow window;
        window.number = quint32(1000 + i);
        window.ownerPid = app.info.pid;
        window.title = app.info.name;
        window.bounds = QRectF(40, 30, 900, 700);
        state.windows.append(window);
        state.applications.append(app);
    }
    return state;
}

struct AutoQuitFixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(autoQuitDesktop());
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;

    AutoQuitFixture()
    {
        configuration.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        configuration.set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
        configuration.updateConfiguration([](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = AutoQuitChoice::oneHour;
            // A third of them with a rule of their own.
            for (int i = 0; i < autoQuitBenchmarkApps; i += 3)
                c.playback.autoQuitRules.insert(QStringLiteral("bundle:com.example.app%1").arg(i), AutoQuitChoice::twoHours);
        });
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

AutoQuitFixture& autoQuitFixture()
{
    static AutoQuitFixture f;
    return f;
}

void BM_TimerCheckNothingDue(benchmark::State& bench)
{
    AutoQuitFixture& f = autoQuitFixture();
    for (auto _ : bench) {
        f.scheduler.advance(seconds(1));
        f.state->checkAutoQuitTimers();
    }
    bench.counters["countdowns"] = double(f.state->autoQuitStartedAtByAppKey().size());
}
BENCHMARK(BM_TimerCheckNothingDue)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_TimerCheckOneDue(benchmark::State& bench)
{
    AutoQuitFixture& f = autoQuitFixture();
    const QString due = QStringLiteral("bundle:com.example.app1");
    for (auto _ : bench) {
        bench.PauseTiming();
        QHash<QString, QDateTime> marks = f.state->autoQuitStartedAtByAppKey();
        marks.insert(due, f.scheduler.clock().now().addSecs(-3600));
        f.state->setAutoQuitStartedAtByAppKey(std::move(marks));
        bench.ResumeTiming();
        f.state->checkAutoQuitTimers();
    }
    bench.counters["countdowns"] = double(f.state->autoQuitStartedAtByAppKey().size());
}
BENCHMARK(BM_TimerCheckOneDue)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
