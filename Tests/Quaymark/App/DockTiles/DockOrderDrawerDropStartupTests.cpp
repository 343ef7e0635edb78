#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/AppLibrary/ApplicationDrawerFromThePanel.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "Models/DockTiles/DockOrderSavedKeys.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

// An application dragged out of the application drawer with the mouse and let go over the dock
// row is pinned there: the row shows its tile where it was dropped, the order is saved, and a
// second start on the same home shows it there again. On a real X server: the pointer moved along
// a path and every press through XTest. Runs as DockOrderDrawerDropStartupOnX11 under Xvfb and
// openbox (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct DockOrderDrawerDropNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class DockOrderDrawerDropOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as DockOrderDrawerDropStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // Only the demo's entries are read, not the machine's.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<DockOrderDrawerDropNoLoginItems>();
        // The screens and the pointer are the X server's, as the program takes them on a real display.
        platform.displays = std::make_shared<platform::QtDisplays>();
        // The first start takes the Dock list's applications: the row leads with pinned tiles.
        runsFirstRunImport = true;
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        DemoDesktopStartup::TearDown();
        previousDataDirs.reset();
    }

    bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            scheduler.advance(50ms);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }

    HorizontalTileStrip* startAndShowStrip()
    {
        startDelegate();
        EXPECT_TRUE(delegate->didStart());
        if (!delegate->mainPanel())
            return nullptr;
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        HorizontalTileStrip* strip = nullptr;
        runUntil([&] {
            auto* dock = dynamic_cast<DockPanel*>(panel.panel());
            auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
            strip = view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
            return strip && strip->isVisible();
        });
        return strip;
    }

    // The application drawer opened with a click on the panel's Apps shortcut, its grid of all
    // applications once filled.
    ApplicationDrawerAppGridView* openDrawerGrid()
    {
        HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
        if (!drawers)
            return nullptr;
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        if (!quaymark::testing::applicationDrawerFromThePanel(user, delegate->mainPanel()->panel(), drawers->application(),
                                                              [this](const std::function<bool()>& done) { return runUntil(done); }))
            return nullptr;
        ApplicationDrawerAppGridView* grid = nullptr;
        runUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* view = qobject_cast<ApplicationDrawerAppGridView*>(widget);
                    view && view->isVisible() && view->groupID == ApplicationDrawerView::allSectionID
                    && view->apps().size() == 17)
                    grid = view;
            return grid != nullptr;
        });
        return grid;
    }

    QStringList savedKeys() const
    {
        return DockOrderSavedKeys::decode(configuration->withConfiguration(
            [](const QuaymarkConfiguration& c) { return c.preferences.value(DockOrderSavedKeys::configurationKey); }));
    }

    // The key of the row's application shortcut whose entry is at the path.
    std::optional<QString> shortcutKeyFor(const QString& path) const
    {
        for (const ShortcutItem& shortcut : delegate->appState()->settings().shortcuts)
            if (shortcut.kind == ShortcutKind::app && UnifiedDockOrder::normalizedAppPath(shortcut.value) == path)
                return UnifiedDockOrder::shortcutKey(shortcut.id);
        return std::nullopt;
    }

    // The left button pressed or let go through the server, until the program has it so.
    bool pressLeft(bool down)
    {
        user.keyboard().pressButton(1, down);
        return user.stepUntil([&] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) == down; });
    }

    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
    // The user's mouse and keys on the X server the program runs on; its steps leave the
    // program's clock alone (a hand's quick move rests on no tile on the way): only the case
    // moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(DockOrderDrawerDropOnX11, AnApplicationDroppedFromTheDrawerIsPinnedAtTheDropSlotAndShownThereAfterARestart)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->followsDockOrder());
    ASSERT_NE(delegate->dockTiles(), nullptr);
    const QString finder = UnifiedDockOrder::appKey(QStringLiteral("bundle:com.apple.finder"));
    ASSERT_TRUE(runUntil([&] { return !savedKeys().isEmpty() && strip->tileKeys().value(0) == finder; }))
        << "the first-run import orders the row";
    const QStringList before = strip->tileKeys();
    ASSERT_GE(before.size(), 4);
    const int fixed = delegate->dockTiles()->order().fixedCount(before, std::nullopt);
    ASSERT_GE(fixed, 3) << "the Dock list's applications are pinned tiles";

    ApplicationDrawerAppGridView* grid = openDrawerGrid();
    ASSERT_NE(grid, nullptr) << "the drawer shows its grid of all applications";
    const std::optional<int> index = [&]() -> std::optional<int> {
        for (int i = 0; i < grid->apps().size(); ++i)
            if (grid->apps()[i].app.name == QStringLiteral("Calculator"))
                return i;
        return std::nullopt;
    }();
    ASSERT_TRUE(index.has_value()) << "the demo's Calculator is in the drawer";
    const QString path = standardizedPath(grid->apps()[*index].app.appURL);
    ASSERT_TRUE(path.endsWith(QStringLiteral("/com.apple.calculator.desktop"))) << path.toStdString();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_FALSE(strip->tileApp(i) && strip->tileApp(i)->name == QStringLiteral("Calculator")) << "not on the row before";

    // Press Calculator's icon in the drawer and move the mouse: the drawer's own drag begins.
    const QPoint press = grid->iconRect(grid->rectForItem(*index)).center().toPoint();
    ASSERT_TRUE(grid->visibleRegion().contains(press)) << "the icon is in view";
    const std::optional<QPoint> pressAt = user.onScreen(grid, press);
    ASSERT_TRUE(pressAt) << "the drawer's window rests on the screen";
    ASSERT_TRUE(user.moveOnto(*pressAt)) << "the program got the server's pointer event on the icon";
    ASSERT_TRUE(pressLeft(true)) << "the server's press reached the program";
    ASSERT_TRUE(user.moveOnto(*pressAt + QPoint(QApplication::startDragDistance() + 4, 0)));
    ASSERT_TRUE(user.stepUntil([] { return IconDragController::isDragging(); })) << "the pull started the icon's drag";
    ASSERT_TRUE(IconDragController::shared().session.has_value());
    EXPECT_EQ(IconDragController::shared().session->item.kind, IconDragItem::Kind::quickApp);

    // Over the left part of the row's third tile, then let go there: it goes in at slot 2.
    const QRect third = strip->tileFrame(2);
    const QPoint drop = third.topLeft() + QPoint(3, third.height() / 2);
    const std::optional<QPoint> dropAt = user.onScreen(strip, drop);
    ASSERT_TRUE(dropAt) << "the panel's window rests on the screen";
    ASSERT_TRUE(user.moveOnto(*dropAt)) << "the program got the server's pointer event over the row";
    EXPECT_TRUE(delegate->dockTiles()->order().session().incomingIndex().has_value())
        << "the row opens a gap for the incoming icon";
    ASSERT_TRUE(pressLeft(false)) << "the server's release reached the program";
    ASSERT_TRUE(runUntil([] { return !IconDragController::isDragging(); }));

    const std::optional<QString> key = shortcutKeyFor(path);
    ASSERT_TRUE(key.has_value()) << "the drop pins Calculator as an application shortcut";
    ASSERT_GE(strip->tileKeys().size(), 3);
    EXPECT_EQ(strip->tileKeys().indexOf(*key), 2) << "the row shows the tile at the drop slot";
    ASSERT_NE(strip->tileApp(2), nullptr);
    EXPECT_EQ(strip->tileApp(2)->name, QStringLiteral("Calculator"));
    EXPECT_EQ(strip->tileApp(2)->bundleIdentifier, std::optional<QString>(QStringLiteral("com.apple.calculator")));
    ASSERT_TRUE(strip->tileApp(2)->icon.has_value()) << "the pinned tile shows the application's icon";
    const QImage picture = strip->tileApp(2)->icon->pixmap(QSize(64, 64)).toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 5, picture.height() / 2).name(), QStringLiteral("#ff9f0a"))
        << "Calculator's own orange, not a stand-in";
    EXPECT_EQ(strip->tileKeys().mid(0, 2), before.mid(0, 2)) << "the tiles in front keep their places";
    EXPECT_EQ(strip->tileKeys().value(3), before.value(2)) << "the tile that was there moves one slot on";
    EXPECT_TRUE(savedKeys().contains(*key)) << "the saved order holds the pinned tile";

    // A second start on the same home shows it in the same place.
    ASSERT_TRUE(configuration->flush().has_value());
    delegate.reset();
    QCoreApplication::processEvents();
    HorizontalTileStrip* restarted = startAndShowStrip();
    ASSERT_NE(restarted, nullptr);
    EXPECT_TRUE(delegate->dockTiles()->order().saved().contains(*key));
    EXPECT_EQ(restarted->tileKeys().indexOf(*key), 2);
}

} // namespace
