// What the user waits for at the screen edge: from the edge monitor's decision to show the panel
// until the panel's window has painted its first frame (offscreen window system), with the real
// panel content over the central state of the demo desktop.
#include "App/Panel/PanelWindows.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Support/HoverDiagnostics.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using namespace quaymark;

namespace {

void edgeHoverToFirstPaint(benchmark::State& state)
{
    QTemporaryDir folder;
    HoverDiagnosticsLog trace(folder.filePath(QStringLiteral("hover.log")));
    HoverDiagnostics::install(&trace);
    auto desktop = platform::SimulatedDesktop::fromFile(ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json")));
    if (!desktop) {
        state.SkipWithError(qPrintable(desktop.error().message()));
        return;
    }
    QtScheduler scheduler;
    NotificationCenter notifications;
    QuaymarkConfigurationStore configuration(folder.filePath(QStringLiteral("configuration.json")));
    QuaymarkRuntimeStore runtime(folder.filePath(QStringLiteral("runtime.json")));
    AppState::Environment env = AppState::Environment::forPlatform((*desktop)->platform(), scheduler, &runtime);
    env.configuration = &configuration;
    env.notifications = &notifications;
    env.homeDirectory = folder.path();
    AppState appState(std::move(env));
    appState.loadInitialRunningApps();
    const platform::Platform& platform = (*desktop)->platform();
    AppStateRunningAppsAdapter runningApps(appState, platform.workspace, platform.windowServer, scheduler);

    PanelController controller((*desktop)->displays(), scheduler, PanelWindows::mainPanel(), notifications);
    controller.setKeepsPanelsOpen(false);
    controller.configure(&appState);
    controller.setContentView(new PanelView(&runningApps, false));
    bool painted = false;
    QObject::connect(&controller, &PanelController::panelPainted, [&] { painted = true; });
    const auto screen = (*desktop)->displays().primaryDisplay();

    for (auto _ : state) {
        painted = false;
        QElapsedTimer timer;
        timer.start();
        controller.show(PanelDisplayReason::edgeHover(), screen, false, true, true);
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        controller.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["apps"] = double(appState.runningApps().size());
    HoverDiagnostics::install(nullptr);
}

BENCHMARK(edgeHoverToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
