// The vertical list with 1,000 browser tabs in 50 windows: building every row up to the first
// paint of a panel-sized viewport, and updating the list after one tab closed. And what the user's
// frame waits for when one window's 300 tabs arrive in a shown panel: the records in, the rows made,
// laid out and painted.
#include "Foundation/Scheduler.hpp"
#include "Views/Browsers/BrowserTabListView.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>

#include <algorithm>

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

// A shown panel-sized list whose browser window's tabs are not read yet; then its 300 tabs arrive
// (each with a favicon of its own site): the longest single turn of the event loop from the
// records' arrival until every row is made, shown and laid out, and the viewport painted. One tab
// is renamed and the rows go again outside the measured time; the longest turns of those are
// counters.
void BM_ThreeHundredTabsArriveToPaint(benchmark::State& state)
{
    constexpr int arriving = 300;
    ChromeDesktop desktop;
    ChromeWindowTabsInfo big = desktop.windows.value(1);
    big.tabs.clear();
    for (int t = 0; t < arriving; ++t) {
        ChromeTabInfo tab;
        tab.chromeWindowID = big.chromeWindowID;
        tab.chromeTabID = QString::number(t + 1);
        tab.id = tab.chromeWindowID + QLatin1Char(':') + tab.chromeTabID;
        tab.index = t + 1;
        tab.title = QStringLiteral("Busy browser page %1 with an ordinary title").arg(t);
        tab.url = QStringLiteral("https://site%1.example.org/article/%2").arg(t % 150).arg(t);
        tab.faviconData = favicon(t % 150);
        tab.isActive = t == 0;
        big.tabs.append(tab);
    }
    // Arg 1: the tabs as an accessibility read gives them (their icons as encoded bytes), as
    // Firefox's tree does: every tab with its page's address.
    // Arg 2: so read, with Qt's accessibility on, as it is while the desktop's switch is on.
    // Arg 3: as Chromium's tree gives them, with Qt's accessibility on: only the front tab's page
    // has an address, and every tab has the browser's own icon.
    const bool throughAccessibility = state.range(0) >= 1;
    const bool accessibilityOn = state.range(0) >= 2;
    const bool chromiumShape = state.range(0) == 3;
    const QByteArray browserIcon = favicon(151);
    GenericWindowTabsInfo generic;
    generic.id = big.systemWindowID;
    generic.ownerPID = 4000;
    for (const ChromeTabInfo& chrome : big.tabs) {
        GenericTabInfo tab;
        tab.ownerPID = generic.ownerPID;
        tab.windowID = generic.id;
        tab.index = chrome.index - 1;
        tab.title = chrome.title;
        tab.id = GenericTabInfo::makeID(tab.ownerPID, tab.windowID, tab.index, tab.title);
        tab.url = chrome.url;
        tab.iconData = chrome.faviconData;
        tab.isSelected = chrome.isActive;
        tab.element = QStringLiteral(":1.%1/org/a11y/atspi/accessible/%2").arg(generic.ownerPID).arg(tab.index + 100);
        if (chromiumShape) {
            if (!tab.isSelected)
                tab.url.reset();
            tab.iconData = browserIcon;
            tab.iconIsFallback = true;
        }
        generic.tabs.append(tab);
    }
    desktop.windows.clear();
    RunningAppInfo app = chromeApp();
    app.windows = {app.windows.first()};
    RunningAppsListModel model;
    RunningAppsListContent content = contentOf(desktop);
    std::optional<GenericWindowTabsInfo> genericShown;
    if (throughAccessibility) {
        content.chromeTabs = [](const WindowInfo&) { return std::optional<ChromeWindowTabsInfo>(); };
        content.genericTabs = [&genericShown](const WindowInfo&) { return genericShown; };
        content.hasVisibleGenericTabs = [&genericShown](const WindowInfo&) { return genericShown.has_value(); };
    }
    model.setContent(std::move(content));
    RunningAppsListInputs inputs;
    inputs.runningApps = {app};
    QAccessible::setActive(accessibilityOn);
    // The application list, where a window's tab list stands (the time mode shows the time page).
    PanelListNavigator& navigator = PanelListNavigator::shared();
    const QString modeBefore = navigator.mode();
    navigator.switchMode(PanelListNavigator::appMode, 0);
    for (int i = 0; i < 10 && !navigator.isRenderingComplete(); ++i)
        QApplication::processEvents();
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.setWidget(new RunningAppsView(RunningAppsContentScope::verticalOnly, &model, &desktop));
    scroll.resize(320, 800);
    scroll.show();
    model.setInputs(inputs);
    QApplication::processEvents();
    QImage frame(320, 800, QImage::Format_ARGB32_Premultiplied);
    const auto rowCount = [&scroll] { return scroll.widget()->findChildren<BrowserTabRow*>().size(); };
    // Every arriving tab's row made, shown and laid out below the one before it.
    const auto settled = [&scroll, &rowCount] {
        if (rowCount() < arriving)
            return false;
        const auto* list = scroll.widget()->findChild<BrowserTabListView*>();
        if (!list)
            return false;
        const QList<BrowserTabRow*> shown = list->rows();
        if (shown.size() < arriving)
            return false;
        int bottom = -1;
        for (const BrowserTabRow* row : shown) {
            if (!row->isVisible() || row->y() <= bottom)
                return false;
            bottom = row->geometry().bottom();
        }
        return list->height() > bottom;
    };
    // One turn of the program's event loop: its events, and the widgets retired in it deleted
    // (which processEvents outside a running loop leaves for later).
    const auto turn = [] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    qsizetype rows = 0;
    qint64 turnCount = 0;
    qint64 goneLongest = 0;
    qint64 changedLongest = 0;
    for (auto _ : state) {
        // Each turn of the event loop is a stall of the user's frame: the records' arrival, then
        // every turn until all rows are made, laid out and the viewport painted. The figure is the
        // longest of them.
        QElapsedTimer timer;
        timer.start();
        if (throughAccessibility)
            genericShown = generic;
        else
            desktop.windows.insert(big.systemWindowID, big);
        model.setInputs(inputs);
        qint64 longest = timer.nsecsElapsed();
        for (int turns = 0; turns < 1000; ++turns) {
            timer.restart();
            turn();
            qint64 stall = timer.nsecsElapsed();
            const bool complete = settled(); // outside the measured time
            if (complete) {
                // The viewport painted with the rows in place, in the same turn.
                timer.restart();
                scroll.render(&frame);
                stall += timer.nsecsElapsed();
            }
            longest = std::max(longest, stall);
            ++turnCount;
            if (complete)
                break;
        }
        benchmark::DoNotOptimize(frame.bits());
        state.SetIterationTime(double(longest) / 1e9);
        rows = rowCount();
        // One tab in the middle is renamed: the longer of the two turns (the records, then the
        // next turn with the viewport painted).
        timer.restart();
        const QString renamed = QStringLiteral("Renamed page %1").arg(turnCount);
        if (throughAccessibility) {
            GenericTabInfo& tab = genericShown->tabs[arriving / 2];
            tab.title = renamed;
            tab.id = GenericTabInfo::makeID(tab.ownerPID, tab.windowID, tab.index, tab.title);
        } else {
            desktop.windows[big.systemWindowID].tabs[arriving / 2].title = renamed;
        }
        model.setInputs(inputs);
        qint64 changed = timer.nsecsElapsed();
        timer.restart();
        turn();
        scroll.render(&frame);
        changedLongest = std::max({changedLongest, changed, timer.nsecsElapsed()});
        // The tabs go again: the longer of the two turns (the records, then the rows deleted).
        timer.restart();
        desktop.windows.clear();
        genericShown.reset();
        model.setInputs(inputs);
        qint64 gone = timer.nsecsElapsed();
        timer.restart();
        turn();
        goneLongest = std::max({goneLongest, gone, timer.nsecsElapsed()});
    }
    state.counters["turns"] = benchmark::Counter(double(turnCount), benchmark::Counter::kAvgIterations);
    // Not the figure of the goal: what the frame waits for when those rows go.
    state.counters["goneLongestStallMs"] = double(goneLongest) / 1e6;
    state.counters["oneTabRenamedLongestStallMs"] = double(changedLongest) / 1e6;
    QAccessible::setActive(false);
    navigator.switchMode(modeBefore, 0);
    if (rows < arriving)
        state.SkipWithError("the arriving tabs made no rows");
}
BENCHMARK(BM_ThreeHundredTabsArriveToPaint)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
