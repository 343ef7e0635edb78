// What opening a browser's History submenu costs at the reading limit: reading a History menu of
// 500 nodes through the simulated accessibility tree (the read itself runs off the main thread),
// and building the mirrored menu of those nodes on the main thread.
#include "Services/TabHistory/BrowserHistoryMenuService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Views/TabHistory/BrowserHistoryMenuMirror.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr qint32 kBenchmarkBrowserPid = 512;

// 1 menu-bar item, 10 submenus of 48 pages, and 9 more items: 500 nodes.
SimulatedMenuItem fullHistoryMenu()
{
    SimulatedMenuItem history;
    history.title = QStringLiteral("History");
    SimulatedMenuItem all;
    all.title = QStringLiteral("Show All History");
    all.keyCharacter = QStringLiteral("y");
    history.items.append(all);
    for (int day = 0; day < 10; ++day) {
        SimulatedMenuItem submenu;
        submenu.title = QStringLiteral("Day %1").arg(day);
        for (int page = 0; page < 48; ++page) {
            SimulatedMenuItem item;
            item.title = QStringLiteral("Article %1 of day %2 — Example News").arg(page).arg(day);
            submenu.items.append(item);
        }
        history.items.append(submenu);
    }
    for (int i = 0; i < 8; ++i) {
        SimulatedMenuItem item;
        item.title = QStringLiteral("Recently visited %1").arg(i);
        history.items.append(item);
    }
    return history;
}

std::shared_ptr<SimulatedDesktop> benchmarkDesktop()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.frame = QRectF(0, 0, 1512, 982);
    display.display.visibleFrame = display.display.frame;
    display.display.isPrimary = true;
    state.displays.append(display);
    state.permissions.accessibility = PermissionStatus::Allowed;
    SimulatedApplication browser;
    browser.info.pid = kBenchmarkBrowserPid;
    browser.info.bundleIdentifier = QStringLiteral("com.google.Chrome");
    browser.info.name = QStringLiteral("Google Chrome");
    browser.isRunning = true;
    browser.menuBar = {fullHistoryMenu()};
    state.applications = {browser};
    return std::make_shared<SimulatedDesktop>(std::move(state));
}

void BM_LoadFullHistoryMenu(benchmark::State& state)
{
    const auto desktop = benchmarkDesktop();
    const Platform platform = desktop->platform();
    const BrowserHistoryMenuService service({platform.accessibility, platform.workspace, nullptr, nullptr});
    for (auto _ : state) {
        auto snapshot = service.load(kBenchmarkBrowserPid);
        if (!snapshot)
            state.SkipWithError("the History menu did not load");
        benchmark::DoNotOptimize(snapshot);
    }
}
BENCHMARK(BM_LoadFullHistoryMenu)->Unit(benchmark::kMillisecond);

void BM_MirrorFullHistoryMenu(benchmark::State& state)
{
    const auto desktop = benchmarkDesktop();
    const Platform platform = desktop->platform();
    const auto snapshot = BrowserHistoryMenuService({platform.accessibility, platform.workspace, nullptr, nullptr})
                              .load(kBenchmarkBrowserPid);
    if (!snapshot) {
        state.SkipWithError("the History menu did not load");
        return;
    }
    for (auto _ : state) {
        BrowserHistoryMenuMirror menu(snapshot->root.title);
        menu.add(snapshot->root.children, [](const BrowserHistoryMenuNode&) {});
        benchmark::DoNotOptimize(menu.actions().size());
    }
}
BENCHMARK(BM_MirrorFullHistoryMenu)->Unit(benchmark::kMillisecond);

} // namespace
