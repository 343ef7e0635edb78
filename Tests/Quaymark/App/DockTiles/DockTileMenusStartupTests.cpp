#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/DockTiles/AppMenuPresentationCoordinator.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/DockTiles/AppContextMenuPresentation.hpp"
#include "Views/DockTiles/AppMenuButtonHostView.hpp"
#include "Views/DockTiles/HorizontalAppHitHostView.hpp"
#include "Views/DockTiles/WindowRowContextMenuHostView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"

#include "Support/ServerPointerMoves.hpp"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <utility>

// The dock row's menus in the started program: a tile's right click opens its application's
// menu where the anchor rule puts it, and the window-preview drawer's menu button opens a tracked
// menu that holds the panel and the drawer and closes once the pointer left it.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// Today's application menu has entries for the browsers (their History submenu).
const QString chromeBundle = QStringLiteral("com.google.Chrome");

class DockTileMenusStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The list in its first mode, the applications with their window rows.
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            user = std::make_unique<quaymark::testing::XTestKeyboard>(qgetenv("DISPLAY"));
            ASSERT_TRUE(user->isConnected());
        }
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(strip->window()));
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }

    // A case that stopped with a button down lets it go: the next case's press would not reach the program.
    void TearDown() override
    {
        if (user) {
            for (const auto& [button, number] : {std::pair{Qt::LeftButton, 1}, std::pair{Qt::RightButton, 3}})
                if (QGuiApplication::mouseButtons() & button)
                    user->pressButton(number, false);
        }
        DemoDesktopStartup::TearDown();
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(5);
        }
        return done();
    }

    int tileOf(const QString& bundleIdentifier) const
    {
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == bundleIdentifier)
                return i;
        return -1;
    }

    // Chrome's tile hovered until its window previews show their menu button: that button.
    PreviewHeaderMoreButton* drawerMenuButtonOfChrome()
    {
        const int chrome = tileOf(chromeBundle);
        if (chrome < 0)
            return nullptr;
        const QPointF centre = QRectF(strip->tileFrame(chrome)).center();
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(strip->mapToGlobal(centre.toPoint()))));
        QMouseEvent rest(QEvent::MouseMove, centre, strip->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &rest);
        PreviewHeaderMoreButton* button = nullptr;
        const bool shown = settleUntil([&] {
            auto* drawerWindow = dynamic_cast<QWidget*>(previews->drawer().panel());
            button = drawerWindow ? drawerWindow->findChild<PreviewHeaderMoreButton*>() : nullptr;
            return previews->isDrawerShowing() && button && button->isVisible();
        });
        return shown ? button : nullptr;
    }

    // The pointer warped there (the server's own crossing and motion events follow it, late on a
    // busy machine), then a move at that point sent: the wait for the server's events first keeps a
    // late crossing from an earlier warp from arriving after the move.
    static void moveOver(QWidget* receiver, QPoint global)
    {
        if (QCursor::pos() != global) {
            quaymark::testing::ServerPointerEvents seen(global);
            QCursor::setPos(global);
            for (int i = 0; i < 400 && !seen.arrived; ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(5);
            }
            EXPECT_TRUE(seen.arrived) << "the server told no pointer event at the warp's point";
        }
        QMouseEvent move(QEvent::MouseMove, QPointF(receiver->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &move);
    }

    // A button pressed or released at a point of a widget as the user's mouse does it: on an X
    // server the pointer goes there and the button acts through XTest, the server sending the
    // program its events; offscreen, where no server is, the toolkit's events reach the window.
    void pressAt(QWidget* widget, QPoint at, Qt::MouseButton button, bool down)
    {
        const QPoint global = widget->mapToGlobal(at);
        if (user) {
            EXPECT_TRUE(quaymark::testing::moveServerPointer(*user, global)) << "the server told no pointer event at the button's point";
            const auto pressed = [&] { return bool(QGuiApplication::mouseButtons() & button) == down; };
            user->pressButton(button == Qt::RightButton ? 3 : 1, down);
            EXPECT_TRUE(quaymark::testing::processEventsUntil(pressed)) << "the server's button event reached the program";
            return;
        }
        QWidget* window = widget->window();
        if (down)
            QTest::mousePress(window->windowHandle(), button, {}, widget->mapTo(window, at));
        else
            QTest::mouseRelease(window->windowHandle(), button, {}, widget->mapTo(window, at));
    }

    // The first right press a widget gets: where, and where the widget stood on screen then.
    struct RightPressSeen : QObject {
        explicit RightPressSeen(QWidget* watched) { watched->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress && !local) {
                const auto* press = static_cast<QMouseEvent*>(event);
                if (press->button() == Qt::RightButton) {
                    local = press->position();
                    origin = press->globalPosition() - press->position();
                }
            }
            return false;
        }
        std::optional<QPointF> local;
        QPointF origin;
    };

    // The pointer is put back where the test found it: later tests read it.
    struct CursorGuard {
        QPoint position = QCursor::pos();
        ~CursorGuard() { QCursor::setPos(position); }
    };

    CursorGuard cursor;
    // The user's mouse on the X server the program runs on; none offscreen.
    std::unique_ptr<quaymark::testing::XTestKeyboard> user;
    HorizontalTileStrip* strip = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
};

