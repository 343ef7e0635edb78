// Frames of the panel's vertical list with 60 applications (their 400 ordinary windows get no rows
// of their own) in a panel of a fixed 320 x 800, in the list's application mode, offscreen with the
// real widgets: one frame of scrolling it (the offset moves, the top fade and the scroll spy follow,
// the visible part is painted), and one frame of the row removal transition's band animation.
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>
#include <QGraphicsEffect>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

QList<RunningAppInfo> scrollFrameDesktop()
{
    QList<RunningAppInfo> apps;
    int windowID = 1;
    for (int a = 0; a < 60; ++a) {
        RunningAppInfo app;
        app.bundleIdentifier = QStringLiteral("com.example.app%1").arg(a);
        app.pid = 1000 + a;
        app.id = makeAppID(app.bundleIdentifier, std::nullopt, app.pid);
        app.name = QStringLiteral("Application %1").arg(a);
        QPixmap pixmap(64, 64);
        pixmap.fill(QColor::fromHsv(a * 6, 150, 220));
        app.icon = QIcon(pixmap);
        // 400 windows in all: the first 40 applications have 7, the others 6.
        const int windows = a < 40 ? 7 : 6;
        for (int w = 0; w < windows; ++w) {
            WindowInfo window;
            window.id = quint32(windowID++);
            window.ownerPID = app.pid;
            window.bundleIdentifier = app.bundleIdentifier;
            window.title = QStringLiteral("Window %1 of %2").arg(w).arg(a);
            window.frame = QRectF(0, 0, 900, 700);
            app.windows.append(window);
        }
        apps.append(app);
    }
    return apps;
}

class ScrollFrameState : public RunningAppsState {
public:
    QList<RunningAppInfo> runningApps() const override { return apps; }
    QList<MountedVolumeInfo> mountedVolumes() const override { return {}; }
    void activateLikeDock(const RunningAppInfo&) override {}
    void activate(const WindowInfo&) override {}
    std::optional<QString> frontmostBundleIdentifier() const override { return std::nullopt; }
    QCoro::Task<std::optional<quint32>> activeWindowID(QSet<quint32>) override { co_return std::nullopt; }
    Scheduler& scheduler() const override { return timers; }

    QList<RunningAppInfo> apps = scrollFrameDesktop();
    mutable QtScheduler timers;
};

void BM_PanelListScrollFrame(benchmark::State& state)
{
    QTemporaryDir folder;
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    ScrollFrameState running;
    // The list of applications, not the time page.
    QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
    QWidget window;
    QuaymarkConfigurationStoreEnvironment::install(&window, &store);
    // A panel's size, kept: the panel would otherwise grow with its list up to the screen's height.
    window.setFixedSize(320, 800);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* panel = new PanelView(&running, false, &window);
    column->addWidget(panel);
    window.show();
    QScrollArea* scroll = panel->listSection();
    QScrollBar* bar = scroll->verticalScrollBar();
    RunningAppsVerticalList* list = panel->verticalListView()->verticalList();
    // Every row built: the list grows by one application a frame, on the scheduler's timers, so
    // the loop waits for them rather than spinning through the events already queued.
    QTimer wake; // the wait below returns at least this often
    wake.start(20);
    QElapsedTimer waited;
    waited.start();
    qsizetype built = -1;
    int settledFrames = 0;
    while (settledFrames < 10 && waited.elapsed() < 30'000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qsizetype now = list->rowIDs().size();
        settledFrames = now == built && bar->maximum() > 0 ? settledFrames + 1 : 0;
        built = now;
    }
    if (bar->maximum() <= 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the list is no taller than its view: nothing scrolls (%1 rows, %2 of %3 high)")
                                           .arg(list->rowIDs().size())
                                           .arg(scroll->widget()->height())
                                           .arg(scroll->viewport()->height())));
        return;
    }
    if (state.range(0) == 2)
        scroll->graphicsEffect()->setEnabled(false); // for comparison: the list without its edge fade
    const int rows = int(list->rowIDs().size());
    int y = 0;
    int step = 7;
    for (auto _ : state) {
        y += step;
        if (y >= bar->maximum() || y <= 0)
            step = -step;
        bar->setValue(y);
        // The spy's deferred refresh; then the painting of what the scroll changed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (state.range(0))
            QApplication::processEvents();
    }
    state.counters["rows"] = rows;
    state.counters["height"] = bar->maximum() + scroll->viewport()->height();
}
// Argument 1 is the whole frame; 0 measures the offset, the top fade and the scroll spy alone; 2 is
// the whole frame of a list without its edge fade.
BENCHMARK(BM_PanelListScrollFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The collapse animation's frames: the transition is set up again, untimed, whenever one ended.
void BM_RowRemovalTransitionFrame(benchmark::State& state)
{
    ManualScheduler scheduler;
    TabRowFrameRegistry registry;
    PanelPageTransition pages(scheduler);
    PanelRowRemovalTransition transition({&scheduler, &registry, &pages, [] { return true; }});
    QWidget window;
    window.resize(320, 800);
    auto* scroll = new QScrollArea(&window);
    scroll->setGeometry(window.rect());
    scroll->setWidgetResizable(true);
    auto* document = new QWidget;
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int made = 0;
    const auto addRow = [&](int index) {
        auto* row = new QWidget(document);
        row->setFixedHeight(30);
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, QColor::fromHsv((made * 23) % 360, 120, 230));
        row->setPalette(palette);
        column->insertWidget(index, row);
        registry.registerRow(QStringLiteral("row%1").arg(made++), row);
        return row;
    };
    QList<QWidget*> rows;
    for (int i = 0; i < 400; ++i)
        rows.append(addRow(i));
    scroll->setWidget(document);
    window.show();
    QApplication::processEvents();
    pages.setScrollView(scroll);

    const auto startOne = [&] {
        // The fourth row goes; a new one comes at the end so the list keeps its length.
        QWidget* removed = rows.takeAt(3);
        const QString id = registry.rows().key(removed);
        transition.run(id, [&] { delete removed; });
        rows.append(addRow(-1));
        while (transition.overlay() && transition.overlay()->layers().size() < 3) {
            QApplication::processEvents();
            scheduler.advance(Duration(16));
        }
    };
    int frames = 0;
    for (auto _ : state) {
        if (!transition.overlay()) {
            state.PauseTiming();
            startOne();
            state.ResumeTiming();
        }
        scheduler.advance(Duration(16));
        if (SnapshotOverlay* overlay = transition.overlay())
            overlay->repaint();
        ++frames;
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_RowRemovalTransitionFrame)->Unit(benchmark::kMillisecond);

} // namespace
