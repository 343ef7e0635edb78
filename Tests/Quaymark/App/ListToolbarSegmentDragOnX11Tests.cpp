// A group segment of the list toolbar's tray dragged with the real pointer: on an X server under
// openbox, with Notion and Obsidian running on the demo desktop, the pointer moved through XTest
// along a path opens the tray over the filter button, presses the first note group's segment,
// pulls it past the last one and lets go over the toolbar. The segment's item drag layer hands
// the drag to the tray's reorder zone on the icon drag controller: the segment's icon floats
// under the pointer, the tray moves the segment, and the drop saves the new group order. A drag
// let go away from the panel flies back and saves nothing. And the panel's menu opened on the
// toolbar: Settings chosen in it (clicked, typed, or the right button let go on it) opens the
// settings window, and the toolbar, which the pointer left for the menu, hides its hover buttons
// once the pointer is elsewhere.
// Runs through xcb under Xvfb and openbox as ListToolbarSegmentDragOnX11, the menu cases also on
// the test run's own desktop under fluxbox and xfwm4 (ListToolbarMenuUnder_*); skipped elsewhere.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Widgets/OpenMenus.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarControls.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"
#include "Support/X11TestServer.hpp"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;
using quaymark::testing::XTestKeyboard;

namespace list_toolbar_segment_drag_x11_test {

class ListToolbarSegmentDragOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ListToolbarSegmentDragOnX11 under Xvfb)";
        user = std::make_unique<XTestKeyboard>(qgetenv("DISPLAY"));
        ASSERT_TRUE(user->isConnected());
        // Only the demo's desktop entries are read, not the machine's.
        dataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // Without Full Disk Access the browsers stay locked: the groups are the note applications'.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        platform.displays = std::make_shared<platform::QtDisplays>();
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        ASSERT_TRUE(desktop->launch(QStringLiteral("notion.id"), false).has_value());
        ASSERT_TRUE(desktop->launch(QStringLiteral("md.obsidian"), false).has_value());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(stepUntil([&] { return panel.isShown(); }));
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(stepUntil([&] { return toolbarNow() != nullptr; }));
        toolbar = toolbarNow();
        navigator = &PanelListNavigator::shared();
        modeBefore = navigator->mode();
        if (navigator->mode() != PanelListNavigator::timeMode)
            navigator->switchMode(PanelListNavigator::timeMode, 0);
        pointer = QCursor::pos();
    }
    void TearDown() override
    {
        if (user)
            user->pressButton(1, false);
        user.reset();
        if (SettingsWindowService* settings = SettingsWindowService::shared(); settings && settings->window())
            settings->window()->close();
        if (navigator) {
            navigator->setTimeFilterGroupID(std::nullopt);
            navigator->switchMode(modeBefore, 0);
        }
        DemoDesktopStartup::TearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dataDirs.reset();
    }

    void step()
    {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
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
    QStringList noteGroupIDs() const
    {
        QStringList ids;
        for (const auto& group : view->listModel()->groups())
            if (group.hasContent)
                ids.append(group.id);
        return ids;
    }
    // The notes stores read on worker threads as the clock moves: until the note groups have stood
    // still for three seconds of it.
    void settleNoteGroups()
    {
        QStringList last = noteGroupIDs();
        for (int round = 0, still = 0; round < 240 && still < 12; ++round) {
            scheduler.advance(250ms);
            SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
            QCoreApplication::processEvents();
            const QStringList now = noteGroupIDs();
            still = now == last ? still + 1 : 0;
            last = now;
        }
    }
    VerticalListToolbar* toolbarNow() const
    {
        return view->toolbarSection() ? view->toolbarSection()->findChild<VerticalListToolbar*>() : nullptr;
    }
    QPoint centreOf(const QWidget* widget) const { return widget->mapToGlobal(widget->rect().center()); }
    // Over the toolbar, then onto its filter button, which opens the tray of segments.
    void openTrayWithThePointer()
    {
        moveAlong(toolbar->mapToGlobal(QPoint(toolbar->width() / 2, VerticalListToolbar::barHeight / 2)));
        ASSERT_TRUE(stepUntil([&] { return toolbar->filterButton() && toolbar->filterButton()->isVisible(); }))
            << "hovering the toolbar shows its filter button";
        moveAlong(centreOf(toolbar->filterButton()));
        ASSERT_TRUE(stepUntil([&] { return toolbar->tray() && toolbar->traySegments().size() >= 2; }))
            << "the filter button opens the tray";
        for (int i = 0; i < 30; ++i)
            step();
    }

    std::unique_ptr<XTestKeyboard> user;
    std::optional<quaymark::testing::ScopedEnvironmentVariable> dataDirs;
    PanelView* view = nullptr;
    VerticalListToolbar* toolbar = nullptr;
    PanelListNavigator* navigator = nullptr;
    QString modeBefore;
    QPoint pointer;
};

