// A shortcut of the dock row dragged with the real pointer: on an X server under openbox, the
// pointer moved through XTest along a path presses a shortcut's cell, pulls it across the row and
// lets go behind another shortcut. The item's drag layer hands the drag to the icon drag
// controller: its floating icon follows the pointer, the row's drop zone moves the tile, and the
// drop lands the icon there and saves the row's order. A press and release in place is a click.
// With the shortcuts in a grid of their own, resting on a web shortcut opens its preview, and the
// pointer leaving the tile along a path closes it again.
// Runs through xcb under Xvfb and openbox as ShortcutIconDragOnX11 (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/OpenedURLCatcher.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "App/Shortcuts/ShortcutDragWiring.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Views/WebPreviews/WebShortcutPreviewSection.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Shortcuts/ShortcutReorderController.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/X11TestServer.hpp"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::XTestKeyboard;

namespace shortcut_icon_drag_x11_test {

ShortcutItem link(const QString& title, const QString& uuid)
{
    ShortcutItem item;
    item.id = QUuid(uuid);
    item.title = title;
    item.value = QStringLiteral("https://%1.example").arg(title.toLower());
    item.kind = ShortcutKind::url;
    return item;
}

const ShortcutItem kAlpha = link(QStringLiteral("Alpha"), QStringLiteral("A1A1A1A1-0000-4000-8000-0000000000A1"));
const ShortcutItem kBeta = link(QStringLiteral("Beta"), QStringLiteral("B2B2B2B2-0000-4000-8000-0000000000B2"));
const ShortcutItem kGamma = link(QStringLiteral("Gamma"), QStringLiteral("C3C3C3C3-0000-4000-8000-0000000000C3"));

class ShortcutIconDragOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ShortcutIconDragOnX11 under Xvfb)";
        user = std::make_unique<XTestKeyboard>(qgetenv("DISPLAY"));
        ASSERT_TRUE(user->isConnected());
        // Only the demo's desktop entries are read, not the machine's.
        dataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // The screens and the pointer are the X server's, as the program takes them on a real display.
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        const bool running = showsRunningApps();
        prepareDelegate = [this, running](AppDelegate&) {
            configuration->updateConfiguration([running](QuaymarkConfiguration& c) {
                c.appSettings.showRunningApps = running;
                c.appSettings.shortcuts = QList<ShortcutItem>{kAlpha, kBeta, kGamma} + c.appSettings.shortcuts;
            });
        };
        // The panel's views read the program's shared configuration.
        QuaymarkConfigurationStore::shared().updateConfiguration(
            [running](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = running; });
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(stepUntil([&] { return panel.isShown(); }));
        pointer = QCursor::pos();
    }
    void TearDown() override
    {
        if (user)
            user->pressButton(1, false);
        user.reset();
        DemoDesktopStartup::TearDown();
        // The windows the program left for deletion go before the shared settings change again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuaymarkConfigurationStore::shared().updateConfiguration(
            [this](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = sharedShowedRunningApps; });
        dataDirs.reset();
    }

    // With the running applications shown the shortcuts are cells of the dock row; without, a grid.
    virtual bool showsRunningApps() const { return true; }
    void step()
    {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
    }
    bool stepUntil(const std::function<bool()>& done, int rounds = 1500)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            step();
            QThread::msleep(2);
        }
        return done();
    }
    // The pointer moved through XTest in 4-pixel steps, the program's time going on between them.
    void moveAlong(QPoint to)
    {
        user->movePointerAlong({pointer, to}, 4, [&](QPoint at) { stepUntil([&] { return QCursor::pos() == at; }, 200); });
        pointer = to;
    }
    ShortcutsWidgetView* widget() const
    {
        auto* dock = dynamic_cast<DockPanel*>(delegate->mainPanel()->panel().panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view ? qobject_cast<ShortcutsWidgetView*>(view->shortcutsWidget()) : nullptr;
    }
    HorizontalTileStrip* strip() const
    {
        auto* dock = dynamic_cast<DockPanel*>(delegate->mainPanel()->panel().panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
    }
    // The cell of a shortcut on screen once the row shows it where it stays.
    std::optional<QRectF> cellOf(const QUuid& id)
    {
        ShortcutsWidgetView* shown = widget();
        ShortcutButton* button = shown ? shown->button(id) : nullptr;
        if (!button || !button->isVisible())
            return std::nullopt;
        return button->globalCellFrame();
    }
    ShortcutReorderController& controller() { return delegate->shortcutDrags()->controller(); }

    std::unique_ptr<XTestKeyboard> user;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> dataDirs;
    bool sharedShowedRunningApps = QuaymarkConfigurationStore::shared().configuration().appSettings.showRunningApps;
    QPoint pointer;
};

TEST_F(ShortcutIconDragOnX11, AShortcutDraggedAlongTheDockRowFloatsAsAnIconAndLandsWhereItWasLetGo)
{
    ASSERT_TRUE(stepUntil([&] { return widget() && widget()->isDockRowMode() && cellOf(kAlpha.id) && cellOf(kGamma.id); }))
        << "the row shows the shortcuts";
    // Settled where the panel's reveal put it.
    for (int i = 0; i < 30; ++i)
        step();
    HorizontalTileStrip* row = strip();
    ASSERT_NE(row, nullptr);
    const QString alphaKey = UnifiedDockOrder::shortcutKey(kAlpha.id);
    const QString gammaKey = UnifiedDockOrder::shortcutKey(kGamma.id);
    ASSERT_LT(row->tileKeys().indexOf(alphaKey), row->tileKeys().indexOf(gammaKey) - 1) << "Beta stands between them";
    ShortcutButton* alpha = widget()->button(kAlpha.id);
    ASSERT_NE(alpha->findChild<NativeItemDragHostView*>(), nullptr) << "the cell carries the item drag layer";
    const QStringList savedBefore = delegate->dockTiles()->order().saved();

    // Press Alpha's cell and pull it along the row, past Gamma's middle.
    moveAlong(cellOf(kAlpha.id)->center().toPoint());
    user->pressButton(1, true);
    step();
    const QRectF gamma = *cellOf(kGamma.id);
    const QPoint drop(int(gamma.right()) - 3, int(gamma.center().y()));
    moveAlong(pointer + QPoint(6, 0));
    ASSERT_TRUE(stepUntil([&] { return IconDragController::isDragging(); })) << "the drag is the icon drag controller's";
    IconDragController& icons = IconDragController::shared();
    ASSERT_TRUE(icons.session.has_value());
    EXPECT_EQ(icons.session->item, (IconDragItem{IconDragItem::Kind::dockTile, alphaKey}));
    EXPECT_FALSE(row->isDragging()) << "not the row's own tile drag";
    EXPECT_TRUE(controller().isDraggingShortcut());
    moveAlong(drop);
    ASSERT_NE(icons.window(), nullptr);
    EXPECT_TRUE(icons.window()->isVisible()) << "the icon floats under the pointer";
    EXPECT_TRUE(stepUntil([&] { return icons.window() && icons.window()->imageFrame().contains(QPointF(drop)); }))
        << "and follows it";
    EXPECT_TRUE(stepUntil([&] { return row->tileKeys().indexOf(alphaKey) == row->tileKeys().indexOf(gammaKey) + 1; }))
        << "the row opens Alpha's place behind Gamma while it is dragged";
    EXPECT_EQ(delegate->dockTiles()->order().saved(), savedBefore) << "nothing saved before the drop";

    user->pressButton(1, false);
    ASSERT_TRUE(stepUntil([&] { return !IconDragController::isDragging(); })) << "the icon landed";
    EXPECT_FALSE(controller().isDraggingShortcut());
    const QStringList saved = delegate->dockTiles()->order().saved();
    EXPECT_EQ(saved.indexOf(alphaKey), saved.indexOf(gammaKey) + 1) << "the drop saved the row's order";
    EXPECT_TRUE(stepUntil([&] { return row->tileKeys().indexOf(alphaKey) == row->tileKeys().indexOf(gammaKey) + 1; }));
    EXPECT_TRUE(stepUntil([&] { return alpha->isVisible() && !alpha->look().dragged; })) << "the cell shows Alpha again";

    // A press and release in place is a click of the shortcut, not a drag.
    // The link goes to the desktop's handler or, where it has none, to the toolkit's.
    OpenedURLCatcher browser(QStringLiteral("https"));
    const auto handed = std::make_shared<int>(0);
    QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                     [handed](const QUrl& url, const QString&) {
                         if (url.host() == QLatin1String("beta.example"))
                             ++*handed;
                     });
    const auto clicks = [&] { return *handed + int(browser.urls.count(QUrl(kBeta.value))); };
    moveAlong(cellOf(kBeta.id)->center().toPoint());
    user->pressButton(1, true);
    step();
    user->pressButton(1, false);
    EXPECT_TRUE(stepUntil([&] { return clicks() == 1; })) << "the click opened Beta";
    EXPECT_FALSE(IconDragController::isDragging());
}

