#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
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
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

// The started program: a right click on a dock-row tile opens the application's context menu
// built by the one factory, and a chosen item reaches the simulated desktop after the panel's
// edge protection was armed.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct ContextMenuNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class AppContextMenuStartup : public DemoDesktopStartup {
protected:
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<ContextMenuNoLoginItems>();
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

    // A right click on the tile as the window system delivers it: the press, then the menu event.
    QMenu* rightClick(int index)
    {
        const QPoint centre = strip->tileFrame(index).center();
        QTest::mousePress(strip, Qt::RightButton, Qt::NoModifier, centre);
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, strip->mapToGlobal(centre));
        QApplication::sendEvent(strip, &event);
        QTest::mouseRelease(strip, Qt::RightButton, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible() && menu->objectName() == QStringLiteral("appContextMenu"))
                return menu;
        return nullptr;
    }

    HorizontalTileStrip* strip = nullptr;
};

} // namespace

TEST_F(AppContextMenuStartup, RightClickOnATileOpensItsMenuAndQuitReachesTheDesktop)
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

    // The pointer rests elsewhere, so the protection's anchor shows the arming.
    desktop->movePointer(QPointF(321, 123));
    EdgeHoverMonitor& edge = delegate->mainPanel()->edgeHover();
    ASSERT_TRUE(isRunning(QStringLiteral("com.apple.mail")));
    menu->actions().last()->trigger();
    menu->hide();
    EXPECT_EQ(edge.panelActionProtection().anchor, std::optional<QPointF>(QPointF(321, 123))) << "the edge protection was armed";
    for (int i = 0; i < 30 && isRunning(QStringLiteral("com.apple.mail")); ++i)
        settle(100ms);
    EXPECT_FALSE(isRunning(QStringLiteral("com.apple.mail"))) << "the quit reached the simulated desktop";
}

TEST_F(AppContextMenuStartup, KeepInMainPanelFromTheTileMenuKeepsTheApplication)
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
    keep->trigger();
    menu->hide();
    settle(100ms);
    const QList<KeptDockApp>& kept = delegate->appState()->keptApps();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [](const KeptDockApp& app) {
        return app.bundleIdentifier == QStringLiteral("com.apple.Terminal");
    })) << "the central state keeps it in the dock row";
}

// A tile a menu takes out of the dock row: its icon vanishes from the tile while the row holds
// its slot open, and the row closes up when the hold ends.
TEST_F(AppContextMenuStartup, KeepInDockTurnedOffFliesTheIconOffWhileTheRowHoldsItsSlot)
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
    optionsOf(first)->actions().first()->trigger();
    first->hide();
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
    keep->trigger();
    menu->hide();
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
