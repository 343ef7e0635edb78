#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/AppLibrary/ApplicationDrawerFromThePanel.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/DockTiles/DockTilesWiring.hpp"
#include "Models/DockTiles/DockOrderSavedKeys.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/DockTiles/MainGridDropZone.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QFile>

// The dock row as the started program has it: its tiles follow the one dock order; a running
// application's tile dragged to the front with the mouse is kept in the Dock there, the order is
// saved, and a second start on the same home shows it there again. On a real X server: the
// pointer moved along a path and every press through XTest. Runs as DockOrderStartupOnX11 under
// Xvfb and openbox (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct DockOrderNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class DockOrderOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as DockOrderStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // Only the demo's entries are read, not the machine's.
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<DockOrderNoLoginItems>();
        // The screens and the pointer are the X server's, as the program takes them on a real display.
        platform.displays = std::make_shared<platform::QtDisplays>();
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        DemoDesktopStartup::TearDown();
        previousDataDirs.reset();
    }

    // The program's clock on in steps until `done`, for up to half a minute.
    bool runUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) {
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
        }
        return done();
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
        EXPECT_TRUE(runUntil([&] { return panel.isShown(); }));
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        HorizontalTileStrip* strip = view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
        EXPECT_TRUE(strip && runUntil([&] { return strip->isVisible(); }));
        return strip;
    }

    // The pointer along a path onto that point of the strip where the server shows it; whether
    // the program got the server's pointer event there.
    bool moveOver(HorizontalTileStrip* strip, QPoint at)
    {
        const std::optional<QPoint> global = user.onScreen(strip, at);
        return global && user.moveOnto(*global);
    }
    // The left button pressed or let go through the server, until the program has it so.
    bool pressLeft(bool down)
    {
        user.keyboard().pressButton(1, down);
        return user.stepUntil([&] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) == down; });
    }

    static QStringList shownOnly(const QStringList& saved, const QStringList& shown)
    {
        QStringList result;
        for (const QString& key : saved)
            if (shown.contains(key))
                result.append(key);
        return result;
    }

    QStringList savedKeys() const
    {
        return DockOrderSavedKeys::decode(configuration->withConfiguration(
            [](const QuaymarkConfiguration& c) { return c.preferences.value(DockOrderSavedKeys::configurationKey); }));
    }

    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
    // The user's mouse and keys on the X server the program runs on; its steps leave the
    // program's clock alone (a hand's quick move rests on no tile on the way): only the case
    // moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(DockOrderOnX11, ARunningAppDraggedToTheFrontIsKeptThereAndShownThereAfterARestart)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->followsDockOrder());
    ASSERT_NE(delegate->dockTiles(), nullptr);
    EXPECT_TRUE(IconDragController::shared().isRegistered(&delegate->dockTiles()->dropZone()));
    const QStringList keys = strip->tileKeys();
    ASSERT_GE(keys.size(), 3) << "the demo desktop runs several applications";
    EXPECT_EQ(keys.last(), UnifiedDockOrder::trashKey()) << "the Trash is shown, last";
    qsizetype last = -1;
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (keys[i].startsWith(QStringLiteral("a:")))
            last = i;
    ASSERT_GT(last, 0);
    const QString dragged = keys[last];
    EXPECT_TRUE(savedKeys().isEmpty());

    // Press the last running application's tile, drag it over the left half of the first tile
    // and let go there.
    const QPoint start = strip->tileFrame(int(last)).center();
    ASSERT_TRUE(moveOver(strip, start)) << "the program got the server's pointer event on the tile";
    ASSERT_TRUE(pressLeft(true)) << "the server's press reached the program";
    ASSERT_TRUE(moveOver(strip, start + QPoint(QApplication::startDragDistance() + 1, 0)));
    ASSERT_TRUE(user.stepUntil([&] { return strip->isDragging(); })) << "the pull started the row's drag";
    ASSERT_TRUE(delegate->dockTiles()->order().session().isDragging());
    const QPoint end = strip->tileFrame(0).topLeft() + QPoint(3, strip->tileFrame(0).height() / 2);
    ASSERT_TRUE(moveOver(strip, end));
    EXPECT_EQ(strip->tileKeys().first(), dragged) << "the row follows the draft while the tile is dragged";
    ASSERT_TRUE(pressLeft(false)) << "the server's release reached the program";
    ASSERT_FALSE(strip->isDragging());
    EXPECT_FALSE(delegate->dockTiles()->order().session().isDragging());

    // The saved order leads with the dragged tile among the tiles the strip shows (the built-in
    // drawer shortcuts, which the strip shows no tile for, keep their places before it).
    const QStringList saved = shownOnly(savedKeys(), keys);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved.first(), dragged);
    QString firstApplication;
    for (const QString& key : keys)
        if (firstApplication.isEmpty() && key.startsWith(QStringLiteral("a:")))
            firstApplication = key;
    EXPECT_FALSE(saved.contains(firstApplication)) << "the other running applications stay out of the saved order";
    EXPECT_EQ(strip->tileKeys().first(), dragged);
    bool kept = false;
    for (const RunningAppInfo& app : delegate->appState()->runningApps())
        kept = kept || (UnifiedDockOrder::appKey(app.id) == dragged && app.isKeptInDock);
    EXPECT_TRUE(kept) << "a temporary application dropped on the row is kept in the Dock";

    // A second start on the same home reads the order back.
    ASSERT_TRUE(configuration->flush().has_value());
    delegate.reset();
    QCoreApplication::processEvents();
    HorizontalTileStrip* restarted = startAndShowStrip();
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(shownOnly(delegate->dockTiles()->order().saved(), keys).value(0), dragged);
    ASSERT_FALSE(restarted->tileKeys().isEmpty());
    EXPECT_EQ(restarted->tileKeys().first(), dragged);
}

