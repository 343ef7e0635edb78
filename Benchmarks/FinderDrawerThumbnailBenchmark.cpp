// The drawer's thumbnails: a cached one (in memory, in the inspector, and stored in the desktop's
// cache), and 100 pictures made off the main thread while the main thread's longest gap between
// timer ticks is measured (what a user feels as a stall while scrolling), beside the same measure
// while idle.
#include "Freedesktop/Files/FreedesktopThumbnails.hpp"
#include "Services/Finder/FinderDrawerThumbnailService.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailLoader.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

using namespace quaymark;

namespace {

constexpr int kPictureCount = 100;
constexpr QSize kRowPixels(72, 72);

QString writePicture(const QTemporaryDir& folder, int index)
{
    const QString path = folder.filePath(QStringLiteral("picture-%1.png").arg(index));
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 37) % 360, 160, 220));
    image.save(path, "PNG");
    return path;
}

void BM_CachedThumbnailInMemory(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writePicture(folder, 0);
    FinderDrawerThumbnailService service(std::make_shared<platform::FreedesktopThumbnails>(folder.filePath("cache")));
    const FinderDrawerFileItem item = FinderDrawerThumbnailService::fileItem(path);
    bool made = false;
    service.request(item, kRowPixels, [&](QImage) { made = true; });
    while (!made)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        QImage image;
        service.request(item, kRowPixels, [&](QImage cached) { image = std::move(cached); });
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_CachedThumbnailInMemory)->Unit(benchmark::kMicrosecond);

void BM_CachedThumbnailStoredOnDisk(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writePicture(folder, 0);
    platform::FreedesktopThumbnails thumbnails(folder.filePath("cache"));
    (void)thumbnails.thumbnail(path, kRowPixels);
    for (auto _ : state)
        benchmark::DoNotOptimize(thumbnails.thumbnail(path, kRowPixels));
}
BENCHMARK(BM_CachedThumbnailStoredOnDisk)->Unit(benchmark::kMicrosecond);

// The inspector's picture of a file seen before: the file's facts read for its key, then the
// 360 x 260 thumbnail from memory, shown at once (expected well under 2 ms).
void BM_CachedInspectorThumbnail(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = writePicture(folder, 0);
    FinderDrawerThumbnailService service(std::make_shared<platform::FreedesktopThumbnails>(folder.filePath("cache")));
    ManualScheduler scheduler;
    FinderDrawerThumbnailLoader loader({&service, nullptr, &scheduler, 1});
    loader.load(FinderDrawerThumbnailService::fileItem(path));
    while (loader.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (auto _ : state) {
        loader.load(FinderDrawerThumbnailService::fileItem(path));
        if (loader.isLoading() || loader.image().isNull()) {
            state.SkipWithError("the thumbnail was not shown from the cache");
            break;
        }
        benchmark::DoNotOptimize(loader.image());
    }
}
BENCHMARK(BM_CachedInspectorThumbnail)->Unit(benchmark::kMicrosecond);

void BM_HundredThumbnailsMadeOffTheMainThread(benchmark::State& state)
{
    QTemporaryDir folder;
    QList<FinderDrawerFileItem> items;
    for (int i = 0; i < kPictureCount; ++i)
        items.append(FinderDrawerThumbnailService::fileItem(writePicture(folder, i)));
    qint64 longestGapNs = 0;
    int round = 0;
    for (auto _ : state) {
        // A fresh cache each round: every picture is decoded, scaled and stored.
        FinderDrawerThumbnailService service(
            std::make_shared<platform::FreedesktopThumbnails>(folder.filePath(QStringLiteral("cache-%1").arg(round++))));
        int delivered = 0;
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();
        for (const FinderDrawerFileItem& item : items)
            service.request(item, kRowPixels, [&](QImage) {
                if (++delivered == kPictureCount)
                    loop.quit();
            });
        loop.exec();
        ticker.stop();
    }
    state.counters["longest_main_thread_gap_ms"] = double(longestGapNs) / 1e6;
}
BENCHMARK(BM_HundredThumbnailsMadeOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same ticker with nothing else to do for as long: the gaps the machine itself causes.
void BM_MainThreadGapWhileIdle(benchmark::State& state)
{
    qint64 longestGapNs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        QTimer::singleShot(900, &loop, &QEventLoop::quit);
        sinceTick.start();
        ticker.start();
        loop.exec();
    }
    state.counters["longest_main_thread_gap_ms"] = double(longestGapNs) / 1e6;
}
BENCHMARK(BM_MainThreadGapWhileIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