TEST_F(ListToolbarSegmentDragOnX11, ASegmentDraggedPastTheLastFloatsAsAnIconAndItsGroupComesLastOrFliesBack)
{
    settleNoteGroups();
    const QStringList before = noteGroupIDs();
    ASSERT_GE(before.size(), 2) << "Notion's and Obsidian's note groups";

    // Let go away from the panel: the icon flies back and the order stays.
    ASSERT_NO_FATAL_FAILURE(openTrayWithThePointer());
    {
        VerticalListBarSegment* first = toolbar->traySegments().first();
        ASSERT_EQ(first->id(), before.first());
        ASSERT_NE(first->findChild<NativeItemDragHostView*>(), nullptr) << "the segment carries the item drag layer";
        moveAlong(centreOf(first));
        user->pressButton(1, true);
        step();
        moveAlong(pointer + QPoint(6, 0));
        ASSERT_TRUE(stepUntil([] { return IconDragController::isDragging(); })) << "the drag is the icon drag controller's";
        ASSERT_TRUE(IconDragController::shared().session.has_value());
        EXPECT_EQ(IconDragController::shared().session->item,
                  (IconDragItem{IconDragItem::Kind::reorder, before.first()}));
        auto* panelWindow = dynamic_cast<QWidget*>(delegate->mainPanel()->panel().panel());
        ASSERT_NE(panelWindow, nullptr);
        const QRect away(panelWindow->frameGeometry());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int awayX = away.right() + 200 < screen.right() ? away.right() + 200 : away.left() - 200;
        moveAlong(QPoint(awayX, pointer.y()));
        user->pressButton(1, false);
        ASSERT_TRUE(stepUntil([] { return !IconDragController::isDragging(); })) << "the icon flew back";
        EXPECT_FALSE(toolbar->toolbarState().draggedBarGroupID());
        for (int i = 0; i < 30; ++i)
            step();
        EXPECT_EQ(noteGroupIDs(), before) << "nothing saved";
    }

    // Pulled past the last segment and let go over the toolbar: the group comes last.
    if (!toolbar->tray()) {
        ASSERT_NO_FATAL_FAILURE(openTrayWithThePointer());
    }
    const auto segments = toolbar->traySegments();
    VerticalListBarSegment* first = segments.first();
    VerticalListBarSegment* last = segments.last();
    ASSERT_EQ(first->id(), before.first());
    moveAlong(centreOf(first));
    user->pressButton(1, true);
    step();
    moveAlong(pointer + QPoint(6, 0));
    ASSERT_TRUE(stepUntil([] { return IconDragController::isDragging(); }));
    IconDragController& icons = IconDragController::shared();
    ASSERT_NE(icons.window(), nullptr);
    EXPECT_TRUE(icons.window()->isVisible()) << "the segment's icon floats under the pointer";
    EXPECT_TRUE(first->look()->isHidden()) << "the floating icon stands in for the segment";
    const QPoint drop(last->mapToGlobal(QPoint(last->width() - 3, last->height() / 2)));
    moveAlong(drop);
    EXPECT_TRUE(stepUntil([&] { return icons.window() && icons.window()->imageFrame().contains(QPointF(drop)); }))
        << "and follows it";
    EXPECT_TRUE(stepUntil([&] {
        const auto draft = toolbar->toolbarState().barOrderDraft();
        return draft && !draft->isEmpty() && draft->last() == before.first();
    })) << "the tray moves the segment behind the last while it is dragged";
    EXPECT_EQ(noteGroupIDs(), before) << "nothing saved before the drop";

    user->pressButton(1, false);
    ASSERT_TRUE(stepUntil([] { return !IconDragController::isDragging(); })) << "the icon landed";
    EXPECT_FALSE(toolbar->toolbarState().draggedBarGroupID());
    EXPECT_TRUE(stepUntil([&] {
        const QStringList now = noteGroupIDs();
        return now.size() == before.size() && now.last() == before.first();
    })) << "the drop saved the order with the dragged group last";
}