// The Trash of the dock row turns its drags away: pulled with the real pointer it starts no drag,
// shakes aside and back once for each attempt, and the row's order stays as it was.
TEST_F(ShortcutIconDragOnX11, TheDockRowsTrashTurnsADragAwayAndShakesOnceForEachAttempt)
{
    const QString trashKey = UnifiedDockOrder::trashKey();
    ASSERT_TRUE(stepUntil([&] { return strip() && strip()->isVisible() && strip()->tileKeys().contains(trashKey); }))
        << "the row shows the Trash";
    for (int i = 0; i < 30; ++i)
        step();
    HorizontalTileStrip* row = strip();
    const QStringList keysBefore = row->tileKeys();
    const QStringList savedBefore = delegate->dockTiles()->order().saved();
    const int trash = int(keysBefore.indexOf(trashKey));
    const QPointF rest = row->drawnTileOrigin(trash);
    const QPoint middle = row->mapToGlobal(row->tileFrame(trash).center());

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        moveAlong(middle);
        user->pressButton(1, true);
        step();
        moveAlong(middle + QPoint(QApplication::startDragDistance() + 4, 0));
        EXPECT_TRUE(stepUntil([&] { return controller().trashShakeCount() == attempt; })) << "the attempt is counted";
        EXPECT_TRUE(stepUntil([&] { return row->drawnTileOrigin(trash).x() != rest.x(); })) << "the Trash shakes aside";
        EXPECT_FALSE(row->isDragging());
        EXPECT_FALSE(IconDragController::isDragging());
        EXPECT_FALSE(delegate->dockTiles()->order().session().isDragging()) << "no drag started";
        user->pressButton(1, false);
        EXPECT_TRUE(stepUntil([&] { return row->drawnTileOrigin(trash) == rest; })) << "and comes back to rest";
    }
    EXPECT_EQ(row->tileKeys(), keysBefore);
    EXPECT_EQ(delegate->dockTiles()->order().saved(), savedBefore);
}

