// The drawer's running section over 1,000 catalogue entries and 200 processes: the index, the
// extra items and the snapshot of one refresh; one section build over the kept index (items,
// running section and every tile's light); and one process record read from /proc.
#include "Files/ProcFileProcessRecords.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace quaymark;
using namespace runtime_fakes;

namespace {

constexpr int catalogueCount = 1000;
constexpr int runningCount = 120; // of the catalogue, one in five a background process
constexpr int extraCount = 50;
constexpr int helperCount = 30;   // in the home folder, started by a running catalogue entry

struct RuntimeFixture {
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    QList<LaunchpadAppInfo> library;

    RuntimeFixture()
    {
        for (int i = 0; i < catalogueCount; ++i)
            library.append(libraryApp(QStringLiteral("App %1").arg(i), QStringLiteral("/usr/share/applications/app%1.desktop").arg(i),
                                      QStringLiteral("org.example.app%1").arg(i)));
        for (int i = 0; i < runningCount; ++i)
            workspace.applications.append(process(2000 + i, QStringLiteral("org.example.app%1").arg(i * 7),
                                                  QStringLiteral("/usr/share/applications/app%1.desktop").arg(i * 7),
                                                  i % 5 ? ActivationPolicy::Regular : ActivationPolicy::Accessory));
        for (int i = 0; i < extraCount; ++i)
            workspace.applications.append(process(4000 + i, QStringLiteral("org.example.extra%1").arg(i),
                                                  QStringLiteral("/opt/extra%1/extra.desktop").arg(i)));
        for (int i = 0; i < helperCount; ++i) {
            workspace.applications.append(process(5000 + i, QStringLiteral("org.example.helper%1").arg(i),
                                                  QStringLiteral("/home/ada/tools/helper%1.app").arg(i), ActivationPolicy::Accessory,
                                                  QStringLiteral("Tool %1").arg(i)));
            records.set(5000 + i, {2001 + i, 501, std::nullopt});
            records.set(2001 + i, {1, 501, std::nullopt});
        }
    }
};

void DrawerRuntimeRefresh(benchmark::State& state)
{
    RuntimeFixture fixture;
    const auto env = environment(fixture.workspace, fixture.records);
    qsizetype items = 0;
    for (auto _ : state) {
        const ApplicationDrawerRunningIndex index(fixture.library, fixture.workspace.applications, env);
        const auto extras = ApplicationDrawerRuntimeService::extraItems(fixture.library, fixture.workspace.applications, env);
        auto snapshot = ApplicationDrawerRuntimeService::snapshot(fixture.library, fixture.library, index,
                                                                  fixture.workspace.applications, extras, env);
        std::stable_sort(snapshot.begin(), snapshot.end(), ApplicationDrawerRuntimeService::sortByRunningTimeThenName);
        items = snapshot.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(DrawerRuntimeRefresh)->Unit(benchmark::kMicrosecond);

void DrawerRuntimeSectionBuild(benchmark::State& state)
{
    RuntimeFixture fixture;
    std::shared_ptr<FakeRuntimeWorkspace> workspace(&fixture.workspace, [](FakeRuntimeWorkspace*) {});
    ApplicationDrawerRuntimeModel::Sources sources;
    sources.workspace = workspace;
    sources.libraryApps = [&fixture] { return fixture.library; };
    sources.environment = environment(fixture.workspace, fixture.records);
    ApplicationDrawerRuntimeModel model(std::move(sources));
    model.refreshRunningIndex();
    int lit = 0;
    for (auto _ : state) {
        const ApplicationDrawerRuntimeState runtime = model.state(fixture.library);
        lit = 0;
        for (const LaunchpadAppInfo& app : fixture.library)
            lit += runtime.lightState(app).has_value();
        benchmark::DoNotOptimize(runtime);
    }
    state.counters["lit"] = double(lit);
    state.counters["indexBuilds"] = double(model.indexBuilds());
}
BENCHMARK(DrawerRuntimeSectionBuild)->Unit(benchmark::kMicrosecond);

void ProcessRecordRead(benchmark::State& state)
{
    const platform::ProcFileProcessRecords records;
    const qint32 pid = qint32(::getpid());
    for (auto _ : state)
        benchmark::DoNotOptimize(records.record(pid));
}
BENCHMARK(ProcessRecordRead)->Unit(benchmark::kMicrosecond);

} // namespace