// An icon dragged in from the drawer over the row: the tiles part where it would land, the
// gap follows the pointer, and the row closes again when the icon leaves.
TEST_F(DockOrderOnX11, AnIncomingIconOpensAGapTheTilesPartFor)
{
    HorizontalTileStrip* strip = startAndShowStrip();
    ASSERT_NE(strip, nullptr);
    HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
    ASSERT_NE(drawers, nullptr);
    for (auto* owner : drawers->owners())
        owner->drawer().animationsAllowed = [] { return false; };
    ApplicationDrawerView* drawer = quaymark::testing::applicationDrawerFromThePanel(
        user, delegate->mainPanel()->panel(), drawers->application(), [this](const std::function<bool()>& done) { return runUntil(done); });
    ASSERT_NE(drawer, nullptr);
    ApplicationDrawerAppGridView* grid = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = qobject_cast<ApplicationDrawerAppGridView*>(widget);
                view && view->isVisible() && view->groupID == ApplicationDrawerView::allSectionID && view->apps().size() == 17)
                grid = view;
        return grid != nullptr;
    })) << "the drawer shows its grid of all applications";
    int calculator = -1;
    for (int i = 0; i < grid->apps().size(); ++i)
        if (grid->apps()[i].app.name == QStringLiteral("Calculator"))
            calculator = i;
    ASSERT_GE(calculator, 0);
    const int tiles = int(strip->tileKeys().size());
    ASSERT_GE(tiles, 3);
    QList<QRect> before;
    for (int i = 0; i < tiles; ++i)
        before.append(strip->tileFrame(i));
    const auto over = [&](int tile) {
        const QRect frame = before[tile];
        return QPoint(frame.left() + 2, frame.center().y());
    };

    // Calculator's icon pressed in the drawer and pulled: the drawer's own drag begins.
    const QPoint press = grid->iconRect(grid->rectForItem(calculator)).center().toPoint();
    const std::optional<QPoint> pressAt = user.onScreen(grid, press);
    ASSERT_TRUE(pressAt && user.moveOnto(*pressAt));
    ASSERT_TRUE(pressLeft(true)) << "the server's press reached the program";
    ASSERT_TRUE(user.moveOnto(*pressAt + QPoint(QApplication::startDragDistance() + 4, 0)));
    ASSERT_TRUE(user.stepUntil([] { return IconDragController::isDragging(); })) << "the pull started the icon's drag";

    ASSERT_TRUE(moveOver(strip, over(1)));
    ASSERT_TRUE(user.stepUntil([&] { return strip->layoutGrid().gapIndex.has_value(); })) << "the row opens a gap";
    EXPECT_EQ(delegate->dockTiles()->order().session().incomingIndex(), std::optional(1));
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::optional(1));
    EXPECT_EQ(strip->tileFrame(0), before[0]);
    for (int i = 1; i + 1 < tiles; ++i)
        EXPECT_EQ(strip->tileFrame(i), before[i + 1]) << "tile " << i << " moved one cell on";
    EXPECT_EQ(strip->tileKeys().size(), tiles) << "the gap is no tile";

    ASSERT_TRUE(moveOver(strip, over(0)));
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::optional(0));
    EXPECT_EQ(strip->tileFrame(0), before[1]);

    // Back over the drawer, away from the row.
    ASSERT_TRUE(user.moveOnto(*pressAt));
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::nullopt);
    for (int i = 0; i < tiles; ++i)
        EXPECT_EQ(strip->tileFrame(i), before[i]) << "tile " << i << " back in its place";

    // Let go over the drawer: the icon goes back, nothing lands on the row.
    ASSERT_TRUE(pressLeft(false)) << "the server's release reached the program";
    EXPECT_TRUE(runUntil([] { return !IconDragController::isDragging(); })) << "the release ended the drag";
    EXPECT_EQ(strip->tileKeys().size(), tiles) << "nothing was dropped";
}

} // namespace
