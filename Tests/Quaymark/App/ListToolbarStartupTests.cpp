#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/List/PanelListScrollSpy.hpp"
#include "Views/DockTiles/WindowRowContextMenuHostView.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbar.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarControls.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Support/ServerPointerMoves.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>

// The list toolbar as the started program has it: on the demo desktop with Notion and Obsidian
// running, their note groups fill the tray; hovering the filter button opens it and a segment
// filters the time list or, in app mode, scrolls the list to its group. On a real X server: the
// pointer moved along a path and every click through XTest. Runs as ListToolbarStartupOnX11 under
// Xvfb (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct ListToolbarNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class ListToolbarOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ListToolbarStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges and from where the
        // last case's windows were.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // Without Full Disk Access the browsers stay locked: the list holds no tab rows.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<ListToolbarNoLoginItems>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        ASSERT_TRUE(desktop->launch(QStringLiteral("notion.id"), false).has_value());
        ASSERT_TRUE(desktop->launch(QStringLiteral("md.obsidian"), false).has_value());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->mainPanel(), nullptr);
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            advance(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->toolbarSection(), nullptr);
        toolbar = view->toolbarSection()->findChild<VerticalListToolbar*>();
        ASSERT_NE(toolbar, nullptr);
        navigator = &PanelListNavigator::shared();
        modeBefore = navigator->mode();
    }
    // A case that stopped with a button down lets it go: the next case's press would not reach the program.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseHeldButtons();
        if (navigator) {
            navigator->setTimeFilterGroupID(std::nullopt);
            navigator->switchMode(modeBefore, 0);
        }
        DemoDesktopStartup::TearDown();
    }

    void advance(std::chrono::milliseconds step)
    {
        scheduler.advance(step);
        QCoreApplication::processEvents();
    }

    QStringList noteGroupIDs() const
    {
        QStringList ids;
        for (const auto& group : view->listModel()->groups())
            if (group.hasContent)
                ids.append(group.id);
        return ids;
    }

    // The notes stores read on worker threads as the clock moves: the clock goes on, each read
    // brought home, until the note groups have stood still for three seconds of it.
    void settleNoteGroups()
    {
        QStringList last = noteGroupIDs();
        for (int round = 0, still = 0; round < 240 && still < 12; ++round) {
            advance(250ms);
            SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30));
            QCoreApplication::processEvents();
            const QStringList now = noteGroupIDs();
            still = now == last ? still + 1 : 0;
            last = now;
        }
    }

    // The pointer along a path onto that point of the widget where the server shows it, until the
    // widget has the server's crossing.
    void hover(QWidget* widget, QPoint at)
    {
        ASSERT_TRUE(quaymark::testing::hoverOn(user, widget, at)) << "the pointer rests on " << widget->metaObject()->className();
    }
    void openTray()
    {
        ASSERT_NO_FATAL_FAILURE(hover(toolbar, QPoint(2, 2)));
        advance(100ms);
        ASSERT_NE(toolbar->filterButton(), nullptr);
        ASSERT_NO_FATAL_FAILURE(hover(toolbar->filterButton(), QPoint(2, 2)));
        advance(500ms);
        ASSERT_NE(toolbar->tray(), nullptr);
    }
    // A click through the server where the pointer lands on the segment (on its item drag layer
    // when it carries one); whether the program had the release there.
    bool click(QWidget* segment) { return segment && user.clickOn(segment, segment->rect().center()); }
    // A click on the tray's segment of that group, found anew when the tray built its segments
    // again before the hand got there (the old ones hidden).
    bool clickSegment(const QString& id)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            VerticalListBarSegment* found = nullptr;
            if (!user.stepUntil([&] {
                    for (VerticalListBarSegment* segment : toolbar->traySegments())
                        if (segment->id() == id && segment->isVisible())
                            found = segment;
                    return found != nullptr;
                }))
                return false;
            if (click(found))
                return true;
        }
        return false;
    }

    PanelView* view = nullptr;
    VerticalListToolbar* toolbar = nullptr;
    PanelListNavigator* navigator = nullptr;
    QString modeBefore;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(ListToolbarOnX11, HoveringOpensTheTrayAndASegmentFiltersTheTimeList)
{
    if (navigator->mode() != PanelListNavigator::timeMode)
        navigator->switchMode(PanelListNavigator::timeMode, 0);
    advance(100ms);
    settleNoteGroups();
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(toolbar->pageDots()->isVisible());
    const QStringList ids = noteGroupIDs();
    ASSERT_GE(ids.size(), 2) << "Notion's and Obsidian's note groups";

    ASSERT_NO_FATAL_FAILURE(openTray());
    const auto segments = toolbar->traySegments();
    ASSERT_EQ(segments.size(), ids.size());
    EXPECT_NE(toolbar->allSegment(), nullptr);

    // The tray's measures: 26 x 30 cells for All and each group, the scroll row ending before
    // the separator (9) and the filter button's reserve (22), the filter button 26 x 30.
    for (auto* segment : segments)
        EXPECT_EQ(segment->size(), QSize(26, 30));
    EXPECT_EQ(toolbar->height(), 30);
    const QRect scroll = toolbar->trayScroll()->geometry();
    EXPECT_EQ(scroll.width(), int(ids.size() + 1) * 26);
    EXPECT_EQ(scroll.x() + scroll.width(), toolbar->width() - 22 - 9);
    EXPECT_EQ(toolbar->filterButton()->geometry(), QRect(toolbar->width() - 26, 0, 26, 30));

    // The toolbar and its tray at 1:1, written where QUAYMARK_SCREENSHOT_DIR names for a look.
    const QPixmap shot = view->grab(view->toolbarSection()->geometry());
    EXPECT_EQ(shot.height(), view->toolbarSection()->height());
    if (const QString dir = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/list-toolbar-tray.png"));

    ASSERT_TRUE(click(segments[1])) << "the click reached the segment";
    advance(100ms);
    EXPECT_EQ(navigator->timeFilterGroupID(), ids[1]);
    EXPECT_EQ(toolbar->tray(), nullptr);
    ASSERT_NE(toolbar->filterButton(), nullptr);
    EXPECT_TRUE(toolbar->filterButton()->isAccented());
}

TEST_F(ListToolbarOnX11, InAppModeASegmentScrollsTheListToItsGroup)
{
    navigator->switchMode(PanelListNavigator::appMode, 0);
    advance(500ms);
    // App mode has no filter button: the tray opens only through the toolbar's own call.
    EXPECT_EQ(toolbar->filterButton(), nullptr);
    // The hand on the toolbar first, as it is when the tray opens there.
    ASSERT_NO_FATAL_FAILURE(hover(toolbar, QPoint(2, 2)));
    advance(100ms);
    toolbar->toolbarState().openBarTray();
    advance(500ms);
    ASSERT_NE(toolbar->tray(), nullptr);
    const auto segments = toolbar->traySegments();
    ASSERT_GE(segments.size(), 2);
    EXPECT_EQ(toolbar->allSegment(), nullptr);
    const QString target = segments.last()->id();
    ASSERT_TRUE(clickSegment(target)) << "the click reached the segment";
    advance(500ms);
    EXPECT_EQ(toolbar->tray(), nullptr);
    // The spy scrolled to the group's header, or keeps the request until the header exists; it
    // keeps the header there while the notes still loading move it. Notes go on loading in the
    // background and move the header: wait, bounded, until the list stands at it.
    PanelListScrollSpy& spy = PanelListScrollSpy::shared();
    const auto standsAtHeader = [&] {
        const auto top = spy.headerTop(target);
        const int maximum = view->listSection()->verticalScrollBar()->maximum();
        return top && maximum > 0 && std::abs(spy.scrollOffset() - std::min<double>(*top, maximum)) <= 1;
    };
    const QDeadlineTimer deadline(60000);
    while (!standsAtHeader() && !deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        advance(0ms);
        QTest::qWait(10);
    }
    const auto top = spy.headerTop(target);
    if (top && view->listSection()->verticalScrollBar()->maximum() > 0)
        EXPECT_NEAR(spy.scrollOffset(), std::min<double>(*top, view->listSection()->verticalScrollBar()->maximum()), 1);
    else
        EXPECT_TRUE(spy.pendingGroupID() == target || spy.headerTop(target).has_value());
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt);
}