TEST_F(DockTileMenusStartup, ARightClickOnATileOpensItsApplicationsMenuWhereTheAnchorRulePutsIt)
{
    HorizontalAppHitHostView* host = HorizontalAppHitHostView::of(*strip);
    ASSERT_NE(host, nullptr) << "start-up attaches the hit area to the dock row";
    const int chrome = tileOf(chromeBundle);
    ASSERT_GE(chrome, 0);
    // The panel at rest, so the press lands on the tile.
    ASSERT_TRUE(settleUntil([&, last = QPoint(-1, -1), still = 0]() mutable {
        const QPoint at = strip->mapToGlobal(QPoint());
        still = at == last ? still + 1 : 0;
        last = at;
        return still >= 5;
    })) << "the panel comes to rest";
    const QPoint centre = strip->tileFrame(chrome).center();
    RightPressSeen press(strip);
    pressAt(strip, centre, Qt::RightButton, true);
    QMenu* menu = nullptr;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return (menu = host->shownMenu()) != nullptr; })) << "the right press opened the menu";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_FALSE(menu->actions().isEmpty()) << "the application's own menu";
    // Where the anchor rule puts it for the press the dock row got, the row where it was then.
    ASSERT_TRUE(press.local.has_value()) << "the dock row got the right press";
    EXPECT_EQ(menu->pos(), (press.origin + adjustedAppContextMenuAnchorPoint(*menu, strip, *press.local)).toPoint());
    const QStringList lines = log.snapshot().ephemeralEntries;
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("anchor_finite=true anchor_window=true")));
    EXPECT_EQ(QApplication::topLevelWidgets().count(menu), 1);
    int openMenus = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        openMenus += qobject_cast<QMenu*>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(openMenus, 1) << "the context-menu event after the press opened no second menu";
    EXPECT_FALSE(delegate->mainPanel()->panel().displayReasons().contains(PanelDisplayReason::appMenu()))
        << "a tile's menu is untracked";
    menu->close();
    pressAt(strip, centre, Qt::RightButton, false);
    settle(10ms);
}

