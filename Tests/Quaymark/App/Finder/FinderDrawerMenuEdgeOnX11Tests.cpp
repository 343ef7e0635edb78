// The files drawer's context menu on a real X server, the pointer moved through XTest: the panel
// revealed at the left edge opens the files drawer from its tile, the drawer shows one folder at
// its narrow width, and a right click near the list's right side opens a menu that reaches past
// the drawer's edge. The pointer moving along "Open With" onto the part of the menu beyond the
// drawer keeps the menu, its submenu, the drawer and the panel; once the menu is gone and the
// pointer leaves, the drawer closes and the panel goes. Runs through xcb under Xvfb and openbox
// as FinderDrawerMenuEdgeOnX11 (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include "Support/X11TestServer.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <optional>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::XTestKeyboard;

namespace finder_drawer_menu_edge_x11_test {

constexpr quint32 keysymEscape = 0xff1b;

class FinderDrawerMenuEdgeOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as FinderDrawerMenuEdgeOnX11 under Xvfb)";
        user = std::make_unique<XTestKeyboard>(qgetenv("DISPLAY"));
        ASSERT_TRUE(user->isConnected());
        previousHome.emplace("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        QFile notes(home.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("notes");
        notes.close();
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
        pointer = QCursor::pos();
        // The start-up's reads done (the drawer's folders and the file access check), as a user
        // comes to the panel a moment after it started.
        scheduler.advance(std::chrono::seconds(4));
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (QMenu* menu = openMenu())
            menu->close();
        user.reset();
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        previousHome.reset();
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    FinderDrawerController& finder() { return drawers->finder(); }

    // The program's clock and events run on while the server's pointer reaches the place.
    void step()
    {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
    }
    bool stepUntil(const std::function<bool()>& done, int rounds = 500)
    {
        for (int i = 0; i < rounds && !done(); ++i) {
            step();
            QThread::msleep(2);
        }
        return done();
    }
    // The pointer moved through XTest in small steps, the program's time going on between them;
    // `each` runs after every step.
    void moveAlong(QPoint to, int stepSize = 8, const std::function<void()>& each = {})
    {
        user->movePointerAlong({pointer, to}, stepSize, [&](QPoint at) {
            stepUntil([&] { return QCursor::pos() == at; }, 200);
            if (each)
                each();
        });
        pointer = to;
    }
    void click(quint8 button)
    {
        user->pressButton(button, true);
        step();
        user->pressButton(button, false);
        step();
    }
    static QMenu* openMenu()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // The menu the submenus were opened from.
    static QMenu* rootMenu()
    {
        QMenu* menu = openMenu();
        while (menu && qobject_cast<QMenu*>(menu->parentWidget()))
            menu = qobject_cast<QMenu*>(menu->parentWidget());
        return menu;
    }
    QWidget* drawerWindow() { return dynamic_cast<QWidget*>(finder().drawer().panel()); }
    FinderDrawerViewWidget* drawerView()
    {
        return finder().contentHost() ? finder().contentHost()->findChild<FinderDrawerViewWidget*>() : nullptr;
    }

    std::unique_ptr<XTestKeyboard> user;
    HoverDrawerInstances* drawers = nullptr;
    QPoint pointer;
    QTemporaryDir home;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousHome;
};

