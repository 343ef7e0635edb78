// What the user waits for at the screen edge: from the edge monitor's decision to show the panel
// until the panel's window has painted its first frame (offscreen window system).
#include "Services/PanelController.hpp"
#include "Services/PanelControllerState.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDisplays.hpp"
#include "Support/HoverDiagnostics.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace quaymark;

namespace {

class SettingsOnlyState final : public PanelControllerState {
public:
    AppSettings settings() const override { return {}; }
    void setPinnedScreenID(std::optional<quint32>) override {}
    void refreshBrowserProgramAccess() override {}
    void refreshPanelContent(bool) override {}
    void clearBrowserTabShortcutTarget() override {}
};

// A panel with some rows, so the paint has something to draw.
QWidget* sampleContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    for (int i = 0; i < 24; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Application %1").arg(i)));
    layout->addStretch();
    return content;
}

void edgeHoverToFirstPaint(benchmark::State& state)
{
    QTemporaryDir folder;
    HoverDiagnosticsLog trace(folder.filePath(QStringLiteral("hover.log")));
    HoverDiagnostics::install(&trace);
    platform::SimulatedDesktop desktop;
    platform::SimulatedDisplay display;
    display.display = {1, QStringLiteral("Main"), QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1055), true, 2.0, std::nullopt};
    desktop.setDisplays({display});
    QtScheduler scheduler;
    NotificationCenter notifications;
    SettingsOnlyState panelState;
    PanelController controller(desktop.displays(), scheduler, notifications);
    controller.setKeepsPanelsOpen(false);
    controller.setContentView(sampleContent());
    controller.configure(&panelState);
    bool painted = false;
    QObject::connect(&controller, &PanelController::panelPainted, [&] { painted = true; });
    const auto screen = desktop.displays().primaryDisplay();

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
    HoverDiagnostics::install(nullptr);
}

BENCHMARK(edgeHoverToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