// The shortcuts in a grid of their own (running applications hidden).
class ShortcutGridPreviewOnX11 : public ShortcutIconDragOnX11 {
protected:
    bool showsRunningApps() const override { return false; }
};

TEST_F(ShortcutGridPreviewOnX11, AWebShortcutsPreviewOpensWhileThePointerRestsOnItAndClosesOnceItLeaves)
{
    ASSERT_TRUE(stepUntil([&] { return widget() && !widget()->isDockRowMode() && cellOf(kBeta.id); }))
        << "the grid shows the shortcuts";
    for (int i = 0; i < 30; ++i)
        step();
    WindowPreviewDrawerController& previews = delegate->mainPanel()->hoverDrawers()->windowPreview();
    const QRectF beta = *cellOf(kBeta.id);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // From the middle of the screen onto Beta, resting there.
    pointer = QPoint(screen.center().x(), int(beta.center().y()) + 200);
    user->movePointer(pointer.x(), pointer.y());
    stepUntil([&] { return QCursor::pos() == pointer; }, 200);
    moveAlong(beta.center().toPoint());
    ASSERT_TRUE(stepUntil([&] { return previews.isDrawerShowing(); })) << "resting on the web shortcut shows its preview";
    const auto drawerWindow = [&] { return dynamic_cast<QWidget*>(previews.drawer().panel()); };
    ASSERT_TRUE(stepUntil([&] { return drawerWindow() && drawerWindow()->findChild<WebShortcutPreviewSection*>(); }))
        << "the drawer shows the web shortcut's preview";
    // Off the tile, down past the drawer's hover margin into the panel below the grid, resting there.
    const QRect grid(widget()->mapToGlobal(QPoint(0, 0)), widget()->size());
    const QPoint below(int(beta.center().x()), grid.bottom() + 40);
    auto* panelWindow = dynamic_cast<QWidget*>(delegate->mainPanel()->panel().panel());
    ASSERT_NE(panelWindow, nullptr);
    ASSERT_TRUE(panelWindow->frameGeometry().contains(below)) << "still over the panel";
    moveAlong(below);
    EXPECT_TRUE(stepUntil([&] { return !previews.isDrawerShowing(); })) << "the preview closed once the pointer left the tile";
    // Back onto the tile and away on the side the drawer is not, out of the panel.
    moveAlong(beta.center().toPoint());
    ASSERT_TRUE(stepUntil([&] { return previews.isDrawerShowing(); })) << "back on the tile, the preview shows again";
    ASSERT_NE(drawerWindow(), nullptr);
    const QRect drawer = drawerWindow()->frameGeometry();
    const int awayX = drawer.center().x() > int(beta.center().x()) ? int(beta.left()) - 4 : int(beta.right()) + 4;
    moveAlong(QPoint(awayX, int(beta.center().y())));
    moveAlong(QPoint(awayX, int(beta.bottom()) + 300));
    EXPECT_TRUE(stepUntil([&] { return !previews.isDrawerShowing(); })) << "the preview closed once the pointer left";
}

} // namespace shortcut_icon_drag_x11_test