TEST_F(FinderDrawerMenuEdgeOnX11, AMenuReachingPastTheNarrowDrawerKeepsItselfTheDrawerAndThePanel)
{
    // Revealed at the edge, as the user reveals it: the only reason the panel shows.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    moveAlong(screen.center());
    panel().hide(PanelDisplayReason::menu(), false, false);
    ASSERT_TRUE(stepUntil([&] { return !panel().isShown(); }));
    moveAlong({screen.left(), screen.center().y()});
    ASSERT_TRUE(stepUntil([&] { return panel().isShown() && panel().displayReasons().contains(PanelDisplayReason::edgeHover()); }))
        << "the edge revealed the panel";
    const auto tile = [] { return MainPanelIconFrames::shortcuts().screenFrame(drawerShortcutID(DrawerShortcutKind::finder)); };
    ASSERT_TRUE(stepUntil([&] { return tile().has_value(); })) << "the panel shows the files tile";
    for (int i = 0; i < 20; ++i)
        step();
    moveAlong(tile()->center().toPoint());
    click(1);
    ASSERT_TRUE(stepUntil([&] { return finder().isVisible() && drawerView() != nullptr; })) << "the tile opened the drawer";

    // The folders unfolded, then a click on the file: its folder alone at the narrow width.
    QWidget* window = drawerWindow();
    ASSERT_NE(window, nullptr);
    QPushButton* unfold = drawerView()->unfoldButton();
    ASSERT_TRUE(stepUntil([&] { return unfold->isVisible(); }));
    moveAlong(unfold->mapToGlobal(unfold->rect().center()));
    // The button's own click (the pointer on it): the menu, not the unfolding, is what this shows.
    QTest::mouseClick(unfold, Qt::LeftButton);
    const QString homeName = QFileInfo(home.path()).fileName();
    FinderDrawerTableView* list = nullptr;
    // The home folder's column, or the focused list (which has no title).
    QString title = homeName;
    const auto notesRow = [&]() -> std::optional<QPoint> {
        title = drawerView()->columnTitles().isEmpty() ? QString() : homeName;
        list = drawerView()->entryList(title);
        const int row = list && list->isVisible() ? int(drawerView()->entryNames(title).indexOf(QStringLiteral("notes.txt"))) : -1;
        if (row < 0)
            return std::nullopt;
        return list->viewport()->mapToGlobal(list->visualRowRect(row).center());
    };
    ASSERT_TRUE(stepUntil([&] { return notesRow().has_value(); }, 1500))
        << "the home folder's list shows the file; columns " << drawerView()->columnTitles().join(u',').toStdString() << "; places "
        << drawerView()->placeNames().join(u',').toStdString() << "; unfold shown " << unfold->isVisible() << " at "
        << unfold->mapToGlobal(unfold->rect().center()).x() << "," << unfold->mapToGlobal(unfold->rect().center()).y() << "; pointer "
        << QCursor::pos().x() << "," << QCursor::pos().y();
    for (int i = 0; i < 80; ++i)
        step();
    moveAlong(*notesRow());
    click(1);
    ASSERT_TRUE(stepUntil([&] {
        return finder().widthState.usesFocusedFolderWidth && finder().widthState.width() <= 320 && notesRow().has_value();
    }, 1500)) << "the file's folder at the narrow width; the drawer is " << finder().widthState.width() << " wide";
    for (int i = 0; i < 80; ++i)
        step();
    ASSERT_TRUE(notesRow().has_value());
    const int row = int(drawerView()->entryNames(title).indexOf(QStringLiteral("notes.txt")));
    const QRect rowRect = list->visualRowRect(row);
    const QRect frame = window->frameGeometry();

    // A right click near the list's right side: the menu reaches past the drawer's edge.
    const QPoint rowCentre = list->viewport()->mapToGlobal(rowRect.center());
    const int rowRight = list->viewport()->mapToGlobal(QPoint(rowRect.right() - 10, 0)).x();
    moveAlong({std::min(rowRight, frame.right() - 40), rowCentre.y()});
    click(3);
    ASSERT_TRUE(stepUntil([] { return openMenu() != nullptr; })) << "the right click opened the menu";
    QMenu* menu = openMenu();
    QAction* openWith = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Open With"))
            openWith = action;
    ASSERT_NE(openWith, nullptr);
    const QRect item = menu->actionGeometry(openWith).translated(menu->geometry().topLeft());
    ASSERT_GT(item.right(), frame.right() + 20) << "the menu reaches past the drawer's edge";

    // Along "Open With", from inside the drawer to the menu's part beyond its edge.
    moveAlong({std::max(item.left() + 4, frame.right() - 30), item.center().y()}, 4);
    bool held = true;
    moveAlong({item.right() - 6, item.center().y()}, 3, [&] {
        held = held && rootMenu() == menu && finder().isVisible() && panel().isShown();
    });
    // Resting there, well past the drawer's close delay, while the submenu opens.
    const bool submenuOpened = stepUntil([&] {
        held = held && rootMenu() == menu && finder().isVisible() && panel().isShown();
        return !held || (openMenu() && openMenu() != menu);
    });
    for (int i = 0; i < 200 && held; ++i) {
        step();
        QThread::msleep(2);
        held = rootMenu() == menu && finder().isVisible() && panel().isShown();
    }
    EXPECT_TRUE(held) << "menu " << (rootMenu() == menu) << " drawer " << finder().isVisible() << " panel " << panel().isShown();
    EXPECT_TRUE(submenuOpened && openMenu() && openMenu() != menu) << "Open With's submenu is open";

    // The menus gone (Escape twice) and the pointer away to the right: the drawer and the panel go.
    for (int i = 0; i < 2 && openMenu(); ++i) {
        user->press(keysymEscape);
        user->release(keysymEscape);
        stepUntil([&, before = openMenu()] { return openMenu() != before; }, 200);
    }
    ASSERT_TRUE(stepUntil([] { return openMenu() == nullptr; })) << "Escape closed the menus";
    moveAlong({frame.right() + 400, item.center().y()});
    EXPECT_TRUE(stepUntil([&] { return !finder().isVisible() && !panel().isShown(); }))
        << "drawer " << finder().isVisible() << " panel " << panel().isShown();
}

} // namespace finder_drawer_menu_edge_x11_test
