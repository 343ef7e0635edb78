// The Trash summary of a Trash holding 10,000 items (9,900 files and 100 folders of 5 files): the
// read off the main thread, the whole request from the main thread until its result is back there,
// and the main thread's own share of it: asking for the read and applying its result.

#include "App/BackgroundReads.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

using namespace quaymark;

namespace {

constexpr int itemCount = 10000;

struct TrashFolder {
    QTemporaryDir root;
    QString files;
    qint64 bytes = 0;

    TrashFolder()
    {
        files = root.filePath(QStringLiteral("Trash/files"));
        QDir().mkpath(files);
        const QByteArray content(128, 'x');
        for (int i = 0; i < itemCount; ++i) {
            if (i % 100 == 0) {
                const QString folder = files + QStringLiteral("/folder-%1").arg(i);
                QDir().mkpath(folder);
                for (int f = 0; f < 5; ++f)
                    writeFile(folder + QStringLiteral("/part-%1.txt").arg(f), content);
            } else {
                writeFile(files + QStringLiteral("/file-%1.bin").arg(i), content);
            }
        }
    }
    void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            bytes += file.write(content);
    }
};

TrashFolder& trash()
{
    static TrashFolder folder;
    return folder;
}

// The program's reads, with the main thread's time in their completions measured.
class TimedReads final : public BackgroundReadsSeam {
public:
    explicit TimedReads(std::shared_ptr<BackgroundReads> reads) : m_reads(std::move(reads)) {}

    double lastCompletionSeconds = 0;
    bool completed = false;

    void readMountedVolumes(bool, std::function<void(QList<MountedVolumeInfo>)> done) override { done({}); }
    void readTrash(const FullDiskAccessSnapshot& snapshot, std::function<void(TrashRead)> done) override
    {
        m_reads->readTrash(snapshot, [this, done = std::move(done)](TrashRead read) {
            const auto start = std::chrono::steady_clock::now();
            done(std::move(read));
            lastCompletionSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            completed = true;
        });
    }
    void readVpnConnected(std::function<void(bool)> done) override { done(false); }
    void toggleVpn(bool, std::function<void()> done) override { done(); }
    void sampleFullDiskAccess(std::function<void(FullDiskAccessSnapshot)>) override {}
    void applyToSnapshotStore(const FullDiskAccessSnapshot&) override {}

private:
    std::shared_ptr<BackgroundReads> m_reads;
};

std::shared_ptr<BackgroundReads> programReads()
{
    BackgroundReads::Sources sources;
    sources.userTrashDirectory = trash().files;
    return std::make_shared<BackgroundReads>(std::move(sources));
}

void waitFor(const bool& flag)
{
    while (!flag)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_TrashSummaryReadOffTheMainThread(benchmark::State& bench)
{
    const QStringList folders{trash().files};
    std::optional<TrashInfo> info;
    for (auto _ : bench) {
        info = TrashFileSystemSnapshotReader::info(folders, seconds(10), SystemClock::shared());
        benchmark::DoNotOptimize(info);
    }
    bench.counters["items"] = info ? double(info->itemCount) : -1;
    bench.counters["bytes"] = info ? double(info->totalBytes) : -1;
}
BENCHMARK(BM_TrashSummaryReadOffTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_TrashSummaryRequestToResult(benchmark::State& bench)
{
    const auto reads = programReads();
    std::optional<TrashInfo> info;
    for (auto _ : bench) {
        bool done = false;
        reads->readTrash(FullDiskAccessSnapshot::unavailable(), [&](BackgroundReadsSeam::TrashRead read) {
            info = read.info;
            done = true;
        });
        waitFor(done);
    }
    bench.counters["items"] = info ? double(info->itemCount) : -1;
}
BENCHMARK(BM_TrashSummaryRequestToResult)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The central state's refresh: its request and the application of the result, timed on the main
// thread only (the read itself runs on the worker meanwhile and is not counted).
void BM_TrashSummaryMainThreadShare(benchmark::State& bench)
{
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    auto desktop = std::make_shared<platform::SimulatedDesktop>(platform::SimulatedDesktopState{});
    QuaymarkConfigurationStore configuration(folder.filePath(QStringLiteral("configuration.json")));
    QuaymarkRuntimeStore runtime(folder.filePath(QStringLiteral("runtime.json")));
    AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
    env.configuration = &configuration;
    env.runtime = &runtime;
    env.notifications = &notifications;
    env.homeDirectory = folder.path();
    env.trashDirectory = trash().files;
    auto reads = std::make_shared<TimedReads>(programReads());
    env.seams.backgroundReads = reads;
    AppState state(std::move(env));

    double worst = 0;
    for (auto _ : bench) {
        state.noteTrashEmptied(); // the result then differs and is published
        reads->completed = false;
        const auto start = std::chrono::steady_clock::now();
        state.refreshTrashInfo();
        const double request = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        waitFor(reads->completed);
        const double share = request + reads->lastCompletionSeconds;
        worst = std::max(worst, share);
        bench.SetIterationTime(share);
    }
    bench.counters["items"] = double(state.trashInfo().itemCount);
    bench.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(BM_TrashSummaryMainThreadShare)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

} // namespace
