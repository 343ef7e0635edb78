// A tile of the started program's settings drawer dragged with the real pointer: on an X server
// under openbox, the pointer moved through XTest along a path clicks the panel's settings shortcut,
// goes into the drawer, presses the first tile of a category, pulls it onto the last tile of that
// category and lets go there. The tile's item drag layer hands the drag to the drawer's reorder
// zone on the icon drag controller: the tile's image floats under the pointer, the drawer shows the
// tile in its new place, and the drop stores the category's new order. A drag let go away from the
// drawer flies back and stores nothing.
// Runs through xcb under Xvfb and openbox as SettingsDrawerTileDragOnX11 (skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUseStore.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/SettingsDrawer/SettingsDrawerDragReorder.hpp"
#include "Views/SettingsDrawer/SettingsDrawerGroupView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"
#include "Views/SettingsDrawer/SettingsDrawerView.hpp"
#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

#include "Support/X11TestServer.hpp"

#include <QCursor>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::XTestKeyboard;

namespace settings_drawer_tile_drag_x11_test {

class SettingsDrawerTileDragOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as SettingsDrawerTileDragOnX11 under Xvfb)";
        user = std::make_unique<XTestKeyboard>(qgetenv("DISPLAY"));
        ASSERT_TRUE(user->isConnected());
        // No recently used group: every group shown is a category.
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // The screens and the pointer are the X server's, as the program takes them on a real display.
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (HoverDrawerOwner* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(stepUntil([&] { return panel().isShown(); }));
        pointer = QCursor::pos();
    }
    void TearDown() override
    {
        if (user)
            user->pressButton(1, false);
        user.reset();
        // The order this test stored goes with it.
        if (view) {
            view->settings().itemOrderByCategoryData.setValue(QString());
            view->settings().itemCategoryOverridesData.setValue(QString());
        }
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().setData(std::nullopt, SettingsDrawerRecentUseStore::key);
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }

    // The program's clock and events run on while the server's pointer reaches the place; the
    // widgets the drawer retired go as they do in the main loop.
    void step()
    {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    // Small moves about the pointer's place for a while: the drawer's swap guard lets the last
    // swap through, whatever the machine's pace.
    void restAround(QPoint at)
    {
        const QDeadlineTimer rest(800ms);
        for (int i = 0; !rest.hasExpired() || i < 8; ++i) {
            moveAlong(at + QPoint(i % 2 == 0 ? 4 : -4, 0));
            QThread::msleep(40);
        }
        moveAlong(at);
    }
    // A click on the panel's settings shortcut with the real pointer; the view once it shows.
    SettingsDrawerView* openDrawerWithThePointer()
    {
        if (!stepUntil([] { return MainPanelIconFrames::shortcuts().screenFrame(drawerShortcutID(DrawerShortcutKind::settings)).has_value(); }))
            return nullptr;
        for (int i = 0; i < 20; ++i)
            step();
        moveAlong(MainPanelIconFrames::shortcuts().screenFrame(drawerShortcutID(DrawerShortcutKind::settings))->center().toPoint());
        user->pressButton(1, true);
        step();
        user->pressButton(1, false);
        SettingsDrawerController& settings = drawers->settings();
        if (!stepUntil([&] { return settings.isVisible() && settings.contentHost(); }))
            return nullptr;
        auto* view = settings.contentHost()->findChild<SettingsDrawerView*>();
        if (!view || !stepUntil([&] { return !view->groups().isEmpty() && view->isVisible(); }))
            return nullptr;
        // Into the drawer, where it stays open.
        auto* window = dynamic_cast<QWidget*>(settings.drawer().panel());
        if (!window)
            return nullptr;
        moveAlong(window->frameGeometry().center());
        for (int i = 0; i < 30; ++i)
            step();
        return view;
    }
    // The first category group with at least three tiles wholly in view.
    static SettingsDrawerGroupView* groupToDrag(SettingsDrawerView& view)
    {
        for (SettingsDrawerGroupView* group : view.groupViews())
            if (!group->group().isAutomatic && shownTiles(*group).size() >= 3)
                return group;
        return nullptr;
    }
    static QList<SettingsDrawerTile*> shownTiles(SettingsDrawerGroupView& group)
    {
        QList<SettingsDrawerTile*> shown;
        for (SettingsDrawerTile* tile : group.tiles())
            if (tile->isVisible() && tile->visibleRegion().boundingRect() == tile->rect())
                shown.append(tile);
        return shown;
    }
    static QPoint centreOf(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }
    // The ids of a group's tiles as the drawer shows them now.
    static QStringList shownIDs(SettingsDrawerView& view, const QString& groupID)
    {
        for (const SettingsDrawerGroup& group : view.groups())
            if (group.id == groupID) {
                QStringList ids;
                for (const SettingsDrawerItem& item : group.items)
                    ids.append(item.id);
                return ids;
            }
        return {};
    }
    // The tile order of a category as the drawer's configuration document holds it.
    static QStringList storedOrder(const SettingsDrawerView& view, const QString& groupID)
    {
        return SettingsDrawerOrdering::decodeItemOrderByCategory(view.settings().itemOrderByCategoryData.value()).value(groupID);
    }
    // Presses the tile's centre and pulls it 6 points: the drag starts on the icon drag controller.
    void pressAndPull(SettingsDrawerTile* tile)
    {
        ASSERT_NE(tile->findChild<NativeItemDragHostView*>(), nullptr) << "the tile carries the item drag layer";
        moveAlong(centreOf(tile));
        user->pressButton(1, true);
        step();
        moveAlong(pointer + QPoint(0, 6));
        ASSERT_TRUE(stepUntil([] { return IconDragController::isDragging(); })) << "the drag is the icon drag controller's";
        ASSERT_TRUE(IconDragController::shared().session.has_value());
        EXPECT_EQ(IconDragController::shared().session->item.kind, IconDragItem::Kind::reorder);
    }

    std::unique_ptr<XTestKeyboard> user;
    HoverDrawerInstances* drawers = nullptr;
    QPointer<SettingsDrawerView> view;
    QPoint pointer;
};