class ListToolbarMenuOnX11 : public ListToolbarSegmentDragOnX11 {
protected:
    // Whether a point of the toolbar lies on one of its controls: the page dots or a button.
    bool isOnControl(int x, int y) const
    {
        for (QWidget* widget = toolbar->childAt(x, y); widget && widget != toolbar; widget = widget->parentWidget())
            if (widget == toolbar->pageDots() || qobject_cast<VerticalListToolbarButton*>(widget))
                return true;
        return false;
    }
    // A point of the toolbar a few pixels clear of its controls, on the side of its filter button.
    std::optional<QPoint> emptyToolbarPoint() const
    {
        const int y = VerticalListToolbar::barHeight / 2;
        for (int x = toolbar->width() / 2; x + 8 < toolbar->width(); ++x)
            if (!isOnControl(x, y) && !isOnControl(x + 4, y) && !isOnControl(x + 8, y))
                return toolbar->mapToGlobal(QPoint(x + 4, y));
        return std::nullopt;
    }
    void clickAt(QPoint at, quint8 button)
    {
        moveAlong(at);
        user->pressButton(button, true);
        step();
        user->pressButton(button, false);
        step();
    }
};

// How Settings is chosen in the menu, and where the pointer goes meanwhile: it leaves the toolbar
// while the menu is open in each case, so the toolbar may never hear the leave the menu's grab
// took from it.
struct ToolbarMenuCase {
    enum class Choice {
        clicked,  // the pointer into the menu, a click on Settings
        typed,    // the pointer off the menu beside it, Down until Settings is active, Return
        typedStill, // the same keys with the pointer resting where the menu opened
        dragged,  // the right button held from the toolbar into the menu and let go on Settings
    };
    const char* name;
    Choice choice;
    bool overTheSettings; // the pointer rests on the settings window at the end; else beside it and the panel
};

class ListToolbarMenuChoiceOnX11 : public ListToolbarMenuOnX11, public ::testing::WithParamInterface<ToolbarMenuCase> {
protected:
    void TearDown() override
    {
        // A menu a failed case left open would hold the pointer for the next.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        ListToolbarMenuOnX11::TearDown();
    }
    void typeKey(quint32 keysym)
    {
        user->press(keysym);
        step();
        user->release(keysym);
        step();
    }
};

