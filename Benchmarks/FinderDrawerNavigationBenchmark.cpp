// The Finder drawer's navigation: counting a folder of 10,000 entries for the focused height
// (pool work), the main thread's share of recording a visit, and a stack six levels deep.
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

constexpr int kNavigationBenchmarkEntries = 10000;

void BM_FocusedEntryCountOfTenThousand(benchmark::State& state)
{
    QTemporaryDir folder;
    for (int i = 0; i < kNavigationBenchmarkEntries; ++i) {
        QFile file(folder.filePath(QStringLiteral("file %1.txt").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot make the folder");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FinderDrawerView::focusedEntryCount(folder.path(), false));
}
BENCHMARK(BM_FocusedEntryCountOfTenThousand)->Unit(benchmark::kMillisecond);

void BM_RecordingAVisitOnTheMainThread(benchmark::State& state)
{
    QTemporaryDir dir;
    QuaymarkConfigurationStore store(dir.filePath(QStringLiteral("configuration.json")));
    QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
    ManualScheduler scheduler;
    FinderDrawerView view(&store, &scheduler);
    view.recentAccessStore = &runtime;
    // The column's pool work is left out: only what the main thread does is measured.
    view.poolResults.runner = [](std::function<void()>) {};
    int i = 0;
    for (auto _ : state)
        view.rememberRecentAccess(QUrl::fromLocalFile(QStringLiteral("/tmp/visit %1").arg(i++ % 8)), true);
}
BENCHMARK(BM_RecordingAVisitOnTheMainThread)->Unit(benchmark::kMicrosecond);

void BM_StackSixLevelsDeep(benchmark::State& state)
{
    FinderDrawerFolder root;
    root.id = QStringLiteral("/home/u");
    root.url = QUrl::fromLocalFile(root.id);
    FinderDrawerFolder target;
    target.url = QUrl::fromLocalFile(QStringLiteral("/home/u/a/b/c/d/e/f"));
    for (auto _ : state)
        benchmark::DoNotOptimize(FinderDrawerView::navigationStack(root, target));
}
BENCHMARK(BM_StackSixLevelsDeep)->Unit(benchmark::kMicrosecond);

} // namespace
