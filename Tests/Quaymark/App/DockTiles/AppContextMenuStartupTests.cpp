#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <QScopeGuard>
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

// The started program: a right click on a dock-row tile opens the application's context menu
// built by the one factory, and a chosen item reaches the simulated desktop after the panel's
// edge protection was armed. On a real X server, the right click and the choice through XTest
// where the server shows the tile and the entry, the pointer moved there along a path. Runs as
// AppContextMenuStartupOnX11 under Xvfb (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct ContextMenuNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class AppContextMenuOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AppContextMenuStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges and from where the
        // last case's windows were.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    }
    // A case that stopped with a button down or a menu open lets them go, for the next case.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        DemoDesktopStartup::TearDown();
    }
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<ContextMenuNoLoginItems>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        // The panel at rest (its slide runs on the test's clock), so the press lands on the tile.
        QPoint last(-1, -1);
        for (int still = 0, i = 0; still < 5 && i < 100; ++i) {
            settle(100ms);
            const QPoint at = strip->mapToGlobal(QPoint());
            still = at == last ? still + 1 : 0;
            last = at;
        }
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    int tileOf(const QString& bundleIdentifier) const
    {
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (const RunningAppInfo* app = strip->tileApp(i); app && app->bundleIdentifier == bundleIdentifier)
                return i;
        return -1;
    }

    bool isRunning(const QString& bundleIdentifier) const
    {
        const auto* app = desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning;
    }

    // A right click on the tile through the server, where it shows the tile once the panel rests,
    // the pointer moved there along a path: the application's menu it opened, once it shows.
    QMenu* rightClick(int index)
    {
        if (index < 0)
            return nullptr;
        const QPointer<QMenu> menu = quaymark::testing::rightClickForMenu(user, strip, strip->tileFrame(index).center());
        if (menu && menu->objectName() != QStringLiteral("appContextMenu")) {
            ADD_FAILURE() << "the right click opened " << qPrintable(menu->objectName()) << ", not the application's menu";
            return nullptr;
        }
        return menu;
    }

    HorizontalTileStrip* strip = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(AppContextMenuOnX11, RightClickOnATileOpensItsMenuAndQuitReachesTheDesktop)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(delegate->appContextMenus()) << "the program made the one factory";
    const int mail = tileOf(QStringLiteral("com.apple.mail"));
    ASSERT_GE(mail, 0);
    QMenu* menu = rightClick(mail);
    ASSERT_NE(menu, nullptr) << "the right click opened the application's menu";
    EXPECT_EQ(menu->title(), strip->tileApp(mail)->name);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("|") : action->text());
    const QString quitTitle = QuaymarkL10n::string(QStringLiteral("appMenu.quit"), QStringLiteral("Quit"));
    EXPECT_EQ(titles.last(), quitTitle);
    EXPECT_TRUE(titles.contains(QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options"))));

    // Quit chosen with the pointer: the protection's anchor shows the arming where the pointer
    // chose it, away from the tile (the program reads the real pointer).
    QAction* quit = menu->actions().last();
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(quit).center());
    desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(item)));
    EdgeHoverMonitor& edge = delegate->mainPanel()->edgeHover();
    ASSERT_TRUE(isRunning(QStringLiteral("com.apple.mail")));
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, quit)) << "the pointer chose Quit";
    ASSERT_EQ(QCursor::pos(), item);
    EXPECT_EQ(edge.panelActionProtection().anchor, std::optional<QPointF>(QuaymarkScreens::toAppKit(QPointF(item))))
        << "the edge protection was armed";
    for (int i = 0; i < 30 && isRunning(QStringLiteral("com.apple.mail")); ++i)
        settle(100ms);
    EXPECT_FALSE(isRunning(QStringLiteral("com.apple.mail"))) << "the quit reached the simulated desktop";
}

