#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/DockTiles/MainPanelIconFramesState.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Simulated/Workspace/SimulatedOwnWindowStacking.hpp"
#include "Support/RunningAppsList/IconDropZone.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QWindow>

// The started program has one icon drag controller and one flight service on its own scheduler,
// and the panel's dock row tells where its tiles stand.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class IconDragStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(false);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        quaymark::testing::forceReduceMotion(std::nullopt);
    }

    // The panel shown, its dock row once on screen.
    HorizontalTileStrip* startAndShowStrip()
    {
        startDelegate();
        PanelController* panel = delegate->mainPanel() ? &delegate->mainPanel()->panel() : nullptr;
        if (!panel)
            return nullptr;
        if (!panel->isShown())
            panel->toggleFromKeyboardShortcut();
        HorizontalTileStrip* strip = nullptr;
        for (int i = 0; i < 40 && !(strip && strip->isVisible()); ++i) {
            scheduler.advance(100ms);
            QCoreApplication::processEvents();
            auto* dock = dynamic_cast<DockPanel*>(panel->panel());
            auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
            strip = view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
        }
        return strip;
    }
};

TEST_F(IconDragStartup, DragsAndFlightsRunOnTheProgramsSchedulerAndTheDockRowShowsItsTiles)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_TRUE(strip && strip->isVisible());

    // A tile with an application path is found by that path on screen.
    int checked = 0;
    for (int i = 0; i < strip->tileIDs().size(); ++i) {
        const RunningAppInfo* app = strip->tileApp(i);
        if (!app || !app->bundleURL)
            continue;
        const QRect local = strip->tileFrame(i);
        EXPECT_EQ(MainPanelIconFrames::frame(app->bundleURL->toLocalFile(), *delegate->appState()),
                  std::optional<QRectF>(QRectF(strip->mapToGlobal(QPointF(local.topLeft())), QSizeF(local.size()))));
        ++checked;
    }
    EXPECT_GT(checked, 0);

    // A drag flying back lands when the program's clock says 0.18 s went by.
    IconDragController& controller = IconDragController::shared();
    std::optional<bool> ended;
    QPixmap image(8, 8);
    image.fill(Qt::green);
    controller.begin(IconDragItem{IconDragItem::Kind::quickApp, QStringLiteral("bundle:demo")}, image,
                     QRectF(-500, -500, 10, 10), std::nullopt, {}, [&](bool committed) { ended = committed; });
    controller.released(QPointF(-2000, -2000));
    EXPECT_FALSE(ended);
    scheduler.advance(seconds(0.18));
    EXPECT_EQ(ended, std::optional<bool>(false));
    EXPECT_FALSE(IconDragController::isDragging());

    // A flight into the panel asks for its tile 0.05 s later on the same clock.
    int asked = 0;
    IconFlight::flyToMainPanel(IconFlight::Source{QStringLiteral("bundle:demo"), std::nullopt, QRectF(0, 0, 40, 40), std::nullopt},
                               true, [&]() -> std::optional<QRectF> {
                                   ++asked;
                                   return std::nullopt;
                               });
    EXPECT_EQ(asked, 0);
    scheduler.advance(seconds(0.05));
    EXPECT_EQ(asked, 1);
}

// A zone filling its own top-level window, which takes every drop.
class WindowFillingZone final : public IconDropZone {
public:
    QWidget window;
    WindowFillingZone(const QRect& frame)
    {
        window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        window.setGeometry(frame);
    }
    QWidget* iconDropWindow() const override { return const_cast<QWidget*>(&window); }
    std::optional<QRectF> iconDropFrameOnScreen() const override
    {
        return window.isVisible() ? std::optional(QRectF(window.geometry())) : std::nullopt;
    }
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem&) const override { return std::nullopt; }
    void iconDragMoved(const IconDragItem&, QPointF) override {}
    void iconDragExited(const IconDragItem&) override {}
    std::optional<IconDrop> iconDragDropped(const IconDragItem&, QPointF) override { return std::nullopt; }
};

// Two zones over one point: the one whose window the desktop stacks in front wins, not the one
// whose window had the focus last.
TEST_F(IconDragStartup, OverlappingZonesRankByTheDesktopsStackingOrder)
{
    startDelegate();
    auto* stacking = dynamic_cast<platform::SimulatedOwnWindowStacking*>(platform.ownWindowStacking.get());
    ASSERT_NE(stacking, nullptr) << "the demo desktop stacks the program's windows";
    WindowFillingZone below(QRect(300, 300, 200, 200));
    WindowFillingZone above(QRect(350, 350, 200, 200));
    IconDragController& controller = IconDragController::shared();
    QObject lifetime;
    controller.registerZone(&below, &lifetime);
    controller.registerZone(&above, &lifetime);
    below.window.show();
    above.window.show();
    below.window.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(below.window.windowHandle() && above.window.windowHandle());
    const QPointF overlap(400, 400);
    EXPECT_EQ(controller.zoneAt(overlap), &below) << "the focused window went on top";

    // The window manager raises the other window; the focus stays where it was.
    stacking->raise(above.window.windowHandle());
    EXPECT_EQ(controller.zoneAt(overlap), &above);
    EXPECT_EQ(stacking->frontToBack().indexOf(quint64(above.window.winId())), 0);

    above.window.hide();
    EXPECT_EQ(controller.zoneAt(overlap), &below);
    EXPECT_FALSE(stacking->frontToBack().contains(quint64(above.window.winId()))) << "a hidden window leaves the stack";
}

} // namespace
