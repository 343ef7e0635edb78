// One permission self-probe through the real program: its own binary started with a probe switch on
// a worker thread, its answer read and the child reaped.

#include "Processes/SelfProbeProcess.hpp"
#include "Services/Permissions/PermissionProcessProbes.hpp"
#include "Simulated/PermissionStateFile.hpp"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <future>

using namespace quaymark;

namespace {

template <typename Work>
auto offMainThread(Work work)
{
    return std::async(std::launch::async, std::move(work)).get();
}

void SelfProbeRoundTrip(benchmark::State& state, bool automation)
{
    QTemporaryDir dir;
    platform::FreshProcessPermissionStates states;
    states.fullDiskAccess = platform::PermissionStatus::Allowed;
    states.automation.insert(QStringLiteral("com.apple.finder"), platform::PermissionStatus::Denied);
    // The probe answers for a running target only: a stopped one is answered without asking.
    states.running.insert(QStringLiteral("com.apple.finder"));
    const QString file = dir.filePath("states.json");
    if (!platform::PermissionStateFile::write(file, states)) {
        state.SkipWithError("no state file");
        return;
    }
    platform::SelfProbeProcess::setExecutable(QStringLiteral(QUAYMARK_APP_BINARY));
    platform::SelfProbeProcess::setStateFile(file);
    const TCCPermissionStatus expected = automation ? TCCPermissionStatus::denied : TCCPermissionStatus::allowed;
    for (auto _ : state) {
        const TCCPermissionStatus answer = offMainThread([automation] {
            return automation ? AutomationPermissionProcessProbe::run(QStringLiteral("com.apple.finder"))
                              : FullDiskAccessProcessProbe::freshStatus();
        });
        if (answer != expected) {
            state.SkipWithError("the child gave another answer");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}

BENCHMARK_CAPTURE(SelfProbeRoundTrip, FullDiskAccessText, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(SelfProbeRoundTrip, AutomationExitStatus, true)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