TEST_P(ListToolbarMenuChoiceOnX11, SettingsChosenFromThePanelMenuOnTheToolbarLeavesTheToolbarUnhovered)
{
    constexpr quint32 keysymDown = 0xff54;
    constexpr quint32 keysymReturn = 0xff0d;
    const ToolbarMenuCase c = GetParam();
    // The list lays itself out as the notes groups come: onto the toolbar once it rests.
    settleNoteGroups();
    QPoint origin;
    int same = 0;
    stepUntil([&] {
        const QPoint now = toolbar->mapToGlobal(QPoint(0, 0));
        same = now == origin ? same + 1 : 0;
        origin = now;
        return same >= 25;
    });
    ASSERT_GE(same, 25) << "the toolbar did not come to rest";
    moveAlong(toolbar->mapToGlobal(QPoint(toolbar->width() / 2, VerticalListToolbar::barHeight / 2)));
    ASSERT_TRUE(stepUntil([&] { return toolbar->closedButton() && toolbar->closedButton()->isVisible(); }))
        << "hovering the toolbar in time mode shows its closed button; the pointer at " << QCursor::pos().x() << ","
        << QCursor::pos().y() << ", the toolbar at " << toolbar->mapToGlobal(QPoint(0, 0)).x() << ","
        << toolbar->mapToGlobal(QPoint(0, 0)).y();
    const std::optional<QPoint> empty = emptyToolbarPoint();
    ASSERT_TRUE(empty.has_value());
    using Choice = ToolbarMenuCase::Choice;
    moveAlong(*empty);
    user->pressButton(3, true);
    step();
    if (c.choice != Choice::dragged) {
        user->pressButton(3, false);
        step();
    }
    ASSERT_TRUE(stepUntil([] { return OpenMenus::isAnyOpen(); })) << "a context click on the toolbar opens the panel's menu";
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* settings = menu->findChild<QAction*>(QStringLiteral("openSettings"));
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isEnabled());
    auto* panelWindow = dynamic_cast<QWidget*>(delegate->mainPanel()->panel().panel());
    ASSERT_NE(panelWindow, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint item = menu->mapToGlobal(menu->actionGeometry(settings).center());
    if (c.choice == Choice::typed || c.choice == Choice::typedStill) {
        // Out of the menu's side, below it and beside the panel, then the keys.
        const QRect frame = menu->frameGeometry();
        const QPoint below(std::max(frame.center().x(), panelWindow->frameGeometry().right() + 40),
                           std::min(frame.bottom() + 60, screen.bottom() - 20));
        if (c.choice == Choice::typed) {
            moveAlong(QPoint(item.x(), pointer.y()));
            moveAlong(QPoint(frame.right() + 30, item.y()));
            moveAlong(QPoint(frame.right() + 30, below.y()));
            moveAlong(below);
            ASSERT_TRUE(OpenMenus::isAnyOpen()) << "the pointer beside the menu keeps it";
        }
        // Each key once the menu took the one before.
        for (int i = 0; i < 20 && menu->activeAction() != settings; ++i) {
            QAction* before = menu->activeAction();
            typeKey(keysymDown);
            stepUntil([&] { return menu->activeAction() != before; }, 200);
        }
        ASSERT_EQ(menu->activeAction(), settings) << "Down reaches Settings";
        typeKey(keysymReturn);
    } else if (c.choice == Choice::dragged) {
        moveAlong(QPoint(item.x(), pointer.y()));
        moveAlong(item);
        user->pressButton(3, false);
        step();
    } else {
        // Into the menu to its Settings item, clicked.
        moveAlong(QPoint(item.x(), pointer.y()));
        clickAt(item, 1);
    }

    SettingsWindowService* service = SettingsWindowService::shared();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(stepUntil([&] { return service->window() && service->window()->isVisible(); }))
        << "Settings opens the settings window";
    EXPECT_FALSE(OpenMenus::isAnyOpen());
    if (c.overTheSettings) {
        // Onto the settings window, once it rests, from outside the panel.
        QRect frame;
        int same = 0;
        ASSERT_TRUE(stepUntil([&] {
            const QRect now = service->window()->frameGeometry();
            same = now == frame ? same + 1 : 0;
            frame = now;
            return same >= 10;
        })) << "the settings window came to rest";
        ASSERT_FALSE(frame.contains(*empty)) << "the settings window lies off the toolbar";
        moveAlong(frame.center());
    } else {
        // Off the panel to its side when still on it, then straight down, over none of the
        // program's windows.
        if (panelWindow->frameGeometry().contains(pointer))
            moveAlong(QPoint(panelWindow->frameGeometry().right() + 60, pointer.y()));
        const QPoint from = pointer;
        const QRect column(from.x(), from.y(), 1, screen.bottom() - 20 - from.y());
        ASSERT_FALSE(column.intersects(panelWindow->frameGeometry())) << "the path lies beside the panel";
        ASSERT_FALSE(column.intersects(service->window()->frameGeometry())) << "and beside the settings window";
        moveAlong(column.bottomLeft());
    }

    EXPECT_TRUE(stepUntil([&] { return !toolbar->toolbarState().isBarHovering(); }))
        << "the toolbar knows the pointer left it";
    EXPECT_TRUE(stepUntil([&] { return !toolbar->closedButton() && !toolbar->filterButton(); }))
        << "its closed and filter buttons go with the hover";
}

INSTANTIATE_TEST_SUITE_P(Choices, ListToolbarMenuChoiceOnX11,
                         ::testing::Values(ToolbarMenuCase{"ClickedThenBesideThePanel", ToolbarMenuCase::Choice::clicked, false},
                                           ToolbarMenuCase{"ClickedThenOverTheSettings", ToolbarMenuCase::Choice::clicked, true},
                                           ToolbarMenuCase{"TypedThenBesideThePanel", ToolbarMenuCase::Choice::typed, false},
                                           ToolbarMenuCase{"TypedThenOverTheSettings", ToolbarMenuCase::Choice::typed, true},
                                           ToolbarMenuCase{"TypedStillThenBesideThePanel", ToolbarMenuCase::Choice::typedStill, false},
                                           ToolbarMenuCase{"TypedStillThenOverTheSettings", ToolbarMenuCase::Choice::typedStill, true},
                                           ToolbarMenuCase{"DraggedThenBesideThePanel", ToolbarMenuCase::Choice::dragged, false},
                                           ToolbarMenuCase{"DraggedThenOverTheSettings", ToolbarMenuCase::Choice::dragged, true}),
                         [](const ::testing::TestParamInfo<ToolbarMenuCase>& info) { return std::string(info.param.name); });

} // namespace list_toolbar_segment_drag_x11_test
