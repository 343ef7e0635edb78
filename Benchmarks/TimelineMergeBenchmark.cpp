// The time list's merge as every redraw of the time page runs it: 1,000 tabs closed in the
// browsers, 500 conversation threads in 20 projects (100 of them closed from the list, 25 running)
// and a browser window of 50 open tabs, some of them open again after closing.
#include "Models/Conversations/RunningThreadOrderAnchors.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Views/PanelTimelineMerge.hpp"

#include <benchmark/benchmark.h>

using namespace quaymark;

namespace {

constexpr int closedTabCount = 1000;
constexpr int threadCount = 500;
constexpr int projectCount = 20;
constexpr int openTabCount = 50;

const QString benchChrome = QStringLiteral("com.google.Chrome");
const QString benchDived = QStringLiteral("com.openai.dived");

struct TimelineFixture {
    ManualScheduler scheduler;
    TimelineClosedItemStore closedItems{TimelineClosedItemStore::Dependencies{&scheduler, nullptr}};
    RunningThreadOrderAnchors anchors;
    QList<RunningAppInfo> apps;
    ChromeWindowTabsInfo chromeWindow;
    QHash<QString, QDateTime> activity;
    QList<DivedSidebarProjectInfo> projects;
    QList<BrowserClosedTabStore::Entry> closedTabs;

    TimelineFixture()
    {
        const QDateTime now = scheduler.clock().now();
        RunningAppInfo chrome;
        chrome.id = QStringLiteral("bundle:") + benchChrome;
        chrome.bundleIdentifier = benchChrome;
        chrome.pid = 100;
        WindowInfo window;
        window.id = 1;
        window.bundleIdentifier = benchChrome;
        chrome.windows.append(window);
        chromeWindow.systemWindowID = 1;
        for (int n = 0; n < openTabCount; ++n) {
            ChromeTabInfo tab;
            tab.id = QStringLiteral("1:%1").arg(n);
            tab.url = QStringLiteral("https://site%1.example/page").arg(n * 20);
            tab.title = QStringLiteral("Tab %1").arg(n);
            chromeWindow.tabs.append(tab);
            activity.insert(benchChrome + QStringLiteral("|") + tab.url, now.addSecs(-n * 600));
        }
        RunningAppInfo dived;
        dived.id = QStringLiteral("bundle:") + benchDived;
        dived.bundleIdentifier = benchDived;
        dived.pid = 200;
        apps = {chrome, dived};

        for (int p = 0; p < projectCount; ++p) {
            DivedSidebarProjectInfo project;
            project.id = QStringLiteral("project-%1").arg(p);
            projects.append(project);
        }
        for (int n = 0; n < threadCount; ++n) {
            DivedSidebarThreadInfo thread;
            thread.id = QStringLiteral("thread-%1").arg(n);
            thread.title = QStringLiteral("Conversation %1").arg(n);
            thread.updatedAt = now.addSecs(-n * 1500); // reaches beyond the week
            thread.isRunning = n % 20 == 0;
            projects[n % projectCount].threads.append(thread);
            if (n % 5 == 1)
                closedItems.markClosed(PanelTimelineIDs::thread(thread.id), thread.updatedAt);
        }
        for (int n = 0; n < closedTabCount; ++n)
            closedTabs.append({QStringLiteral("https://site%1.example/page").arg(n), QStringLiteral("Closed %1").arg(n),
                               benchChrome, now.addSecs(-n * 500)});
    }

    PanelTimelineSources sources()
    {
        PanelTimelineSources s;
        s.now = scheduler.clock().now();
        s.timeZone = QTimeZone(QByteArrayLiteral("Europe/Berlin"));
        s.browserKind = [](const RunningAppInfo& app) -> std::optional<BrowserProgramKind> {
            return app.bundleIdentifier == benchChrome ? std::optional(BrowserProgramKind::chrome) : std::nullopt;
        };
        s.chromeTabs = [this](const WindowInfo&) { return std::optional(chromeWindow); };
        s.recentActivity = [this](const QString& key) -> std::optional<QDateTime> {
            const auto found = activity.constFind(key);
            return found == activity.constEnd() ? std::nullopt : std::optional(*found);
        };
        s.conversationProjects = [this](const RunningAppInfo& app) {
            return app.bundleIdentifier == benchDived ? projects : QList<DivedSidebarProjectInfo>();
        };
        s.closedItems = &closedItems;
        s.closedTabs = closedTabs;
        s.anchors = &anchors;
        return s;
    }
};

void TimelineMergeBenchmark(benchmark::State& state)
{
    TimelineFixture fixture;
    const PanelTimelineSources sources = fixture.sources();
    const bool includeOpen = state.range(0) != 0;
    for (auto _ : state) {
        PanelTimelineMergeResult result = PanelTimelineMerge::timelineEntries(fixture.apps, includeOpen, sources);
        benchmark::DoNotOptimize(result);
    }
    const PanelTimelineMergeResult result = PanelTimelineMerge::timelineEntries(fixture.apps, includeOpen, sources);
    state.counters["entries"] = double(result.entries.size());
    state.counters["closed"] = double(result.closed.size());
}

} // namespace

BENCHMARK(TimelineMergeBenchmark)->Arg(1)->Arg(0)->ArgName("includeOpen")->Unit(benchmark::kMicrosecond);
