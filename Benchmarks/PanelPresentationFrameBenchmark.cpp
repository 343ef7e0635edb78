// One frame of the panel's reveal as the user sees it play (offscreen window system): the animator
// steps to the frame's time, the pose is applied to the snapshot overlay and the panel's window
// paints it, with the real panel content over the central state of the demo desktop. The first
// argument is the side style (1 hinge ... 4 reveal) or, with the second argument 1, the centred
// style (1 butterfly, 2 curtain). The snapshot taken when a reveal starts is not part of a frame.
#include "App/Panel/PanelWindows.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/HoverDiagnostics.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/RunningAppsList/AppStateRunningAppsAdapter.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace quaymark;

namespace {

// The central state's settings with the display position the benchmark asks for; everything else
// goes to the central state.
class PresentationBenchmarkState final : public PanelControllerState {
public:
    PresentationBenchmarkState(AppState& state, PanelDisplayPosition position) : m_state(state)
    {
        m_settings = state.settings();
        m_settings.displayPosition = position;
    }
    const AppSettings& settings() const override { return m_settings; }
    void setPinnedScreenID(std::optional<quint32>) override {}
    void refreshBrowserProgramAccess() override {}
    void refreshPanelContent(bool refreshBadges) override { m_state.refreshPanelContent(refreshBadges); }
    void clearBrowserTabShortcutTarget() override { m_state.clearBrowserTabShortcutTarget(); }

private:
    AppState& m_state;
    AppSettings m_settings;
};

void panelPresentationFrame(benchmark::State& state)
{
    const bool centred = state.range(1) == 1;
    const auto sideStyle = static_cast<PanelAnimationStyle>(state.range(0));
    const auto centredStyle = static_cast<CenteredPanelAnimationStyle>(state.range(0));

    QTemporaryDir folder;
    HoverDiagnosticsLog trace(folder.filePath(QStringLiteral("hover.log")));
    HoverDiagnostics::install(&trace);
    quaymark::testing::forceReduceMotion(false);
    auto desktop = platform::SimulatedDesktop::fromFile(ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json")));
    if (!desktop) {
        state.SkipWithError(qPrintable(desktop.error().message()));
        return;
    }
    // The central state keeps its own timers; the panel's frames are stepped by hand.
    QtScheduler appScheduler;
    ManualScheduler frames;
    NotificationCenter notifications;
    QuaymarkConfigurationStore configuration(folder.filePath(QStringLiteral("configuration.json")));
    QuaymarkRuntimeStore runtime(folder.filePath(QStringLiteral("runtime.json")));
    AppState::Environment env = AppState::Environment::forPlatform((*desktop)->platform(), appScheduler, &runtime);
    env.configuration = &configuration;
    env.notifications = &notifications;
    env.homeDirectory = folder.path();
    AppState appState(std::move(env));
    appState.loadInitialRunningApps();
    const platform::Platform& platform = (*desktop)->platform();
    AppStateRunningAppsAdapter runningApps(appState, platform.workspace, platform.windowServer, appScheduler);
    PresentationBenchmarkState panelState(appState, centred ? PanelDisplayPosition::center : PanelDisplayPosition::side);

    PanelController controller((*desktop)->displays(), frames, PanelWindows::mainPanel(), notifications);
    controller.setPanelAnimationStyleProvider([sideStyle] { return sideStyle; });
    controller.setCenteredPanelAnimationProviders([] { return true; }, [centredStyle] { return centredStyle; });
    controller.configure(&panelState);
    controller.setContentView(new PanelView(&runningApps, false));
    auto* window = dynamic_cast<DockPanel*>(controller.panel());
    const auto screen = (*desktop)->displays().primaryDisplay();
    const PanelDisplayReason reason = centred ? PanelDisplayReason::menu() : PanelDisplayReason::edgeHover();
    PanelRevealPlayer& player = controller.revealPlayer();

    // The content has laid itself out and painted once, as it has before any real showing.
    controller.show(reason, screen, false, false, false);
    frames.advance(std::chrono::seconds(2));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    qint64 frameCount = 0;
    qint64 paints = 0;
    QObject::connect(&controller, &PanelController::panelPainted, [&] { ++paints; });
    for (auto _ : state) {
        if (!player.isAnimating()) {
            state.PauseTiming();
            controller.hide(reason, false, false);
            QCoreApplication::processEvents();
            controller.show(reason, screen, false, false, false);
            // The window system exposes the shown window before anything paints.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            window->repaint();
            state.ResumeTiming();
            if (!player.isAnimating()) {
                state.SkipWithError("the style does not animate");
                break;
            }
        }
        frames.advance(Animator::kFrameInterval);
        window->repaint();
        ++frameCount;
    }
    state.counters["frames"] = double(frameCount);
    // About one per frame: every frame reached the screen.
    state.counters["paintsPerFrame"] = frameCount ? double(paints) / double(frameCount) : 0;
    state.counters["apps"] = double(appState.runningApps().size());
    controller.hide(reason, false, false);
    quaymark::testing::forceReduceMotion(std::nullopt);
    HoverDiagnostics::install(nullptr);
}

// CPU of the main thread, where the frame is stepped and painted.
BENCHMARK(panelPresentationFrame)
    ->ArgNames({"style", "centred"})
    ->Args({int(PanelAnimationStyle::hinge), 0})
    ->Args({int(PanelAnimationStyle::hingeInward), 0})
    ->Args({int(PanelAnimationStyle::magnetic), 0})
    ->Args({int(PanelAnimationStyle::reveal), 0})
    ->Args({int(CenteredPanelAnimationStyle::butterfly), 1})
    ->Args({int(CenteredPanelAnimationStyle::curtain), 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// CPU of the whole process: the raster engine spreads large fills and transformed draws over a
// pool of worker threads, whose time counts here too.
BENCHMARK(panelPresentationFrame)
    ->Name("panelPresentationFrameAllThreads")
    ->ArgNames({"style", "centred"})
    ->Args({int(PanelAnimationStyle::hinge), 0})
    ->Args({int(PanelAnimationStyle::magnetic), 0})
    ->Args({int(CenteredPanelAnimationStyle::butterfly), 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace
