// The drawers the edge-revealed panel opens from its tiles (the Trash and the settings drawer), on
// a real X server with the pointer moved through XTest along a path: the pointer at the left edge
// reveals the hidden panel, a click on the tile opens its drawer, and the pointer moving on into
// the drawer keeps the drawer and the panel; once it leaves both, the drawer closes and the panel
// goes. In the Trash drawer, Escape typed after a click on Empty Trash withdraws the question and
// a second one closes the drawer. Runs through xcb under Xvfb and openbox as TrashDrawerEdgeOnX11
// (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Trash/TrashService.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Support/OwnTrashFolder.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Support/Panel/DrawerHoverButton.hpp"
#include "Views/Trash/TrashDrawerView.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"

#include "Support/UnchangedFor.hpp"
#include "Support/X11Hand.hpp"
#include "Support/X11TestServer.hpp"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QThread>

#include <X11/keysym.h>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::X11Hand;
using quaymark::testing::XTestKeyboard;

namespace trash_drawer_edge_x11_test {

class TrashDrawerEdgeOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TrashDrawerEdgeOnX11 under Xvfb)";
        hand = std::make_unique<X11Hand>(qgetenv("DISPLAY"));
        ASSERT_TRUE(hand->isConnected());
        user = &hand->server();
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // The screens and the pointer are the X server's, as the program takes them on a real display.
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (HoverDrawerOwner* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        user = nullptr;
        hand.reset();
        DemoDesktopStartup::TearDown();
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }

    // The program's clock and events run on while the server's pointer reaches the place.
    void step()
    {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
    }
    // At least `rounds` steps, and on a busy machine up to half a minute, until `done`.
    bool stepUntil(const std::function<bool()>& done, int rounds = 500)
    {
        const QDeadlineTimer deadline(30000);
        for (int i = 0; (i < rounds || !deadline.hasExpired()) && !done(); ++i) {
            step();
            QThread::msleep(2);
        }
        return done();
    }
    // The pointer moved through XTest in 8-pixel steps, 20 ms of the program's time for each once the
    // server has it there (the program's clock stands while the server catches up, so no close
    // delay runs out mid-gesture).
    void moveAlong(QPoint to)
    {
        hand->moveTo(to, [&] { step(); });
    }
    void click()
    {
        hand->click([&] { step(); });
    }
    HorizontalTileStrip* tileStrip()
    {
        auto* dock = dynamic_cast<DockPanel*>(panel().panel());
        PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
    }
    // The centre of the tile that opens the case's drawer, once the panel shows it.
    std::optional<QPoint> tileCentre(bool trash)
    {
        if (!trash) {
            const std::optional<QRectF> frame =
                MainPanelIconFrames::shortcuts().screenFrame(drawerShortcutID(DrawerShortcutKind::settings));
            return frame ? std::optional(frame->center().toPoint()) : std::nullopt;
        }
        HorizontalTileStrip* strip = tileStrip();
        if (!strip || !strip->isVisible() || !strip->tileKeys().contains(UnifiedDockOrder::trashKey()))
            return std::nullopt;
        const int index = int(strip->tileKeys().indexOf(UnifiedDockOrder::trashKey()));
        return strip->mapToGlobal(strip->tileFrame(index).center());
    }
    // Hides the panel, reveals it at the left edge and clicks the tile of the drawer. A quick hand
    // comes to rest beside the tile and clicks it in one go, before the program reads the hover.
    void openDrawerFromTheEdge(bool trash, HoverDrawerController& drawer, bool quick = false)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        moveAlong(screen.center());
        panel().hide(PanelDisplayReason::menu(), false, false);
        ASSERT_TRUE(stepUntil([&] { return !panel().isShown(); }));
        moveAlong({screen.left(), screen.center().y()});
        ASSERT_TRUE(stepUntil([&] { return panel().isShown() && panel().displayReasons().contains(PanelDisplayReason::edgeHover()); }))
            << "the edge revealed the panel";
        ASSERT_TRUE(stepUntil([&] { return tileCentre(trash).has_value(); })) << "the panel shows the tile";
        // Settled where the reveal put it.
        for (int i = 0; i < 20; ++i)
            step();
        const QPoint centre = *tileCentre(trash);
        if (quick) {
            moveAlong({screen.left() + 1, centre.y()});
            user->movePointer(centre.x(), centre.y());
            user->pressButton(1, true);
            user->pressButton(1, false);
            const QDeadlineTimer deadline(30000);
            while (!drawer.isVisible() && !deadline.hasExpired()) {
                QCoreApplication::processEvents();
                QThread::msleep(2);
            }
        } else {
            moveAlong(centre);
            click();
        }
        ASSERT_TRUE(stepUntil([&] { return drawer.isVisible(); })) << "the tile opened the drawer";
    }

    std::unique_ptr<X11Hand> hand;
    XTestKeyboard* user = nullptr;
    HoverDrawerInstances* drawers = nullptr;
};

