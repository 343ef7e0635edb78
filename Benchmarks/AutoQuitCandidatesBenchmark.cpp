// CPU time of the add sheet's running candidates for 200 running applications: filtered, keyed,
// named and sorted (programs, then menu-bar applications, names in natural order). Every
// application has its own name and icon, so no bundle or icon is read.

#include "Stores/AutoQuit/AutoQuitCandidate.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

constexpr int candidatesBenchmarkApps = 200;

QList<platform::RunningApplication> candidatesBenchmarkRunning()
{
    QList<platform::RunningApplication> running;
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::darkCyan);
    for (int i = 0; i < candidatesBenchmarkApps; ++i) {
        platform::RunningApplication app;
        app.pid = 3000 + i;
        // Reversed, mixed case and digit runs, so the sort has work to do.
        const int n = candidatesBenchmarkApps - i;
        app.bundleIdentifier = QStringLiteral("org.example.App%1").arg(n);
        app.bundlePath = QStringLiteral("/usr/share/applications/org.example.App%1.desktop").arg(n);
        app.name = (i % 2 ? QStringLiteral("app %1") : QStringLiteral("App %1")).arg(n);
        app.activationPolicy = i % 5 == 0 ? platform::ActivationPolicy::Accessory : platform::ActivationPolicy::Regular;
        app.icon = icon;
        running.append(app);
    }
    return running;
}

void BM_RunningCandidatesOf200(benchmark::State& bench)
{
    const QList<platform::RunningApplication> running = candidatesBenchmarkRunning();
    AutoQuitCandidateSources sources;
    sources.ownPid = 1;
    sources.ownBundleIdentifier = QStringLiteral("com.quaymark.Quaymark");
    sources.locations = AutoQuitCandidateLocations::freedesktop(QStringLiteral("/home/bench"), QString(), QString());
    const QSet<QString> existing{QStringLiteral("bundle:org.example.App7"), QStringLiteral("bundle:org.example.App70")};
    qsizetype offered = 0;
    for (auto _ : bench) {
        QList<AutoQuitCandidate> candidates = AutoQuitCandidates::running(running, existing, sources);
        offered = candidates.size();
        benchmark::DoNotOptimize(candidates);
    }
    bench.counters["candidates"] = double(offered);
}
BENCHMARK(BM_RunningCandidatesOf200)->Unit(benchmark::kMicrosecond);

} // namespace
