// Rebuilding the running-apps list for 60 applications with 300 windows after one change (one
// application's badge): the list model alone, and the model with the list and tile widgets.
#include "Foundation/Scheduler.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollArea>

using namespace quaymark;

namespace {

QList<RunningAppInfo> desktop()
{
    QList<RunningAppInfo> apps;
    for (int a = 0; a < 60; ++a) {
        RunningAppInfo app;
        app.bundleIdentifier = QStringLiteral("com.example.app%1").arg(a);
        app.pid = 1000 + a;
        app.id = makeAppID(app.bundleIdentifier, std::nullopt, app.pid);
        app.name = QStringLiteral("Application %1").arg(a);
        QPixmap pixmap(64, 64);
        pixmap.fill(QColor::fromHsv(a * 6, 150, 220));
        app.icon = QIcon(pixmap);
        for (int w = 0; w < 5; ++w) {
            WindowInfo window;
            window.id = quint32(a * 10 + w + 1);
            window.ownerPID = app.pid;
            window.bundleIdentifier = app.bundleIdentifier;
            window.title = QStringLiteral("Window %1 of %2").arg(w).arg(a);
            window.frame = QRectF(0, 0, 900, 700);
            app.windows.append(window);
        }
        apps.append(app);
    }
    return apps;
}

// Browsers' windows carry tabs, so every application shows sections and group headers.
RunningAppsListContent withTabs()
{
    RunningAppsListContent content;
    content.chromeTabs = [](const WindowInfo& window) -> std::optional<ChromeWindowTabsInfo> {
        if (window.id % 2)
            return std::nullopt;
        ChromeWindowTabsInfo tabs;
        tabs.chromeWindowID = QString::number(window.id);
        tabs.tabs.append(ChromeTabInfo{});
        return tabs;
    };
    return content;
}

class NoActivations : public RunningAppsState {
public:
    QList<RunningAppInfo> runningApps() const override { return {}; }
    QList<MountedVolumeInfo> mountedVolumes() const override { return {}; }
    void activateLikeDock(const RunningAppInfo&) override {}
    void activate(const WindowInfo&) override {}
    // No frontmost application: the list highlights no window.
    std::optional<QString> frontmostBundleIdentifier() const override { return std::nullopt; }
    QCoro::Task<std::optional<quint32>> activeWindowID(QSet<quint32>) override { co_return std::nullopt; }
    Scheduler& scheduler() const override { return timers; }

    mutable QtScheduler timers;
};

void BM_ListModelRebuildAfterOneChange(benchmark::State& state)
{
    RunningAppsListModel model;
    model.setContent(withTabs());
    RunningAppsListInputs inputs;
    inputs.runningApps = desktop();
    model.setInputs(inputs);
    int badge = 0;
    for (auto _ : state) {
        inputs.runningApps[30].notificationBadgeCount = ++badge % 50;
        model.setInputs(inputs);
        benchmark::DoNotOptimize(model.blocks().size());
    }
}
BENCHMARK(BM_ListModelRebuildAfterOneChange)->Unit(benchmark::kMillisecond);

// The model and the widgets it drives; `paint` also runs the event loop, so that layout and
// painting of the panel-sized viewport are counted too.
void listAndTiles(benchmark::State& state, bool paint)
{
    NoActivations activations;
    RunningAppsListModel model;
    model.setContent(withTabs());
    RunningAppsListInputs inputs;
    inputs.runningApps = desktop();
    model.setInputs(inputs);
    // As in the panel: the list inside a scroll area of a panel's size.
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setWidget(new RunningAppsView(RunningAppsContentScope::all, &model, &activations));
    scroll.resize(320, 800);
    scroll.show();
    QApplication::processEvents();
    int badge = 0;
    for (auto _ : state) {
        inputs.runningApps[30].notificationBadgeCount = ++badge % 50;
        model.setInputs(inputs);
        if (paint)
            QApplication::processEvents();
    }
    QApplication::processEvents();
}

void BM_ListAndTilesRebuildAfterOneChange(benchmark::State& state)
{
    listAndTiles(state, false);
}
BENCHMARK(BM_ListAndTilesRebuildAfterOneChange)->Unit(benchmark::kMillisecond);

void BM_ListAndTilesRebuildLayoutAndPaintAfterOneChange(benchmark::State& state)
{
    listAndTiles(state, true);
}
BENCHMARK(BM_ListAndTilesRebuildLayoutAndPaintAfterOneChange)->Unit(benchmark::kMillisecond);

// One application of the 60 quits: the list is rebuilt without it (the list is whole again before
// each quit, outside the measured time).
void afterOneAppQuits(benchmark::State& state, bool widgets)
{
    NoActivations activations;
    RunningAppsListModel model;
    model.setContent(withTabs());
    RunningAppsListInputs full;
    full.runningApps = desktop();
    RunningAppsListInputs quit = full;
    quit.runningApps.removeAt(30);
    model.setInputs(full);
    QScrollArea scroll;
    if (widgets) {
        scroll.setWidgetResizable(true);
        scroll.setWidget(new RunningAppsView(RunningAppsContentScope::all, &model, &activations));
        scroll.resize(320, 800);
        scroll.show();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        model.setInputs(quit);
        benchmark::DoNotOptimize(model.blocks().size());
        state.PauseTiming();
        model.setInputs(full);
        if (widgets)
            QApplication::processEvents();
        state.ResumeTiming();
    }
    QApplication::processEvents();
}

void BM_ListModelRebuildAfterOneAppQuits(benchmark::State& state)
{
    afterOneAppQuits(state, false);
}
BENCHMARK(BM_ListModelRebuildAfterOneAppQuits)->Unit(benchmark::kMillisecond);

void BM_ListAndTilesRebuildAfterOneAppQuits(benchmark::State& state)
{
    afterOneAppQuits(state, true);
}
BENCHMARK(BM_ListAndTilesRebuildAfterOneAppQuits)->Unit(benchmark::kMillisecond);

} // namespace
