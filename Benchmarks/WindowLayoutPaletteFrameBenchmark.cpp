// One frame of the layout palettes while the pointer moves over them: the model takes a pointer
// position, and the palette of a landscape and of a portrait display each paint once.
#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"
#include "Views/WindowLayout/WindowLayoutPaletteView.hpp"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

using namespace quaymark;

namespace {

void BM_WindowLayoutPaletteFrame(benchmark::State& state)
{
    WindowLayoutPaletteModel model;
    model.setAppName(QStringLiteral("Terminal"));
    model.setCanRestoreSize(true);
    WindowLayoutPaletteView wide(&model, {1, false, true, {96, 60}, {1512, 875}});
    WindowLayoutPaletteView tall(&model, {2, true, true, {54, 96}, {1080, 1895}});
    QImage wideImage(wide.size() * 2, QImage::Format_ARGB32_Premultiplied);
    wideImage.setDevicePixelRatio(2);
    QImage tallImage(tall.size() * 2, QImage::Format_ARGB32_Premultiplied);
    tallImage.setDevicePixelRatio(2);
    int step = 0;
    for (auto _ : state) {
        // Across the tiles and their spots, back and forth.
        model.pointerMoved(QPointF(20 + (step * 7) % 340, 60 + (step * 3) % 60), 1);
        ++step;
        wideImage.fill(Qt::transparent);
        tallImage.fill(Qt::transparent);
        wide.render(&wideImage);
        tall.render(&tallImage);
        benchmark::DoNotOptimize(wideImage.constBits());
    }
}
BENCHMARK(BM_WindowLayoutPaletteFrame)->Unit(benchmark::kMillisecond);

} // namespace