TEST_F(TrashDrawerEdgeOnX11, ThePointerMovingIntoTheDrawerOfATileKeepsItAndThePanel)
{
    const struct {
        const char* name;
        bool trash;
        HoverDrawerController* drawer;
    } cases[] = {
        {"the Trash drawer", true, &drawers->trash().drawer()},
        {"the settings drawer", false, &drawers->settings().drawer()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(openDrawerFromTheEdge(c.trash, *c.drawer));
        auto* window = dynamic_cast<QWidget*>(c.drawer->panel());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(stepUntil([&] { return window->isVisible() && window->width() >= 300; }));
        const QRect frame = window->geometry();

        // Across the gap and into the drawer, then resting there well past its close delay.
        moveAlong({frame.left() + frame.width() / 2, frame.top() + frame.height() / 2});
        moveAlong({frame.left() + frame.width() / 2, frame.top() + frame.height() / 3});
        for (int i = 0; i < 75; ++i)
            step();
        EXPECT_TRUE(c.drawer->isVisible()) << "the drawer closed under the pointer";
        EXPECT_TRUE(panel().isShown()) << "the panel went while the pointer was in its drawer";

        // Out of both, to the right: the drawer closes and the panel goes.
        moveAlong({frame.right() + 300, frame.top() + frame.height() / 3});
        EXPECT_TRUE(stepUntil([&] { return !c.drawer->isVisible() && !panel().isShown(); }))
            << "drawer " << c.drawer->isVisible() << " panel " << panel().isShown();
    }
}

// The click reached the program before the tile's hover was read: the Trash drawer it opened
// stays under the pointer, and the Trash's window previews do not come over it.
TEST_F(TrashDrawerEdgeOnX11, ATileClickedBeforeItsHoverIsReadKeepsTheDrawerItOpened)
{
    TrashDrawerController& trash = drawers->trash();
    ASSERT_NO_FATAL_FAILURE(openDrawerFromTheEdge(true, trash.drawer(), true));
    // Well past the previews' rest delay, the pointer still on the tile.
    for (int i = 0; i < 100; ++i)
        step();
    EXPECT_TRUE(trash.isVisible()) << "the Trash drawer closed under the pointer";
    EXPECT_FALSE(drawers->windowPreview().drawer().isVisible()) << "the Trash's previews came over its drawer";
}

TEST_F(TrashDrawerEdgeOnX11, EscapeTypedAfterAClickOnEmptyTrashWithdrawsTheQuestionThenClosesTheDrawer)
{
    const QString trashFiles = TrashService::userTrashDirectory();
    ASSERT_TRUE(QDir::cleanPath(trashFiles).startsWith(QDir::cleanPath(QDir::tempPath())));
    ASSERT_TRUE(QDir().mkpath(trashFiles));
    const auto emptied = qScopeGuard([&] { quaymark::testing::removeOwnTrash(trashFiles); });
    {
        QFile file(trashFiles + QStringLiteral("/kept.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    TrashDrawerController& trash = drawers->trash();
    ASSERT_NO_FATAL_FAILURE(openDrawerFromTheEdge(true, trash.drawer()));
    auto* window = dynamic_cast<QWidget*>(trash.drawer().panel());
    ASSERT_NE(window, nullptr);
    TrashDrawerView* view = window->findChild<TrashDrawerView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(stepUntil([&] { return view->emptyButton()->isVisible() && view->emptyButton()->isEnabled(); }))
        << "the drawer lists the Trash";
    auto* model = dynamic_cast<TrashDrawerModel*>(trash.content());
    ASSERT_NE(model, nullptr);

    // The drawer settles where its opening puts it (later on a busy machine); its own area, as the
    // toolkit's frame can be left at one pixel while the window manager frames it.
    ASSERT_TRUE(stepUntil(quaymark::testing::unchangedFor(25, [&] { return window->geometry(); })))
        << "the drawer never came to rest";
    // Into the drawer and onto Empty Trash as a user aims: to where the button shows, and again
    // where it shows now if the pointer did not land on it.
    const QRect frame = window->geometry();
    moveAlong({frame.left() + frame.width() / 2, frame.top() + frame.height() / 2});
    QWidget* empty = view->emptyButton();
    const auto overEmpty = [&] {
        const QWidget* under = QApplication::widgetAt(QCursor::pos());
        return under && (under == empty || empty->isAncestorOf(under));
    };
    for (int attempt = 0; attempt < 5 && trash.isVisible() && !overEmpty(); ++attempt) {
        moveAlong(empty->mapToGlobal(empty->rect().center()));
        for (int i = 0; i < 100 && !overEmpty(); ++i) {
            step();
            QThread::msleep(5);
        }
    }
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    ASSERT_TRUE(overEmpty()) << "the pointer is not over Empty Trash: the pointer at " << QCursor::pos().x() << ","
                             << QCursor::pos().y() << ", the button at "
                             << empty->mapToGlobal(QPoint()).x() << "," << empty->mapToGlobal(QPoint()).y() << " ("
                             << empty->width() << "x" << empty->height() << "), the drawer "
                             << (trash.isVisible() ? "open" : "closed") << " at " << window->x() << "," << window->y()
                             << ", under the pointer " << (under ? under->metaObject()->className() : "nothing of the program")
                             << (under ? " in " + under->window()->objectName().toStdString() : std::string());
    click();
    ASSERT_TRUE(stepUntil([&] { return view->rightControl() == view->emptyConfirmation(); })) << "the click asked to empty";

    const auto typeEscape = [&] {
        user->press(XK_Escape);
        step();
        user->release(XK_Escape);
        step();
    };
    // The click gave the drawer the keyboard, at the server and in the program: what the user types
    // next goes to it.
    ASSERT_TRUE(stepUntil([&] {
        return QGuiApplication::focusWindow() == window->windowHandle() && user->inputFocus() == quint32(window->winId());
    })) << "the clicked drawer never took the keyboard";
    typeEscape();
    EXPECT_TRUE(stepUntil([&] { return !model->confirmation(); }, 200))
        << "Escape withdrew the question; the keyboard is with "
        << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString() + " / "
                                                 + QGuiApplication::focusWindow()->title().toStdString()
                                           : std::string("no window of the program"))
        << ", the focused widget " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    EXPECT_EQ(view->rightControl(), view->emptyButton());
    EXPECT_TRUE(trash.isVisible()) << "the first Escape only withdraws the question";
    EXPECT_TRUE(QFileInfo::exists(trashFiles + QStringLiteral("/kept.txt")));

    typeEscape();
    EXPECT_TRUE(stepUntil([&] { return !trash.isVisible(); }, 200)) << "the second Escape closed the drawer";
}

} // namespace trash_drawer_edge_x11_test