TEST_F(AppContextMenuOnX11, KeepInMainPanelFromTheTileMenuKeepsTheApplication)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int terminal = tileOf(QStringLiteral("com.apple.Terminal"));
    ASSERT_GE(terminal, 0);
    QMenu* menu = rightClick(terminal);
    ASSERT_NE(menu, nullptr);
    QMenu* options = nullptr;
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options")))
            options = action->menu();
    ASSERT_NE(options, nullptr);
    QAction* keep = options->actions().first();
    EXPECT_FALSE(keep->isChecked());
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, keep)) << "the pointer chose the entry in Options";
    settle(100ms);
    const QList<KeptDockApp>& kept = delegate->appState()->keptApps();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const KeptDockApp& app) {
        return app.bundleIdentifier == QStringLiteral("com.apple.Terminal");
    })) << "the central state keeps it in the dock row";
}

// A tile a menu takes out of the dock row: its icon vanishes from the tile while the row holds
// its slot open, and the row closes up when the hold ends.
TEST_F(AppContextMenuOnX11, KeepInDockTurnedOffFliesTheIconOffWhileTheRowHoldsItsSlot)
{
    quaymark::testing::forceReduceMotion(false);
    const auto restore = qScopeGuard([] {
        IconFlight::observerForTesting = {};
        quaymark::testing::forceReduceMotion(std::nullopt);
    });
    ASSERT_NO_FATAL_FAILURE(start());
    // Terminal kept in the Dock, then quit: its tile stays in the row.
    const auto optionsOf = [](QMenu* menu) -> QMenu* {
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options")))
                return action->menu();
        return nullptr;
    };
    QMenu* first = rightClick(tileOf(QStringLiteral("com.apple.Terminal")));
    ASSERT_TRUE(first && optionsOf(first));
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, first, optionsOf(first)->actions().first()));
    settle(100ms);
    const RunningAppInfo* terminal = strip->tileApp(tileOf(QStringLiteral("com.apple.Terminal")));
    ASSERT_TRUE(terminal && terminal->isKeptInDock);
    ASSERT_TRUE(platform.workspace->terminate(terminal->pid));
    for (int i = 0; i < 30 && isRunning(QStringLiteral("com.apple.Terminal")); ++i)
        settle(100ms);
    settle(100ms);
    const int index = tileOf(QStringLiteral("com.apple.Terminal"));
    ASSERT_GE(index, 0) << "a kept application's tile stays after its quit";
    ASSERT_FALSE(strip->tileApp(index)->isRunning);
    ASSERT_LT(index + 1, strip->tileIDs().size());
    const QString removedID = strip->tileApp(index)->id;
    const QString nextID = strip->tileApp(index + 1)->id;
    const QRect removedSlot = strip->tileFrame(index);
    const QRect nextSlot = strip->tileFrame(index + 1);
    QList<IconFlight::Request> flights;
    IconFlight::observerForTesting = [&flights](const IconFlight::Request& request) { flights.append(request); };

    QMenu* menu = rightClick(index);
    ASSERT_NE(menu, nullptr);
    QMenu* options = optionsOf(menu);
    ASSERT_NE(options, nullptr);
    QAction* keep = options->actions().first();
    ASSERT_TRUE(keep->isChecked());
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, keep)) << "the pointer chose the entry in Options";
    settle(50ms);
    IconFlight::observerForTesting = {};

    ASSERT_EQ(flights.size(), 1);
    EXPECT_FALSE(flights.first().to) << "a vanishing flight";
    const QPointF centre = QRectF(QPointF(strip->mapToGlobal(removedSlot.topLeft())), QSizeF(removedSlot.size())).center();
    EXPECT_LT((flights.first().from.center() - centre).manhattanLength(), 1.5) << "from the removed tile";
    ASSERT_FALSE(strip->tileIDs().contains(removedID)) << "the tile left the row";
    const int next = int(strip->tileIDs().indexOf(nextID));
    ASSERT_EQ(next, index);
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::optional(index));
    EXPECT_EQ(strip->tileFrame(next), nextSlot) << "the slot stays open: the next tile has not moved";

    settle(500ms);
    EXPECT_EQ(strip->layoutGrid().gapIndex, std::nullopt);
    EXPECT_EQ(strip->tileFrame(next), removedSlot) << "the row closed up";
}