TEST_F(DockTileMenusStartup, AMenuOpeningWhileATileIsHoveredCancelsThePendingPreviewDrawerAtOnce)
{
    const int chrome = tileOf(chromeBundle);
    ASSERT_GE(chrome, 0);
    const QPointF centre = QRectF(strip->tileFrame(chrome)).center();
    desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(strip->mapToGlobal(centre.toPoint()))));
    QMouseEvent rest(QEvent::MouseMove, centre, strip->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &rest);
    ASSERT_TRUE(settleUntil([&] { return previews->hasPendingHoverCommit(); })) << "the hovered tile's drawer waits for its dwell";
    ASSERT_FALSE(previews->isDrawerShowing());

    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(strip->mapToGlobal(centre.toPoint()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // No tick of the dwell has run: the tracker's report alone withdrew the pending drawer.
    EXPECT_FALSE(previews->hasPendingHoverCommit());
    EXPECT_FALSE(previews->isDwelling());
    menu.close();
    settle(10ms);
    EXPECT_FALSE(previews->isDrawerShowing()) << "the drawer did not come over the menu";
}

TEST_F(DockTileMenusStartup, TheMenuButtonsTrackedMenuHoldsThePanelAndClosesOnceThePointerLeftIt)
{
    PreviewHeaderMoreButton* button = drawerMenuButtonOfChrome();
    ASSERT_NE(button, nullptr);
    AppMenuButtonHostView* host = AppMenuButtonHostView::of(*button);
    ASSERT_NE(host, nullptr) << "the button registered its hit area as the drawer's menu anchor";

    pressAt(button, button->rect().center(), Qt::LeftButton, true);
    QMenu* menu = nullptr;
    // The tracked menu is made at the press and pops up on a later turn.
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return (menu = host->shownMenu()) != nullptr && menu->isVisible(); }))
        << "the press opened the menu";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    PanelController& panel = delegate->mainPanel()->panel();
    EXPECT_TRUE(panel.displayReasons().contains(PanelDisplayReason::appMenu()));
    EXPECT_TRUE(previews->isMenuProtected);
    EXPECT_TRUE(button->isMenuOpen());
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 1);

    // Into the menu, then away over the panel, and 80 ms outside.
    moveOver(menu, menu->geometry().center());
    const QPoint away = strip->mapToGlobal(strip->rect().bottomLeft() + QPoint(4, -4));
    ASSERT_FALSE(menu->geometry().contains(away));
    moveOver(menu, away);
    ASSERT_EQ(QCursor::pos(), away);
    settle(40ms);
    EXPECT_TRUE(menu->isVisible()) << "not before 80 ms";
    QPointer<QMenu> shown(menu);
    settle(40ms);
    settle(0ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the menu closed and went";
    EXPECT_FALSE(panel.displayReasons().contains(PanelDisplayReason::appMenu()));
    EXPECT_FALSE(previews->isMenuProtected);
    EXPECT_FALSE(button->isMenuOpen());
    EXPECT_EQ(AppMenuPresentationCoordinator::shared().activeMenuCount(), 0);
    EXPECT_TRUE(panel.isShown()) << "the panel stays for the reason it was shown";
    pressAt(button, button->rect().center(), Qt::LeftButton, false);
}

// The drawer's ellipsis takes the accent only while the pointer is inside its circle; its hit
// area, which takes the presses, lets the moves through to it.
TEST_F(DockTileMenusStartup, TheDrawersMenuButtonLightsUpOnlyInsideItsCircle)
{
    PreviewHeaderMoreButton* button = drawerMenuButtonOfChrome();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(AppMenuButtonHostView::of(*button), nullptr);
    const QColor idle = button->iconColor();
    const struct {
        const char* name;
        QPoint at;
        bool hovered;
    } steps[] = {{"a corner of the square", {1, 1}, false}, {"the centre", {8, 8}, true}, {"the far corner", {16, 16}, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        moveOver(button, button->mapToGlobal(step.at));
        EXPECT_EQ(button->isHovered(), step.hovered);
        EXPECT_EQ(button->iconColor() != idle, step.hovered);
    }
}

TEST_F(DockTileMenusStartup, EveryWindowRowOfTheListGetsItsHitArea)
{
    PanelView* view = delegate->panelView();
    ASSERT_TRUE(view && view->verticalListView() && view->verticalListView()->verticalList());
    RunningAppsVerticalList* list = view->verticalListView()->verticalList();
    ASSERT_TRUE(settleUntil([&] {
        for (const QString& id : list->rowIDs())
            if (RunningAppListRow* row = list->row(id); row && !row->windowRows().isEmpty())
                return true;
        return false;
    }));

    int rows = 0;
    for (const QString& id : list->rowIDs())
        if (RunningAppListRow* row = list->row(id))
            for (QWidget* windowRow : row->windowRows()) {
                ++rows;
                EXPECT_NE(WindowRowContextMenuHostView::of(*windowRow), nullptr) << "every window row has its hit area";
            }
    ASSERT_GT(rows, 0);
}

} // namespace
