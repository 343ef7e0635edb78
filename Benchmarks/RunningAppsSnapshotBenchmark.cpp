// One full running-apps snapshot on a simulated desktop of 60 applications, 300 windows and 1,000
// accessibility tabs: the work behind every running-apps refresh.
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int applicationCount = 60;
constexpr int windowCount = 300;
constexpr int tabCount = 1000;
constexpr int browserCount = 4; // their windows hold the tabs

SimulatedDesktopState largeDesktop(bool trusted = true)
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.isPrimary = true;
    display.display.frame = QRectF(0, 0, 2560, 1440);
    display.display.visibleFrame = QRectF(0, 25, 2560, 1380);
    state.displays.append(display);
    state.permissions.accessibility = trusted ? PermissionStatus::Allowed : PermissionStatus::Denied;
    state.permissions.screenRecording = PermissionStatus::Allowed;

    static const QStringList browsers{"com.apple.Safari", "com.brave.Browser", "org.mozilla.firefox", "com.vivaldi.Vivaldi"};
    for (int i = 0; i < applicationCount; ++i) {
        SimulatedApplication app;
        app.info.pid = 1000 + i;
        app.info.bundleIdentifier = i < browserCount ? browsers[i] : QStringLiteral("com.example.app%1").arg(i);
        app.info.name = QStringLiteral("Application %1").arg(i);
        app.info.bundlePath = QStringLiteral("/Applications/Application %1.app").arg(i);
        app.info.activationPolicy = ActivationPolicy::Regular;
        app.info.isActive = i == 10;
        app.isRunning = true;
        app.browserKind = i < browserCount ? SimulatedBrowserKind::Other : SimulatedBrowserKind::None;
        state.applications.append(app);
    }

    // Five windows per application; every third one has no window-server title.
    quint32 number = 1;
    int tabsLeft = tabCount;
    for (int w = 0; w < windowCount; ++w) {
        const int appIndex = w % applicationCount;
        SimulatedWindow window;
        window.number = number++;
        window.ownerPid = 1000 + appIndex;
        window.title = w % 3 == 0 ? QString() : QStringLiteral("Document %1 - Application %2").arg(w).arg(appIndex);
        window.bounds = QRectF(20 + (w % 40) * 12, 40 + (w % 30) * 10, 900, 700);
        state.windows.append(window);
        if (appIndex < browserCount) {
            SimulatedBrowserWindow browserWindow;
            browserWindow.id = QString::number(window.number);
            browserWindow.window = window.number;
            const int tabsHere = std::min(tabsLeft, tabCount / (browserCount * (windowCount / applicationCount)) + 1);
            for (int t = 0; t < tabsHere; ++t) {
                SimulatedTab tab;
                tab.id = QStringLiteral("%1-%2").arg(window.number).arg(t);
                tab.title = QStringLiteral("Page %1").arg(t);
                tab.url = QStringLiteral("https://example.com/%1/%2").arg(window.number).arg(t);
                browserWindow.tabs.append(tab);
            }
            tabsLeft -= tabsHere;
            state.applications[appIndex].browserWindows.append(browserWindow);
        }
    }
    return state;
}

void snapshotRounds(benchmark::State& state, bool trusted)
{
    ManualClock clock;
    auto desktop = std::make_shared<SimulatedDesktop>(largeDesktop(trusted));
    auto platform = desktop->platform();
    auto accessibility = std::make_shared<AccessibilityService>(
        AccessibilityService::Dependencies{platform.accessibility, platform.windowServer, {}, {}, nullptr});
    auto windows = std::make_shared<WindowListService>(
        WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &clock});
    RunningAppsService service({platform.workspace, windows, QStringLiteral("app.quaymark.Quaymark")});
    const QList<KeptDockApp> kept{{"Maps", QString("com.example.maps"), "/Applications/Maps.app"}};

    qsizetype listed = 0;
    for (auto _ : state) {
        // Two seconds apart each round, so the titles missing from the window server are read again.
        clock.advance(seconds(2));
        auto apps = service.snapshot(QStringLiteral("com.example.app10"), nullptr, kept);
        listed = apps.size();
        benchmark::DoNotOptimize(apps);
    }
    state.counters["applications"] = static_cast<double>(listed);
}
void BM_RunningAppsSnapshot(benchmark::State& state)
{
    snapshotRounds(state, true);
}
BENCHMARK(BM_RunningAppsSnapshot)->Unit(benchmark::kMillisecond);

// The same without accessibility trust: the share of the window server, the workspace and the
// service's own work.
void BM_RunningAppsSnapshotWithoutAccessibility(benchmark::State& state)
{
    snapshotRounds(state, false);
}
BENCHMARK(BM_RunningAppsSnapshotWithoutAccessibility)->Unit(benchmark::kMillisecond);

} // namespace
