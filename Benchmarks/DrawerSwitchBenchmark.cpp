// Moving from the application drawer to the settings drawer: from the settings drawer's show,
// right after the application drawer began to close, until the settings drawer's window has
// painted once (offscreen window system), animations allowed.
#include "App/Panel/PanelWindows.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

using namespace quaymark;

namespace {

class DrawerSwitchBenchmarkState final : public PanelControllerState {
public:
    AppSettings current;
    const AppSettings& settings() const override { return current; }
    void setPinnedScreenID(std::optional<quint32>) override {}
    void refreshBrowserProgramAccess() override {}
    void refreshPanelContent(bool) override {}
    void clearBrowserTabShortcutTarget() override {}
};

// Some content in the drawer, as a settings page would have.
void fillDrawerContent(QWidget* host)
{
    if (!host)
        return;
    auto* layout = new QVBoxLayout(host);
    for (int i = 0; i < 24; ++i)
        layout->addWidget(new QLabel(QStringLiteral("Setting %1").arg(i + 1)));
}

void quickDrawerSwitchToFirstPaint(benchmark::State& state)
{
    auto desktop = platform::SimulatedDesktop::fromFile(ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json")));
    if (!desktop) {
        state.SkipWithError(qPrintable(desktop.error().message()));
        return;
    }
    QtScheduler scheduler;
    NotificationCenter notifications;
    DrawerSwitchBenchmarkState panelState;
    PanelController panel((*desktop)->displays(), scheduler, PanelWindows::mainPanel(), notifications);
    panel.configure(&panelState);
    const auto screen = (*desktop)->displays().primaryDisplay();
    panel.show(PanelDisplayReason::menu(), screen, false, false, false);

    HoverDrawerOwnerEnvironment environment;
    environment.panel = &panel;
    environment.makeWindow = PanelWindows::hoverDrawer();
    environment.notifications = &notifications;
    HoverDrawerInstances drawers(environment);
    HoverDrawerController& application = drawers.application().drawer();
    HoverDrawerController& settings = drawers.settings().drawer();
    for (auto* drawer : {&application, &settings}) {
        drawer->animationsAllowed = [] { return true; };
        drawer->isAutoCloseBlocked = [] { return true; };
    }
    const QPointF anchor = panel.applicationDrawerAnchor();
    // Both windows exist with their content before timing starts.
    for (auto* owner : {static_cast<HoverDrawerOwner*>(&drawers.application()), static_cast<HoverDrawerOwner*>(&drawers.settings())}) {
        owner->drawer().show(anchor, false, false);
        fillDrawerContent(owner->contentHost());
        QCoreApplication::processEvents();
        owner->drawer().hidePanel(true, false);
    }
    bool painted = false;
    QObject::connect(dynamic_cast<HoverDrawerPanel*>(settings.panel()), &HoverDrawerPanel::painted, [&] { painted = true; });
    int switches = 0;

    for (auto _ : state) {
        state.PauseTiming();
        application.show(anchor, false, false);
        QCoreApplication::processEvents();
        application.hidePanel(true, true);
        painted = false;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        settings.show(anchor, true, false);
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        if (!settings.isOpening())
            ++switches;
        settings.hidePanel(true, false);
        application.hidePanel(true, false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Every iteration should have been a quick switch (shown in place).
    state.counters["switched"] = double(switches) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

BENCHMARK(quickDrawerSwitchToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
