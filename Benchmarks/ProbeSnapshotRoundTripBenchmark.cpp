// One plain read of the system players through the warm host route: the request line written to
// the probe library hosted by perl, its answer line read back, decoded, filtered and converted.
// The probe reads the demo desktop's sessions file (no player on a bus of its own).
#include "Foundation/Clock.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace quaymark;

namespace {

void ProbeSnapshotRoundTrip(benchmark::State& state)
{
    NowPlayingProbeRoutes::Options options;
    options.library = NowPlayingProbeRoutes::installedLibrary(QCoreApplication::applicationDirPath());
    const QString desktop = ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json"));
    if (options.library.isEmpty() || desktop.isEmpty()) {
        state.SkipWithError("the probe library or the demo desktop is missing");
        return;
    }
    options.environment = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quaymark-no-bus"},
                           {"QUAYMARK_MEDIA_SESSIONS", desktop.toLocal8Bit()}};
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("bench.probe"));
    auto routes = std::make_unique<NowPlayingProbeRoutes>(options, queue, SystemClock::shared());
    const QStringList plainRead{QStringLiteral("allowedBrowsers=")};
    // Warm: the child is started and has answered once.
    if (!queue->submit([&] { return routes->probeItems(plainRead).has_value(); }).result()) {
        state.SkipWithError("the probe gave no answer");
        return;
    }
    qsizetype items = 0;
    for (auto _ : state) {
        const auto read = queue->submit([&] { return routes->probeItems(plainRead); }).result();
        if (!read) {
            state.SkipWithError("a warm request failed");
            break;
        }
        items = read->size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = static_cast<double>(items);
    queue->submit([&] { routes.reset(); }).waitForFinished();
}

} // namespace

BENCHMARK(ProbeSnapshotRoundTrip)->Unit(benchmark::kMillisecond);
