// One full paint of an application grid of 300 icons (10 columns of 72-point cells with titles,
// running lights on every fifth, new dots on every seventh, lock badges on every eleventh, one
// selected, one grown under the pointer), offscreen at the screen's device pixel ratio, into an
// image as the window system's backing store would be.
#include "Foundation/Scheduler.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace quaymark;

namespace {

QList<ApplicationDrawerGridApp> paintBenchmarkCells()
{
    QList<ApplicationDrawerGridApp> cells;
    for (int i = 0; i < 300; ++i) {
        ApplicationDrawerGridApp cell;
        cell.app.id = QStringLiteral("bundle:com.example.app%1").arg(i);
        cell.app.name = QStringLiteral("Application with a long name %1").arg(i);
        QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor::fromHsv(i % 360, 160, 220));
        cell.app.icon = icon;
        if (i % 5 == 0)
            cell.lightState = RunningStatusLightState::running();
        cell.isNew = i % 7 == 0;
        cell.isLocked = i % 11 == 0;
        cells.append(cell);
    }
    return cells;
}

void BM_ApplicationGridPaint300(benchmark::State& state)
{
    ManualScheduler scheduler;
    ApplicationDrawerAppGridView grid(scheduler);
    grid.setMotionAllowed([] { return false; });
    ApplicationDrawerGridMetrics metrics;
    metrics.columnCount = 10;
    metrics.itemWidth = 72;
    metrics.itemHeight = 96;
    metrics.iconSize = 60;
    metrics.showsTitle = true;
    grid.setMetrics(metrics);
    const auto cells = paintBenchmarkCells();
    grid.setSelectedAppID(cells[3].app.id);
    grid.updateApps(cells);
    grid.resize(10 * 78, int(grid.contentHeight()));
    grid.setMotionAllowed([] { return true; });
    grid.updateHoveredIcon(cells[12].app.id);
    scheduler.advance(seconds(0.5));

    // At the scale the grid prepared its icons for, as a window on that screen would be.
    const double ratio = grid.backingScale();
    QImage target(grid.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        grid.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["icons"] = double(cells.size());
}

} // namespace

BENCHMARK(BM_ApplicationGridPaint300)->Unit(benchmark::kMillisecond)->MinTime(1.0);
