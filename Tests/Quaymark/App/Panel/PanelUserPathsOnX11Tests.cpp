// The started program on a real X server, driven as a user drives it: the pointer moved through
// XTest along a path, buttons pressed there, keys sent by XTest to whatever window has the focus.
// Runs through xcb under Xvfb and openbox as a normal user (PanelUserPathsOnX11; skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Trash/TrashDrawerContent.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Support/Panel/DrawerHoverButton.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarControls.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Trash/TrashDrawerView.hpp"

#include "Support/X11TestServer.hpp"

#include <QCursor>
#include <QMenu>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::XTestKeyboard;

namespace panel_user_paths_x11_test {

constexpr quint32 escapeKeysym = 0xff1b;

class DemoPanelOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as PanelUserPathsOnX11 under Xvfb)";
        user = std::make_unique<XTestKeyboard>(qgetenv("DISPLAY"));
        ASSERT_TRUE(user->isConnected());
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
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(stepUntil([&] { return panel().isShown() && panelView() && panelView()->isVisible(); }));
    }
    void TearDown() override
    {
        user.reset();
        DemoDesktopStartup::TearDown();
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    PanelView* panelView()
    {
        auto* dock = dynamic_cast<DockPanel*>(panel().panel());
        return dock ? dock->findChild<PanelView*>() : nullptr;
    }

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
    // The pointer moved through XTest in 8-pixel steps, the program's time going on between them.
    void moveAlong(QPoint to)
    {
        user->movePointerAlong({pointer, to}, 8, [&](QPoint at) { stepUntil([&] { return QCursor::pos() == at; }, 200); });
        pointer = to;
    }
    void click(quint8 button = 1)
    {
        user->pressButton(button, true);
        step();
        user->pressButton(button, false);
        step();
    }
    void typeKey(quint32 keysym)
    {
        user->press(keysym);
        step();
        user->release(keysym);
        step();
    }
    // Settled where it is: the same frame over a few rounds.
    QPoint settledCentre(const std::function<std::optional<QRect>()>& frame)
    {
        std::optional<QRect> last;
        int same = 0;
        stepUntil([&] {
            const std::optional<QRect> now = frame();
            same = now && now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        });
        return last ? last->center() : QPoint();
    }

    std::unique_ptr<XTestKeyboard> user;
    HoverDrawerInstances* drawers = nullptr;
    QPoint pointer;
};

// The Trash drawer's Escape key, typed on the keyboard while the drawer is in use.
class TrashDrawerKeysOnX11 : public DemoPanelOnX11 {};

TEST_F(TrashDrawerKeysOnX11, EscapeTakesBackTheEmptyQuestionThenClosesTheDrawer)
{
    PanelView* view = panelView();
    ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
    HorizontalTileStrip* strip = view->tilesView()->tileStrip();
    ASSERT_TRUE(stepUntil([&] { return strip->isVisible() && strip->tileKeys().contains(UnifiedDockOrder::trashKey()); }));
    const QPoint tile = settledCentre([&]() -> std::optional<QRect> {
        const int index = int(strip->tileKeys().indexOf(UnifiedDockOrder::trashKey()));
        if (index < 0)
            return std::nullopt;
        const QRect frame = strip->tileFrame(index);
        return QRect(strip->mapToGlobal(frame.topLeft()), frame.size());
    });
    moveAlong(tile);
    click();
    HoverDrawerController& drawer = drawers->trash().drawer();
    ASSERT_TRUE(stepUntil([&] { return drawer.isVisible(); })) << "the tile opened the Trash drawer";
    auto* window = dynamic_cast<QWidget*>(drawer.panel());
    ASSERT_NE(window, nullptr);
    TrashDrawerView* content = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        content = window->findChild<TrashDrawerView*>();
        return content && content->emptyButton() && content->emptyButton()->isVisible() && content->emptyButton()->isEnabled();
    })) << "the demo's Trash lists items";

    // Into the drawer and onto Empty Trash: the question takes the button's place.
    const QPoint empty = settledCentre([&]() -> std::optional<QRect> {
        QWidget* button = content->emptyButton();
        return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
    });
    moveAlong({empty.x(), empty.y() + 60});
    moveAlong(empty);
    click();
    TrashDrawerContent* model = drawers->trash().content();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(stepUntil([&] { return model->hasConfirmation(); })) << "the click asked \"Empty?\"";

    // Escape on the keyboard, to the window that has the focus: the question goes, the drawer stays.
    typeKey(escapeKeysym);
    EXPECT_TRUE(stepUntil([&] { return !model->hasConfirmation(); })) << "Escape took the question back";
    for (int i = 0; i < 10; ++i)
        step();
    EXPECT_TRUE(drawer.isVisible());
    EXPECT_FALSE(content->emptyConfirmation() && content->emptyConfirmation()->isVisible());

    // A second Escape closes the drawer.
    typeKey(escapeKeysym);
    EXPECT_TRUE(stepUntil([&] { return !drawer.isVisible(); })) << "the second Escape closed the drawer";
}

// The list toolbar's hover after a menu that opened on it.
class ListToolbarMenuOnX11 : public DemoPanelOnX11 {};

TEST_F(ListToolbarMenuOnX11, ChoosingSettingsFromTheToolbarsMenuTakesItsHoverButtonsAway)
{
    PanelView* view = panelView();
    ASSERT_TRUE(view && view->verticalListView());
    VerticalListToolbar* toolbar = view->verticalListView()->verticalToolbar();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(stepUntil([&] { return toolbar->isVisible() && toolbar->width() > 0; }));
    const QPoint bar = settledCentre([&]() -> std::optional<QRect> {
        return QRect(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size());
    });
    // From below the bar onto it, a little aside of the page dots.
    const QPoint onBar(bar.x() - toolbar->width() / 5, bar.y());
    moveAlong({onBar.x(), onBar.y() + 80});
    moveAlong(onBar);
    ASSERT_TRUE(stepUntil([&] { return toolbar->toolbarState().isBarHovering(); })) << "the pointer over the bar";
    ASSERT_TRUE(stepUntil([&] { return toolbar->closedButton() && toolbar->closedButton()->isVisible(); }))
        << "hovering shows the bar's recently-closed button";

    // The menu on the bar; Settings in it.
    click(3);
    QMenu* menu = nullptr;
    ASSERT_TRUE(stepUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    })) << "the right click opened the panel's menu";
    QAction* settings = nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("openSettings"))
            settings = action;
    ASSERT_NE(settings, nullptr);
    const QRect item = menu->actionGeometry(settings);
    const QPoint onItem = menu->mapToGlobal(item.center());
    ASSERT_FALSE(QRect(toolbar->mapToGlobal(QPoint(0, 0)), toolbar->size()).contains(onItem));
    moveAlong({onBar.x(), onItem.y()});
    moveAlong(onItem);
    click();
    EXPECT_TRUE(stepUntil([&] { return !QApplication::activePopupWidget(); })) << "the menu closed";

    // The pointer rests where the menu was, off the bar: the bar's hover ends and its buttons go.
    EXPECT_TRUE(stepUntil([&] { return !toolbar->toolbarState().isBarHovering(); }))
        << "the bar still counts the pointer as over it";
    EXPECT_TRUE(stepUntil([&] { return !(toolbar->closedButton() && toolbar->closedButton()->isVisible()); }))
        << "the recently-closed button stayed";
}

} // namespace panel_user_paths_x11_test
