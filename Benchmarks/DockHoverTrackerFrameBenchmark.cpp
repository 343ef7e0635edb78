// One frame of the dock hover tracker with the pointer moving along a row of 40 tiles: every tile's
// screen frame is measured until the one under the pointer is found, and the enter and leave
// handlers run on each change of tile.

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Support/DockTiles/DockHoverTargetView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

using namespace quaymark;

namespace {

void BM_DockHoverTrackerFrame(benchmark::State& state)
{
    constexpr int tiles = 40;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    DockHoverTracker tracker({&scheduler, &notifications, [] { return 60.0; }});
    QWidget row;
    row.resize(tiles * 50, 60);
    int changes = 0;
    for (int i = 0; i < tiles; ++i) {
        auto* target = new DockHoverTargetView(tracker, &row);
        target->setGeometry(i * 50 + 5, 5, 40, 40);
        target->setHandler([&changes](bool, const QRectF&) { ++changes; });
    }
    row.show();
    QApplication::processEvents();
    const QPointF origin = row.mapToGlobal(QPointF(0, 0));
    int step = 0;
    for (auto _ : state) {
        // Across the whole row and back, one tile's width every few frames.
        const double x = 7 + (step++ % (tiles * 5)) * 10.0;
        tracker.updateHover(origin + QPointF(x, 25));
    }
    benchmark::DoNotOptimize(changes);
    state.counters["tiles"] = tiles;
}
BENCHMARK(BM_DockHoverTrackerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
