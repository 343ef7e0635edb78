// Main-thread time of one tab-inventory refresh tick: the reads of four browsers (Chrome through
// its script, three others through their own readers) come back with 1,000 tabs in 50 windows
// and are merged into the published tab maps. Once with nothing changed since the last tick, once
// with one tab's title changed.

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Models/Browsers/Generic/AccessibilityTabsSnapshot.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

constexpr int tabsPerWindow = 20;
const QByteArray tickIcon(1200, 'i');

struct TickFixture {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(SimulatedDesktopState{});
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;

    QHash<quint32, ChromeWindowTabsInfo> chrome;             // 13 windows
    QList<AccessibilityTabsSnapshot> others;                 // Edge 13, Safari 12, Dia 12 windows
    QSet<quint32> otherWindowIDs;

    TickFixture()
    {
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.runtime = &runtime;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        state = std::make_unique<AppState>(std::move(env));

        quint32 number = 5000;
        for (int w = 0; w < 13; ++w) {
            ChromeWindowTabsInfo window;
            window.chromeWindowID = QString::number(100 + w);
            window.id = window.chromeWindowID;
            window.systemWindowID = ++number;
            for (int t = 0; t < tabsPerWindow; ++t) {
                ChromeTabInfo tab;
                tab.chromeWindowID = window.chromeWindowID;
                tab.chromeTabID = QString::number(t + 1);
                tab.id = tab.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
                tab.index = t + 1;
                tab.title = QStringLiteral("Chrome page %1 of window %2").arg(t).arg(w);
                tab.url = QStringLiteral("https://chrome%1.example/page/%2").arg(w).arg(t);
                tab.faviconData = tickIcon;
                tab.isActive = t == 0;
                window.tabs.append(tab);
            }
            window.activeTabIndex = 1;
            chrome.insert(window.systemWindowID, window);
        }
        const struct {
            qint32 pid;
            int windows;
            const char* bundle;
        } browsers[] = {{3100, 13, "com.microsoft.edgemac"}, {3200, 12, "com.apple.Safari"}, {3300, 12, "company.thebrowser.dia"}};
        for (const auto& browser : browsers) {
            AccessibilityTabsSnapshot snapshot;
            snapshot.isAccessibilityTrusted = true;
            for (int w = 0; w < browser.windows; ++w) {
                GenericWindowTabsInfo window;
                window.id = ++number;
                window.ownerPID = browser.pid;
                for (int t = 0; t < tabsPerWindow; ++t) {
                    GenericTabInfo tab;
                    tab.title = QStringLiteral("Page %1 of window %2").arg(t).arg(w);
                    tab.id = GenericTabInfo::makeID(browser.pid, window.id, t, tab.title);
                    tab.ownerPID = browser.pid;
                    tab.windowID = window.id;
                    tab.windowFrame = QRectF(40, 40, 1200, 800);
                    tab.index = t;
                    tab.url = QStringLiteral("https://site%1.example/article/%2").arg(number).arg(t);
                    tab.bundleIdentifier = QString::fromLatin1(browser.bundle);
                    tab.iconData = tickIcon;
                    tab.isSelected = t == 0;
                    window.tabs.append(tab);
                }
                snapshot.observedWindowIDs.insert(window.id);
                snapshot.tabsByWindowID.insert(window.id, window);
                otherWindowIDs.insert(window.id);
            }
            others.append(snapshot);
        }
        tick(); // the first tick publishes everything
    }

    // What the main thread does with one tick's reads.
    void tick()
    {
        state->updateChromeTabs(chrome, {}, {}, {}, std::nullopt);
        for (const AccessibilityTabsSnapshot& snapshot : std::as_const(others))
            state->updateGenericTabs(snapshot, otherWindowIDs, false, std::nullopt);
    }

    // A fresh read as a reader builds it: new containers, equal values.
    void freshReads()
    {
        QHash<quint32, ChromeWindowTabsInfo> copy;
        for (auto it = chrome.cbegin(); it != chrome.cend(); ++it) {
            ChromeWindowTabsInfo window = it.value();
            window.tabs = QList<ChromeTabInfo>(window.tabs.cbegin(), window.tabs.cend());
            copy.insert(it.key(), window);
        }
        chrome = std::move(copy);
        for (AccessibilityTabsSnapshot& snapshot : others) {
            QHash<quint32, GenericWindowTabsInfo> tabs;
            for (auto it = snapshot.tabsByWindowID.cbegin(); it != snapshot.tabsByWindowID.cend(); ++it) {
                GenericWindowTabsInfo window = it.value();
                window.tabs = QList<GenericTabInfo>(window.tabs.cbegin(), window.tabs.cend());
                tabs.insert(it.key(), window);
            }
            snapshot.tabsByWindowID = std::move(tabs);
        }
    }
};

TickFixture& tickFixture()
{
    static TickFixture f;
    return f;
}

void BM_TabInventoryTickNothingChanged(benchmark::State& bench)
{
    TickFixture& f = tickFixture();
    for (auto _ : bench) {
        bench.PauseTiming();
        f.freshReads();
        bench.ResumeTiming();
        f.tick();
    }
    bench.counters["tabs"] = double(f.chrome.size() * tabsPerWindow + f.otherWindowIDs.size() * tabsPerWindow);
}
BENCHMARK(BM_TabInventoryTickNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_TabInventoryTickOneTabChanged(benchmark::State& bench)
{
    TickFixture& f = tickFixture();
    int round = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        f.freshReads();
        // One Safari tab's title changes back and forth.
        AccessibilityTabsSnapshot& safari = f.others[1];
        GenericWindowTabsInfo& window = safari.tabsByWindowID.begin().value();
        window.tabs[3].title = QStringLiteral("Changed title %1").arg(++round % 2);
        bench.ResumeTiming();
        f.tick();
    }
}
BENCHMARK(BM_TabInventoryTickOneTabChanged)->Unit(benchmark::kMicrosecond);

} // namespace
