#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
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
// menu that holds the panel and the drawer and closes once the pointer left it. On a real X server:
// the pointer moved along a path and every press through XTest. Runs as DockTileMenusStartupOnX11
// under Xvfb (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// Today's application menu has entries for the browsers (their History submenu).
const QString chromeBundle = QStringLiteral("com.google.Chrome");

class DockRowMenusOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The list in its first mode, the applications with their window rows.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as DockTileMenusStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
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
        if (user.isConnected())
            user.releaseHeldButtons();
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

    // The pointer along a path onto Chrome's tile where the server shows it, the demo desktop's
    // pointer (which the program's platform reports) put there first; whether the program got the
    // server's pointer event there.
    bool restOnChromesTile()
    {
        const int chrome = tileOf(chromeBundle);
        if (chrome < 0)
            return false;
        const std::optional<QPoint> at = user.onScreen(strip, strip->tileFrame(chrome).center());
        if (!at)
            return false;
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*at)));
        return user.moveOnto(*at);
    }

    // Chrome's tile hovered until its window previews show their menu button: that button.
    PreviewHeaderMoreButton* drawerMenuButtonOfChrome()
    {
        if (!restOnChromesTile())
            return nullptr;
        PreviewHeaderMoreButton* button = nullptr;
        const bool shown = settleUntil([&] {
            auto* drawerWindow = dynamic_cast<QWidget*>(previews->drawer().panel());
            button = drawerWindow ? drawerWindow->findChild<PreviewHeaderMoreButton*>() : nullptr;
            return previews->isDrawerShowing() && button && button->isVisible();
        });
        return shown ? button : nullptr;
    }

    // The pointer along a path to that point of the screen, until the program got the server's
    // pointer event there.
    void moveOver(QPoint global)
    {
        EXPECT_TRUE(user.moveOnto(global)) << "the server told no pointer event at " << global.x() << "," << global.y();
    }
    // The pointer along a path onto that point of the widget where the server shows it.
    void moveOver(const QWidget* widget, QPoint at)
    {
        const std::optional<QPoint> global = user.onScreen(widget, at);
        ASSERT_TRUE(global) << "the widget's window rests on the screen";
        moveOver(*global);
    }

    // A button pressed at a point of a widget as the user's mouse does it: the pointer goes there
    // along a path and the button acts through XTest, the server sending the program its events.
    void pressAt(QWidget* widget, QPoint at, Qt::MouseButton button)
    {
        ASSERT_NO_FATAL_FAILURE(moveOver(widget, at));
        pressOrRelease(button, true);
    }
    // The button let go where the pointer is.
    void release(Qt::MouseButton button) { pressOrRelease(button, false); }
    void pressOrRelease(Qt::MouseButton button, bool down)
    {
        const auto pressed = [&] { return bool(QGuiApplication::mouseButtons() & button) == down; };
        user.keyboard().pressButton(button == Qt::RightButton ? 3 : 1, down);
        EXPECT_TRUE(user.stepUntil(pressed)) << "the server's button event reached the program";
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
    // The user's mouse and keys on the X server the program runs on; its steps leave the
    // program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
    HorizontalTileStrip* strip = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
};

TEST_F(DockRowMenusOnX11, ARightClickOnATileOpensItsApplicationsMenuWhereTheAnchorRulePutsIt)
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
    ASSERT_NO_FATAL_FAILURE(pressAt(strip, centre, Qt::RightButton));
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
    release(Qt::RightButton);
    settle(10ms);
}

TEST_F(DockRowMenusOnX11, AMenuOpeningWhileATileIsHoveredCancelsThePendingPreviewDrawerAtOnce)
{
    const int chrome = tileOf(chromeBundle);
    ASSERT_GE(chrome, 0);
    const QPointF centre = QRectF(strip->tileFrame(chrome)).center();
    ASSERT_TRUE(restOnChromesTile()) << "the program got the server's pointer event on the tile";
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

TEST_F(DockRowMenusOnX11, TheMenuButtonsTrackedMenuHoldsThePanelAndClosesOnceThePointerLeftIt)
{
    PreviewHeaderMoreButton* button = drawerMenuButtonOfChrome();
    ASSERT_NE(button, nullptr);
    AppMenuButtonHostView* host = AppMenuButtonHostView::of(*button);
    ASSERT_NE(host, nullptr) << "the button registered its hit area as the drawer's menu anchor";

    ASSERT_NO_FATAL_FAILURE(pressAt(button, button->rect().center(), Qt::LeftButton));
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
    moveOver(menu->geometry().center());
    const QPoint away = strip->mapToGlobal(strip->rect().bottomLeft() + QPoint(4, -4));
    ASSERT_FALSE(menu->geometry().contains(away));
    moveOver(away);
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
    release(Qt::LeftButton);
}

// The drawer's ellipsis takes the accent only while the pointer is inside its circle; its hit
// area, which takes the presses, lets the moves through to it.
TEST_F(DockRowMenusOnX11, TheDrawersMenuButtonLightsUpOnlyInsideItsCircle)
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
        ASSERT_NO_FATAL_FAILURE(moveOver(button, step.at));
        EXPECT_EQ(button->isHovered(), step.hovered);
        EXPECT_EQ(button->iconColor() != idle, step.hovered);
    }
}

TEST_F(DockRowMenusOnX11, EveryWindowRowOfTheListGetsItsHitArea)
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
