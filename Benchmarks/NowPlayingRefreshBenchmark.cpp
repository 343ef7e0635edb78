// A full now-playing refresh with 10 sources (5 system players, 5 browser tabs) whose lanes
// answer at once, through the central state's player seam: the call, the queue hops and the
// final report delivered on the main thread. CPU time is the main thread's own; the wall time
// includes waiting for the service's queues.

#include "App/NowPlaying/NowPlayingPlayers.hpp"
#include "Foundation/Scheduler.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <benchmark/benchmark.h>

#include <QEventLoop>

#include <tuple>

using namespace quaymark;

namespace {

QList<NowPlayingInfo> systemPlayers()
{
    QList<NowPlayingInfo> items;
    for (int i = 0; i < 5; ++i) {
        NowPlayingInfo item;
        item.id = QStringLiteral("app:com.example.player%1").arg(i);
        item.title = QStringLiteral("Track %1").arg(i);
        item.subtitle = QStringLiteral("Artist %1").arg(i);
        item.source = QStringLiteral("Player %1").arg(i);
        item.sourceURL = QUrl(QStringLiteral("https://player%1.example/track").arg(i));
        item.duration = 240;
        item.elapsed = 12.5 * i;
        item.isPlaying = i % 2 == 0;
        item.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.example.player%1").arg(i));
        items.append(item);
    }
    return items;
}

ChromePlaybackSnapshot browserTabs()
{
    ChromePlaybackSnapshot snapshot;
    snapshot.isComplete = true;
    for (int i = 0; i < 5; ++i) {
        ChromePlaybackSource source;
        source.browserName = i < 3 ? QStringLiteral("Google Chrome") : QStringLiteral("Brave Browser");
        source.windowID = QStringLiteral("1");
        source.tabID = QString::number(100 + i);
        source.title = QStringLiteral("Video %1").arg(i);
        source.url = QUrl(QStringLiteral("https://videos.example/watch?v=%1").arg(i));
        source.duration = 600;
        source.elapsed = 42;
        source.isPlaying = true;
        snapshot.sources.append(source);
    }
    return snapshot;
}

void BM_FullRefreshTenSources(benchmark::State& state)
{
    // The browser lane is asked only of browsers that run: Chrome and Brave do.
    platform::SimulatedDesktopState desktopState;
    for (const auto& [name, bundle, pid] : {std::tuple{"Google Chrome", "com.google.Chrome", 41}, std::tuple{"Brave Browser", "com.brave.Browser", 42}}) {
        platform::SimulatedApplication app;
        app.info.name = QString::fromLatin1(name);
        app.info.bundleIdentifier = QString::fromLatin1(bundle);
        app.info.pid = pid;
        app.isRunning = true;
        desktopState.applications.append(app);
    }
    const auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(desktopState));
    ManualScheduler scheduler;
    NowPlayingPlayers::Options options;
    options.scheduler = &scheduler;
    options.workspace = desktop->platform().workspace;
    const QList<NowPlayingInfo> players = systemPlayers();
    const ChromePlaybackSnapshot tabs = browserTabs();
    options.systemLane = [players](const QStringList&) { return std::optional(players); };
    options.browserLane = [tabs](const QStringList&) { return std::optional(tabs); };
    NowPlayingPlayers seam(std::move(options));

    qsizetype items = 0;
    for (auto _ : state) {
        QEventLoop loop;
        seam.refresh({}, {}, [&](const QList<NowPlayingInfo>& result) {
            items = result.size();
            loop.quit();
        });
        loop.exec();
    }
    if (items != 10)
        state.SkipWithError("the refresh did not give the ten items");
    state.counters["items"] = double(items);
}
BENCHMARK(BM_FullRefreshTenSources)->Unit(benchmark::kMicrosecond);

} // namespace
