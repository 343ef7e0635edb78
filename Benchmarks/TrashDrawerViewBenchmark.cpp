// The Trash drawer's view over 500 listed items, offscreen with the real widgets at 611 x 700: from
// the list arriving in the model to the first painted frame.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Views/Trash/TrashDrawerView.hpp"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

QList<TrashItem> trashDrawerBenchItems(int generation)
{
    QList<TrashItem> items;
    for (int i = 0; i < 500; ++i) {
        TrashItem item;
        item.name = QStringLiteral("Trashed document %1-%2.txt").arg(generation).arg(i);
        item.url = QUrl::fromLocalFile(QStringLiteral("/bench/Trash/files/") + item.name);
        item.bytes = 1000 + i;
        item.modificationDate = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);
        items.append(item);
    }
    return items;
}

struct TrashDrawerBenchFixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;

    TrashDrawerBenchFixture()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        state = std::make_unique<AppState>(std::move(env));
    }
};

void BM_TrashDrawerViewFirstPaint500Rows(benchmark::State& bench)
{
    TrashDrawerBenchFixture fixture;
    QImage target(611, 700, QImage::Format_ARGB32_Premultiplied);
    int generation = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        QList<TrashItem> items = trashDrawerBenchItems(generation++);
        std::function<void()> deliver;
        TrashDrawerModel::Services services;
        services.items = [&items](const FullDiskAccessSnapshot&) { return TrashItemsReadResult::items(items); };
        services.background = [&deliver](std::function<std::function<void()>()> work) { deliver = work(); };
        services.scheduler = &fixture.scheduler;
        TrashDrawerModel model(*fixture.state, std::move(services));
        TrashDrawerView view(model, *fixture.state, fixture.scheduler, {});
        view.resize(611, 700);
        view.show();
        model.setVisible(true);
        model.refresh();
        bench.ResumeTiming();
        deliver();
        view.render(&target);
        bench.PauseTiming();
        benchmark::DoNotOptimize(target.constBits());
        bench.ResumeTiming();
    }
    bench.counters["rows"] = 500;
}
BENCHMARK(BM_TrashDrawerViewFirstPaint500Rows)->Unit(benchmark::kMillisecond);

} // namespace
