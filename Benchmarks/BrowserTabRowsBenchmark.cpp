// The vertical list with 1,000 browser tabs in 50 windows: building every row up to the first
// paint of a panel-sized viewport, and updating the list after one tab closed.
#include "Foundation/Scheduler.hpp"
#include "Views/Browsers/BrowserTabListView.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QPixmap>
#include <QScrollArea>

using namespace quaymark;

namespace {

constexpr int windowCount = 50;
constexpr int tabsPerWindow = 20;

RunningAppInfo chromeApp()
{
    RunningAppInfo app;
    app.bundleIdentifier = QStringLiteral("com.google.Chrome");
    app.pid = 4000;
    app.id = makeAppID(app.bundleIdentifier, std::nullopt, app.pid);
    app.name = QStringLiteral("Google Chrome");
    QPixmap pixmap(64, 64);
    pixmap.fill(QColor(66, 133, 244));
    app.icon = QIcon(pixmap);
    for (int w = 0; w < windowCount; ++w) {
        WindowInfo window;
        window.id = quint32(w + 1);
        window.ownerPID = app.pid;
        window.bundleIdentifier = app.bundleIdentifier;
        window.title = QStringLiteral("Window %1").arg(w);
        window.frame = QRectF(0, 0, 1200, 800);
        app.windows.append(window);
    }
    return app;
}

QByteArray favicon(int n)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor::fromHsv((n * 37) % 360, 180, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.save(&buffer, "PNG");
    return bytes;
}

QHash<quint32, ChromeWindowTabsInfo> chromeWindows()
{
    QHash<quint32, ChromeWindowTabsInfo> windows;
    for (int w = 0; w < windowCount; ++w) {
        ChromeWindowTabsInfo window;
        window.chromeWindowID = QString::number(100 + w);
        window.id = window.chromeWindowID;
        window.systemWindowID = quint32(w + 1);
        for (int t = 0; t < tabsPerWindow; ++t) {
            ChromeTabInfo tab;
            tab.chromeWindowID = window.chromeWindowID;
            tab.chromeTabID = QString::number(t + 1);
            tab.id = tab.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
            tab.index = t + 1;
            tab.title = QStringLiteral("A page with a reasonably long title, number %1 of window %2").arg(t).arg(w);
            tab.url = QStringLiteral("https://site%1.example.com/page/%2").arg(t % 40).arg(t);
            tab.faviconData = favicon(t % 40);
            tab.isActive = t == 0;
            window.tabs.append(tab);
        }
        windows.insert(window.systemWindowID, window);
    }
    return windows;
}

class ChromeDesktop : public RunningAppsState {
public:
    QList<RunningAppInfo> runningApps() const override { return {}; }
    QList<MountedVolumeInfo> mountedVolumes() const override { return {}; }
    void activateLikeDock(const RunningAppInfo&) override {}
    void activate(const WindowInfo&) override {}
    std::optional<QString> frontmostBundleIdentifier() const override { return std::nullopt; }
    QCoro::Task<std::optional<quint32>> activeWindowID(QSet<quint32>) override { co_return std::nullopt; }
    Scheduler& scheduler() const override { return timers; }
    std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo& window) const override
    {
        const auto it = windows.constFind(window.id);
        return it == windows.cend() ? std::nullopt : std::optional(*it);
    }

    mutable QtScheduler timers;
    QHash<quint32, ChromeWindowTabsInfo> windows = chromeWindows();
};

RunningAppsListContent contentOf(const ChromeDesktop& desktop)
{
    RunningAppsListContent content;
    content.chromeTabs = [&desktop](const WindowInfo& window) { return desktop.chromeTabs(window); };
    return content;
}

void BM_TabRowsBuildToFirstPaint(benchmark::State& state)
{
    ChromeDesktop desktop;
    RunningAppsListModel model;
    model.setContent(contentOf(desktop));
    RunningAppsListInputs inputs;
    inputs.runningApps = {chromeApp()};
    model.setInputs(inputs);
    QImage frame(320, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // As in the panel: the list inside a scroll area of a panel's size, painted once.
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(new RunningAppsView(RunningAppsContentScope::verticalOnly, &model, &desktop));
        scroll->resize(320, 800);
        scroll->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
        state.PauseTiming();
        delete scroll;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabRowsBuildToFirstPaint)->Unit(benchmark::kMillisecond);

// One tab of the middle window closes: the list takes the new tab map and lays itself out again
// (the tab is back before each round, outside the measured time).
void BM_TabRowsUpdateAfterOneTabClosed(benchmark::State& state)
{
    ChromeDesktop desktop;
    RunningAppsListModel model;
    model.setContent(contentOf(desktop));
    RunningAppsListInputs inputs;
    inputs.runningApps = {chromeApp()};
    model.setInputs(inputs);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setWidget(new RunningAppsView(RunningAppsContentScope::verticalOnly, &model, &desktop));
    scroll.resize(320, 800);
    scroll.show();
    QApplication::processEvents();
    const quint32 middle = windowCount / 2;
    const ChromeWindowTabsInfo whole = desktop.windows.value(middle);
    ChromeWindowTabsInfo closed = whole;
    closed.tabs.removeAt(5);
    for (auto _ : state) {
        desktop.windows.insert(middle, closed);
        model.setInputs(inputs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        state.PauseTiming();
        desktop.windows.insert(middle, whole);
        model.setInputs(inputs);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabRowsUpdateAfterOneTabClosed)->Unit(benchmark::kMillisecond);

} // namespace
