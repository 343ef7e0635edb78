// What the user waits for at the screen edge: from the edge monitor's decision to show the panel
// until the panel's window has painted its first frame (offscreen window system), with the real
// panel content over the central state of the demo desktop. Shown again at once, and shown after a
// pause: the shared pixmap cache emptied (as Qt's cache timer empties it over an idle minute) and
// the processor's caches flushed, with or without the keep-warm render in the pause.
#include "App/Panel/PanelWindows.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelKeepWarm.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Support/HoverDiagnostics.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using namespace quaymark;

namespace {

// The demo desktop's central state and the panel with its real content, hidden.
struct ShownPanel {
    QTemporaryDir folder;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    QtScheduler scheduler;
    NotificationCenter notifications;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<AppStateRunningAppsAdapter> runningApps;
    std::unique_ptr<PanelController> controller;
    bool painted = false;

    // Empty with the reason when the demo desktop cannot be read.
    QString start()
    {
        auto loaded = platform::SimulatedDesktop::fromFile(ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json")));
        if (!loaded)
            return loaded.error().message();
        desktop = std::move(*loaded);
        configuration = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, runtime.get());
        env.configuration = configuration.get();
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        appState = std::make_unique<AppState>(std::move(env));
        appState->loadInitialRunningApps();
        const platform::Platform& platform = desktop->platform();
        runningApps = std::make_unique<AppStateRunningAppsAdapter>(*appState, platform.workspace, platform.windowServer, scheduler);
        controller = std::make_unique<PanelController>(desktop->displays(), scheduler, PanelWindows::mainPanel(), notifications);
        controller->configure(appState.get());
        controller->setContentView(new PanelView(runningApps.get(), false));
        QObject::connect(controller.get(), &PanelController::panelPainted, [this] { painted = true; });
        return {};
    }
    // Seconds from the decision to show until the first frame is painted.
    double showToFirstPaint()
    {
        painted = false;
        QElapsedTimer timer;
        timer.start();
        controller->show(PanelDisplayReason::edgeHover(), desktop->displays().primaryDisplay(), false, true, true);
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    void hide()
    {
        controller->hide();
        QCoreApplication::processEvents();
    }
};

// The panel with its hover trace installed for as long as it lives, also when its start fails.
struct TracedPanel {
    QTemporaryDir folder;
    HoverDiagnosticsLog trace{folder.filePath(QStringLiteral("hover.log"))};
    bool installed = (HoverDiagnostics::install(&trace), true);
    ShownPanel panel;
    ~TracedPanel() { HoverDiagnostics::install(nullptr); }
};

void edgeHoverToFirstPaint(benchmark::State& state)
{
    TracedPanel traced;
    ShownPanel& panel = traced.panel;
    if (const QString error = panel.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    for (auto _ : state) {
        state.SetIterationTime(panel.showToFirstPaint());
        state.PauseTiming();
        panel.hide();
        state.ResumeTiming();
    }
    state.counters["apps"] = double(panel.appState->runningApps().size());
}

// Touches more memory than the processor's caches hold, as a minute of other programs does.
void flushProcessorCaches()
{
    static std::vector<unsigned char> sweep(64u << 20);
    for (std::size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = static_cast<unsigned char>(sweep[i] + 1);
    benchmark::DoNotOptimize(sweep.data());
    benchmark::ClobberMemory();
}

// Argument 1: the keep-warm render runs in the pause (its cost is not timed); 0: it does not.
void edgeHoverToFirstPaintAfterAPause(benchmark::State& state)
{
    TracedPanel traced;
    ShownPanel& panel = traced.panel;
    if (const QString error = panel.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const bool keepWarm = state.range(0) != 0;
    // The pointer far from the panel, where the keep-warm render takes its turn.
    const QRectF resting = panel.controller->restingFrame();
    panel.desktop->movePointer(
        {AppKitRect::maxX(resting) + 2 * PanelKeepWarm::kPointerClearance, AppKitRect::midY(resting)});
    panel.showToFirstPaint();
    panel.hide();
    int renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QPixmapCache::clear();
        if (keepWarm) {
            PanelKeepWarm turn(*panel.controller);
            turn.tick();
            renders += turn.lastWarmAt() ? 1 : 0;
        }
        flushProcessorCaches();
        state.ResumeTiming();
        state.SetIterationTime(panel.showToFirstPaint());
        state.PauseTiming();
        panel.hide();
        state.ResumeTiming();
    }
    if (keepWarm && renders == 0)
        state.SkipWithError("the keep-warm render never ran");
    state.counters["renders"] = renders;
}

// One keep-warm render of the hidden panel, as the hidden tick makes it once a minute.
void panelKeepWarmRender(benchmark::State& state)
{
    ShownPanel panel;
    if (const QString error = panel.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QRectF resting = panel.controller->restingFrame();
    panel.desktop->movePointer({AppKitRect::maxX(resting) + 2 * PanelKeepWarm::kPointerClearance, AppKitRect::midY(resting)});
    panel.showToFirstPaint();
    panel.hide();
    int renders = 0;
    for (auto _ : state) {
        PanelKeepWarm turn(*panel.controller);
        turn.tick();
        renders += turn.lastWarmAt() ? 1 : 0;
    }
    if (renders == 0)
        state.SkipWithError("the keep-warm render never ran");
}

BENCHMARK(edgeHoverToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(edgeHoverToFirstPaintAfterAPause)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(panelKeepWarmRender)->Unit(benchmark::kMillisecond);

} // namespace