TEST_F(SettingsDrawerTileDragOnX11, ATileDraggedOntoTheLastOfItsCategoryIsStoredThereAndOneLetGoAwayFliesBack)
{
    view = openDrawerWithThePointer();
    ASSERT_NE(view, nullptr) << "the settings shortcut opened the drawer";
    // Laid out by the drawer's own loop, later on a busy machine.
    ASSERT_TRUE(stepUntil([&] { return groupToDrag(*view) != nullptr; })) << "a category with three tiles in view";
    SettingsDrawerGroupView* group = groupToDrag(*view);
    const QString groupID = group->group().id;
    const QStringList before = shownIDs(*view, groupID);
    const QList<SettingsDrawerTile*> tiles = shownTiles(*group);
    const QString dragged = tiles.first()->item().id;
    const QString last = tiles.last()->item().id;
    ASSERT_EQ(before.first(), dragged);
    QStringList expected = before;
    expected.move(0, int(before.indexOf(last)));
    ASSERT_TRUE(storedOrder(*view, groupID).isEmpty()) << "nothing stored yet";

    ASSERT_NO_FATAL_FAILURE(pressAndPull(tiles.first()));
    IconDragController& icons = IconDragController::shared();
    ASSERT_NE(icons.window(), nullptr);
    EXPECT_TRUE(icons.window()->isVisible()) << "the tile's image floats under the pointer";
    SettingsDrawerTile* shownDragged = nullptr;
    for (SettingsDrawerTile* tile : view->groupView(groupID)->tiles())
        if (tile->item().id == dragged)
            shownDragged = tile;
    ASSERT_NE(shownDragged, nullptr);
    EXPECT_TRUE(shownDragged->state().isDragged) << "its slot shows the placeholder";

    // Onto the last tile of the category, resting there: the drawer shows the tile there.
    const QPoint target = centreOf(tiles.last());
    moveAlong(target);
    restAround(target);
    EXPECT_TRUE(stepUntil([&] { return icons.window() && icons.window()->imageFrame().contains(QPointF(pointer)); }))
        << "the image follows the pointer";
    EXPECT_TRUE(stepUntil([&] { return shownIDs(*view, groupID) == expected; }))
        << "the drawer shows the tile in its new place: " << shownIDs(*view, groupID).join(',').toStdString();
    EXPECT_TRUE(storedOrder(*view, groupID).isEmpty()) << "nothing stored before the drop";

    // Let go there, over tiles the drawer made anew while the drag ran.
    user->pressButton(1, false);
    ASSERT_TRUE(stepUntil([] { return !IconDragController::isDragging(); })) << "the release reached the drag and it landed";
    EXPECT_TRUE(stepUntil([&] { return storedOrder(*view, groupID) == expected; }))
        << "stored: " << storedOrder(*view, groupID).join(',').toStdString();
    EXPECT_TRUE(view->savedLayout().itemCategoryOverrides.isEmpty()) << "the tile stayed in its category";
    EXPECT_FALSE(view->dragReorder()->reorder().itemReorder()) << "the drag is over";
    EXPECT_EQ(shownIDs(*view, groupID), expected);
    EXPECT_TRUE(drawers->settings().isVisible());

    // The new first tile let go away from the drawer and the panel: it flies back, nothing changes.
    for (int i = 0; i < 30; ++i)
        step();
    group = view->groupView(groupID);
    ASSERT_NE(group, nullptr);
    const QList<SettingsDrawerTile*> now = shownTiles(*group);
    ASSERT_FALSE(now.isEmpty());
    ASSERT_NO_FATAL_FAILURE(pressAndPull(now.first()));
    auto* drawerWindow = dynamic_cast<QWidget*>(drawers->settings().drawer().panel());
    auto* panelWindow = dynamic_cast<QWidget*>(panel().panel());
    ASSERT_NE(drawerWindow, nullptr);
    ASSERT_NE(panelWindow, nullptr);
    const QRect covered = drawerWindow->frameGeometry().united(panelWindow->frameGeometry());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int awayX = covered.right() + 150 < screen.right() ? covered.right() + 150 : covered.left() - 150;
    moveAlong(QPoint(awayX, pointer.y()));
    user->pressButton(1, false);
    ASSERT_TRUE(stepUntil([] { return !IconDragController::isDragging(); })) << "the image flew back";
    for (int i = 0; i < 30; ++i)
        step();
    ASSERT_TRUE(view);
    EXPECT_EQ(storedOrder(*view, groupID), expected) << "nothing more stored";
}

} // namespace settings_drawer_tile_drag_x11_test
