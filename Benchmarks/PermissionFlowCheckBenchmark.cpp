// Main-thread time of one permission check on warm readers: a request naming Accessibility, Screen
// Recording, Full Disk Access (the store's latest sample), two automation targets and a browser's
// JavaScript, read in the check task itself so the reads are counted too (an upper bound of the
// program's pooled check, whose reads leave the main thread). Every permission is granted, so each
// iteration runs the action once.

#include "Foundation/Scheduler.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

void BM_PermissionFlowCheckOnWarmReaders(benchmark::State& st)
{
    SimulatedDesktopState desktopState;
    desktopState.permissions.accessibility = PermissionStatus::Allowed;
    desktopState.permissions.screenRecording = PermissionStatus::Allowed;
    desktopState.permissions.fullDiskAccess = PermissionStatus::Allowed;
    auto desktop = std::make_shared<SimulatedDesktop>(desktopState);
    desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), PermissionStatus::Allowed);
    desktop->setAutomationPermission(QStringLiteral("com.apple.finder"), PermissionStatus::Allowed);
    const Platform served = desktop->platform();

    ManualScheduler scheduler;
    FullDiskAccessSnapshotStore store;
    FullDiskAccessSnapshot effective;
    effective.effectiveState = FullDiskAccessEffectiveState::effective;
    effective.generation = 1;
    store.apply(effective);
    PermissionFlowCoordinator flow(
        PermissionFlowCoordinator::Dependencies{served.permissions, served.accessibility, &store, &scheduler, {}});

    int ran = 0;
    for (auto _ : st) {
        PermissionActionRequest request;
        request.featureName = QStringLiteral("Move Tab");
        request.permissions = {QuaymarkPermission::browserJavaScript(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")),
                               QuaymarkPermission::automation(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome")),
                               QuaymarkPermission::automation(QStringLiteral("com.apple.finder"), QStringLiteral("Finder")),
                               QuaymarkPermission::fullDiskAccess(), QuaymarkPermission::screenRecording(),
                               QuaymarkPermission::accessibility()};
        request.action = [&ran] { ++ran; };
        flow.setPendingRequest(std::move(request));
        flow.refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
        scheduler.runDue();
    }
    if (ran != int(st.iterations()))
        st.SkipWithError("a check did not run its action");
}
BENCHMARK(BM_PermissionFlowCheckOnWarmReaders)->Unit(benchmark::kMicrosecond);

} // namespace