TEST_F(ListToolbarOnX11, ARightClickOnASegmentOpensItsGroupsApplicationMenu)
{
    navigator->switchMode(PanelListNavigator::appMode, 0);
    advance(500ms);
    // The hand on the toolbar first, as it is when the tray opens there.
    ASSERT_NO_FATAL_FAILURE(hover(toolbar, QPoint(2, 2)));
    advance(100ms);
    toolbar->toolbarState().openBarTray();
    advance(500ms);
    ASSERT_NE(toolbar->tray(), nullptr);
    const auto segments = toolbar->traySegments();
    ASSERT_GE(segments.size(), 2);
    for (auto* segment : segments)
        EXPECT_NE(WindowRowContextMenuHostView::of(*segment), nullptr) << "every segment has its menu's hit area";

    // The tray may build its segments anew as notes still load: the hand aims at the first
    // segment once the tray's segments rest, and again (twice at most) when they were built anew
    // on its way.
    QPointer<VerticalListBarSegment> segment;
    std::optional<QPoint> centre;
    bool underThePointer = false;
    for (int attempt = 0; attempt < 3 && !underThePointer; ++attempt) {
        auto rests = quaymark::testing::unchangedFor(10, [&] { return toolbar->traySegments(); });
        user.stepUntil([&] { return rests(); });
        segment = toolbar->traySegments().value(0);
        centre = segment ? user.onScreen(segment, segment->rect().center()) : std::nullopt;
        if (!centre || !user.moveOnto(*centre) || !segment)
            continue;
        QWidget* under = QApplication::widgetAt(*centre);
        underThePointer = under == segment || segment->isAncestorOf(under);
    }
    ASSERT_TRUE(centre) << "the panel rests on the screen";
    ASSERT_TRUE(underThePointer) << "the segment is under the pointer";
    ASSERT_NE(WindowRowContextMenuHostView::of(*segment), nullptr);
    user.keyboard().pressButton(3, true);
    // The tray may build its segments anew as notes still load: the menu is that of the segment
    // under the pointer then, whichever it is.
    QMenu* menu = nullptr;
    const auto segmentMenu = [&]() -> QMenu* {
        for (auto* shown : toolbar->traySegments())
            if (WindowRowContextMenuHostView* its = WindowRowContextMenuHostView::of(*shown); its && its->shownMenu())
                return its->shownMenu();
        return nullptr;
    };
    ASSERT_TRUE(user.stepUntil([&] { return (menu = segmentMenu()) != nullptr; }))
        << "the press passed the segment's drag layer to its menu; the popup shown: "
        << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none");
    EXPECT_FALSE(menu->actions().isEmpty());
    menu->close();
    quaymark::testing::ServerButtonReleases releases;
    user.keyboard().pressButton(3, false);
    ASSERT_TRUE(user.stepUntil([&] { return releases.count > 0; })) << "the program had the release";
    advance(100ms);
    EXPECT_EQ(navigator->timeFilterGroupID(), std::nullopt) << "a right click selects nothing";
}
