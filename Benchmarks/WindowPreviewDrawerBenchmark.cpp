// The window-preview drawer with thirty window cards of the program's drawer view: from the hover's
// commit (the dwell sample that ends the rest) until the drawer's window has painted once (offscreen
// window system). Two cases: opening the hidden drawer, and switching the open drawer to another
// application, which rebuilds its window and content in place.
#include "App/Panel/PanelWindows.hpp"
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Quaymark/App/RecordingPreviewSession.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Views/Panel/HoverDrawerPanel.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <memory>

using namespace quaymark;

namespace {

constexpr int kCards = 30;

class WindowPreviewBenchmarkState final : public PanelControllerState {
public:
    AppSettings current;
    const AppSettings& settings() const override { return current; }
    void setPinnedScreenID(std::optional<quint32>) override {}
    void refreshBrowserProgramAccess() override {}
    void refreshPanelContent(bool) override {}
    void clearBrowserTabShortcutTarget() override {}
};

// The program's view of the session's windows: pictures where the session holds them, else the
// cards' fallback.
QWidget* windowPreviewBenchmarkContent(WindowPreviewDrawerController& controller)
{
    return controller.session() ? new WindowPreviewDrawerView(*controller.session()) : new QWidget;
}

struct WindowPreviewBenchmarkRig {
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    WindowPreviewBenchmarkState panelState;
    std::unique_ptr<PanelController> panel;
    // Outlives the drawers, whose view reads it until it goes.
    RecordingPreviewSession session;
    std::unique_ptr<HoverDrawerInstances> drawers;
    QRectF iconA;
    QRectF iconB;

    bool start()
    {
        auto loaded = platform::SimulatedDesktop::fromFile(ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json")));
        if (!loaded)
            return false;
        desktop = *loaded;
        panel = std::make_unique<PanelController>(desktop->displays(), scheduler, PanelWindows::mainPanel(), notifications);
        panel->configure(&panelState);
        panel->show(PanelDisplayReason::edgeHover(), desktop->displays().primaryDisplay(), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = panel.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        WindowPreviewDrawerController& previews = drawers->windowPreview();
        previews.drawer().animationsAllowed = [] { return false; };
        previews.setSession(&session);
        previews.setContentFactory(windowPreviewBenchmarkContent);
        const QRectF p = panel->restingFrame();
        iconA = QRectF(p.x() + 12, p.y() + p.height() - 120, 40, 40);
        iconB = iconA.translated(0, -48);
        for (const QRectF* icon : {&iconA, &iconB}) {
            QList<WindowPreviewSnapshot> windows;
            for (int i = 0; i < kCards; ++i) {
                WindowPreviewSnapshot s;
                s.id = static_cast<quint32>(i + 1 + (icon == &iconB ? 100 : 0));
                s.title = QStringLiteral("Document %1").arg(i + 1);
                windows.append(s);
            }
            session.windowsByApp.insert(appID(*icon), windows);
        }
        previews.open({});
        return true;
    }

    // Application A's 30 windows spread over 9 Spaces (only the current one's are on screen), each
    // with a cached picture of the size the capture keeps (640 px on the longer side).
    void cacheThumbnails()
    {
        QList<WindowPreviewSnapshot>& windows = session.windowsByApp[appID(iconA)];
        for (int i = 0; i < windows.size(); ++i) {
            windows[i].isOnScreen = i % 9 == 0;
            QImage picture(640, 400, QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor::fromHsv((i * 37) % 360, 120, 220));
            session.thumbnailImages.insert(windows[i].id, picture);
        }
    }

    QString appID(const QRectF& icon) const { return icon == iconA ? QStringLiteral("bundle:a") : QStringLiteral("bundle:b"); }

    // Rests on the icon until one sample before the commit.
    void hoverUntilJustBeforeCommit(const QRectF& icon)
    {
        desktop->movePointer(icon.center());
        RunningAppInfo app;
        app.id = appID(icon);
        app.pid = 100;
        drawers->windowPreview().hover(app, true, icon, [] { return std::optional<QString>(QStringLiteral("Mail")); },
                                       [] { return QList<HorizontalAppHoverAction>(); });
        const bool switching = drawers->windowPreview().isDrawerShowing();
        scheduler.advance(switching ? Duration(160) : Duration(280));
    }

    // The commit's sample, then the event loop until the drawer's window painted (the window
    // that was there, or the one the switch built).
    double commitToFirstPaint()
    {
        HoverDrawerController& drawer = drawers->windowPreview().drawer();
        bool painted = false;
        const auto watch = [&painted](HoverDrawerWindow* window) {
            auto* panelWindow = dynamic_cast<HoverDrawerPanel*>(window);
            return panelWindow ? QObject::connect(panelWindow, &HoverDrawerPanel::painted, [&painted] { painted = true; })
                               : QMetaObject::Connection();
        };
        HoverDrawerWindow* before = drawer.panel();
        QMetaObject::Connection connection = watch(before);
        QElapsedTimer timer;
        timer.start();
        scheduler.advance(Duration(40));
        if (drawer.panel() != before) {
            QObject::disconnect(connection);
            painted = false;
            connection = watch(drawer.panel());
        }
        if (!connection || (!drawer.isVisible() && !drawers->windowPreview().isReplacingVisibleContent()))
            return -1;
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        QObject::disconnect(connection);
        return elapsed;
    }
};

void windowPreviewOpenToFirstPaint(benchmark::State& state)
{
    WindowPreviewBenchmarkRig rig;
    if (!rig.start()) {
        state.SkipWithError("no demo desktop");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        rig.drawers->windowPreview().closeDrawer(true);
        QCoreApplication::processEvents();
        rig.hoverUntilJustBeforeCommit(rig.iconA);
        state.ResumeTiming();
        const double elapsed = rig.commitToFirstPaint();
        if (elapsed < 0) {
            state.SkipWithError("the drawer did not open");
            return;
        }
        state.SetIterationTime(elapsed);
    }
}

void windowPreviewOpenWithCachedPicturesToFirstPaint(benchmark::State& state)
{
    WindowPreviewBenchmarkRig rig;
    if (!rig.start()) {
        state.SkipWithError("no demo desktop");
        return;
    }
    rig.cacheThumbnails();
    for (auto _ : state) {
        state.PauseTiming();
        rig.drawers->windowPreview().closeDrawer(true);
        QCoreApplication::processEvents();
        rig.hoverUntilJustBeforeCommit(rig.iconA);
        state.ResumeTiming();
        const double elapsed = rig.commitToFirstPaint();
        if (elapsed < 0) {
            state.SkipWithError("the drawer did not open");
            return;
        }
        state.SetIterationTime(elapsed);
    }
}

void windowPreviewSwitchToFirstPaint(benchmark::State& state)
{
    WindowPreviewBenchmarkRig rig;
    if (!rig.start()) {
        state.SkipWithError("no demo desktop");
        return;
    }
    rig.hoverUntilJustBeforeCommit(rig.iconA);
    rig.commitToFirstPaint();
    bool onA = true;
    for (auto _ : state) {
        state.PauseTiming();
        onA = !onA;
        rig.hoverUntilJustBeforeCommit(onA ? rig.iconA : rig.iconB);
        state.ResumeTiming();
        const double elapsed = rig.commitToFirstPaint();
        if (elapsed < 0 || !rig.drawers->windowPreview().drawer().isVisible()) {
            state.SkipWithError("the drawer did not switch");
            return;
        }
        state.SetIterationTime(elapsed);
    }
}

BENCHMARK(windowPreviewOpenToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(windowPreviewOpenWithCachedPicturesToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(windowPreviewSwitchToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
