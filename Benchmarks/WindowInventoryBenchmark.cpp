// One application's window scan for the preview drawer on a busy simulated desktop: three
// displays with three Spaces each, 300 windows of ten applications spread over them, the scanned
// application holding 30 of them (some minimised, some on a full-screen Space). The scan reads
// the window list across Spaces with its states, the Spaces and the application's accessibility
// windows, and merges them.

#include "Foundation/Clock.hpp"
#include "Platform/Platform.hpp"
#include "Services/WindowPreviews/WindowPreviewInventoryService.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int inventoryDisplays = 3;
constexpr int inventorySpacesPerDisplay = 3;
constexpr int inventoryApplications = 10;
constexpr int inventoryWindowsPerApplication = 30;

SimulatedDesktopState busyDesktop()
{
    SimulatedDesktopState state;
    for (int d = 0; d < inventoryDisplays; ++d) {
        SimulatedDisplay display;
        display.display.id = quint32(d + 1);
        display.display.isPrimary = d == 0;
        display.display.frame = display.display.visibleFrame = QRectF(d * 1920, 0, 1920, 1080);
        for (int s = 0; s < inventorySpacesPerDisplay; ++s) {
            const quint64 id = quint64(d * inventorySpacesPerDisplay + s + 1);
            display.spaces.append({id, display.display.id, s == 2 ? SpaceType::Fullscreen : SpaceType::User});
        }
        display.currentSpace = display.spaces.first().id;
        state.displays.append(display);
    }
    state.permissions.accessibility = PermissionStatus::Allowed;
    state.permissions.screenRecording = PermissionStatus::Allowed;
    for (int a = 0; a < inventoryApplications; ++a) {
        SimulatedApplication app;
        app.info.pid = 1000 + a;
        app.info.name = QStringLiteral("Application %1").arg(a);
        app.info.bundleIdentifier = QStringLiteral("bench.application%1").arg(a);
        app.isRunning = true;
        state.applications.append(app);
    }
    // Interleaved front to back, as windows of many applications are.
    for (int w = 0; w < inventoryWindowsPerApplication; ++w) {
        for (int a = 0; a < inventoryApplications; ++a) {
            SimulatedWindow window;
            window.number = quint32(10000 + a * 100 + w);
            window.ownerPid = 1000 + a;
            window.title = QStringLiteral("Document %1 - Application %2").arg(w).arg(a);
            window.bounds = QRectF(40 + w * 10, 40 + w * 5, 900, 640);
            window.space = quint64(w % (inventoryDisplays * inventorySpacesPerDisplay) + 1);
            window.isMinimized = w % 7 == 3;
            window.isFullscreen = (window.space - 1) % inventorySpacesPerDisplay == 2;
            state.windows.append(window);
        }
    }
    return state;
}

void BM_WindowInventoryScanOfOneApplication(benchmark::State& benchmarkState)
{
    const auto desktop = std::make_shared<SimulatedDesktop>(busyDesktop());
    const Platform platform = desktop->platform();
    WindowPreviewInventoryService inventory(platform, nullptr, SystemClock::shared());
    const WindowPreviewTarget target{QStringLiteral("bench.application4"), QStringLiteral("Application 4"),
                                     QStringLiteral("bench.application4"), {1004}, false};
    qsizetype listed = 0;
    for (auto _ : benchmarkState) {
        const auto scan = inventory.scan(target);
        listed = scan.snapshots.size();
        benchmark::DoNotOptimize(listed);
    }
    benchmarkState.counters["windows"] = double(listed);
}
BENCHMARK(BM_WindowInventoryScanOfOneApplication)->Unit(benchmark::kMicrosecond);

} // namespace
