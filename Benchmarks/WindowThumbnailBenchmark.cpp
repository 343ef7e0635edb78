// One window thumbnail from a 2560 × 1600 capture (a full Retina window): the blank test over the
// raw bytes and the scaling down to 640 × 400, as every capture route does before answering.

#include "Services/WindowPreviews/WindowCaptureProvider.hpp"

#include <QPainter>

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

QImage thumbnailBenchmarkCapture()
{
    QImage image(2560, 1600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x1e, 0x1e, 0x24));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 2560, 56), QColor(0xe8, 0xe8, 0xea));
    for (int y = 80; y < 1600; y += 48)
        painter.fillRect(QRect(24, y, 2000 - (y % 700), 24), QColor(0x5a, 0xc8, 0x6e));
    painter.end();
    return image;
}

void BM_WindowThumbnailFromRetinaCapture(benchmark::State& state)
{
    const QImage capture = thumbnailBenchmarkCapture();
    for (auto _ : state) {
        std::optional<QImage> thumbnail = WindowCaptureProvider::makeImage(capture);
        benchmark::DoNotOptimize(thumbnail);
        if (!thumbnail || thumbnail->size() != QSize(640, 400))
            state.SkipWithError("no 640 × 400 thumbnail");
    }
}
BENCHMARK(BM_WindowThumbnailFromRetinaCapture)->Unit(benchmark::kMillisecond);

} // namespace
