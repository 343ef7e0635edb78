#include "Support/DockTiles/DockHoverTracker.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/DockTiles/DockHoverTargetView.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;

namespace {

struct HoverCall {
    QString tile;
    bool hovering;
    QRectF frame;
    bool operator==(const HoverCall&) const = default;
};

// A dock row with two tiles, A at (10, 10) and B at (60, 10), 40 points square, fed with the
// events the window system would send.
class DockHoverTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        row.resize(200, 60);
        a = addTile("A", QRect(10, 10, 40, 40));
        b = addTile("B", QRect(60, 10, 40, 40));
        tracker.watchRow(&row);
        tracker.watchMenus();
        row.show();
        QApplication::processEvents();
        // Whatever the window system said at the show, the pointer starts away from the row.
        leave();
        frame();
        calls.clear();
    }

    DockHoverTargetView* addTile(const QString& name, QRect frame)
    {
        auto* view = new DockHoverTargetView(tracker, &row);
        view->setGeometry(frame);
        view->setHandler([this, name](bool hovering, const QRectF& screenFrame) { calls.append({name, hovering, screenFrame}); });
        return view;
    }

    QRectF screenFrame(QWidget* view) const { return QRectF(view->mapToGlobal(QPointF(0, 0)), QSizeF(view->size())); }

    void move(QPointF local)
    {
        QMouseEvent event(QEvent::MouseMove, local, row.mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&row, &event);
    }
    void enter(QPointF local)
    {
        QEnterEvent event(local, local, row.mapToGlobal(local));
        QApplication::sendEvent(&row, &event);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&row, &event);
    }
    void frame() { scheduler.advance(tracker.frameInterval()); }

    ManualScheduler scheduler;
    NotificationCenter notifications;
    DockHoverTracker tracker{{&scheduler, &notifications, [] { return 60.0; }}};
    QList<HoverCall> calls; // outlives the row, whose destruction hides the tiles
    QWidget row;
    DockHoverTargetView* a = nullptr;
    DockHoverTargetView* b = nullptr;
};

TEST_F(DockHoverTrackerTest, EnterMoveAndLeaveAreReportedOncePerChangeAtTheNextFrame)
{
    EXPECT_FALSE(tracker.isFramePending()); // nothing happened: no timer
    enter(QPointF(20, 20));
    EXPECT_TRUE(calls.isEmpty()); // evaluated at the frame, not at the event
    frame();
    ASSERT_EQ(calls, (QList<HoverCall>{{"A", true, screenFrame(a)}}));
    // Within one frame the pointer goes from A to B: A's leave comes first.
    move(QPointF(30, 20));
    move(QPointF(70, 20));
    frame();
    EXPECT_EQ(calls, (QList<HoverCall>{{"A", true, screenFrame(a)}, {"A", false, screenFrame(a)}, {"B", true, screenFrame(b)}}));
    leave();
    frame();
    frame();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls.last(), (HoverCall{"B", false, screenFrame(b)}));
    EXPECT_FALSE(tracker.isFramePending()); // the pointer is away: idle again
}

TEST_F(DockHoverTrackerTest, ARestingPointerCostsNoFrameAndAPointOnTheFarEdgeIsOutside)
{
    move(QPointF(20, 20));
    frame();
    EXPECT_FALSE(tracker.isFramePending());
    const quint64 measured = tracker.measuredFrameCount();
    move(QPointF(20, 20)); // the same point: the frame compares and stops
    frame();
    EXPECT_EQ(tracker.measuredFrameCount(), measured);
    move(QPointF(50, 20)); // A's maximum x edge, between the tiles
    frame();
    EXPECT_EQ(calls.last(), (HoverCall{"A", false, screenFrame(a)}));
}

TEST_F(DockHoverTrackerTest, AShownMenuOfTheProgramPausesTheTracking)
{
    move(QPointF(20, 20));
    frame();
    QMenu menu;
    menu.addAction("Item");
    menu.popup(row.mapToGlobal(QPoint(150, 50)));
    QApplication::processEvents();
    ASSERT_EQ(tracker.activeMenuCount(), 1);
    EXPECT_EQ(calls.last(), (HoverCall{"A", false, screenFrame(a)})); // left at once
    move(QPointF(70, 20));
    frame();
    EXPECT_EQ(calls.size(), 2); // nothing becomes hovered under a menu
    menu.hide();
    QApplication::processEvents();
    EXPECT_EQ(tracker.activeMenuCount(), 0);
    move(QPointF(72, 20));
    frame();
    EXPECT_EQ(calls.last(), (HoverCall{"B", true, screenFrame(b)}));
}

TEST_F(DockHoverTrackerTest, AMenuEndingLooksAgainAtTheRestingPointer)
{
    move(QPointF(20, 20));
    frame();
    tracker.menuDidBeginTracking();
    EXPECT_EQ(calls.last(), (HoverCall{"A", false, screenFrame(a)}));
    tracker.menuDidEndTracking();
    frame(); // the pointer did not move, yet the frame looks again
    EXPECT_EQ(calls.last(), (HoverCall{"A", true, screenFrame(a)}));
    EXPECT_EQ(calls.size(), 3);
}

TEST_F(DockHoverTrackerTest, MenuCountsNeverGoBelowZeroAndTwoMenusKeepThePause)
{
    tracker.menuDidEndTracking();
    EXPECT_EQ(tracker.activeMenuCount(), 0);
    tracker.menuDidBeginTracking();
    tracker.menuDidBeginTracking();
    tracker.menuDidEndTracking();
    move(QPointF(20, 20));
    frame();
    EXPECT_TRUE(calls.isEmpty());
    tracker.menuDidEndTracking();
    frame();
    EXPECT_EQ(calls, (QList<HoverCall>{{"A", true, screenFrame(a)}}));
}

TEST_F(DockHoverTrackerTest, AHiddenTileLeavesAtOnceAndIsNeverHoveredOrMeasuredWhileHidden)
{
    move(QPointF(20, 20));
    frame();
    const QRectF before = a->lastScreenFrame;
    a->hide();
    EXPECT_EQ(calls.last(), (HoverCall{"A", false, before}));
    row.move(row.pos() + QPoint(5, 0)); // the hidden tile's frame is not measured again
    move(QPointF(25, 20));
    frame();
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(a->lastScreenFrame, before);
}

TEST_F(DockHoverTrackerTest, ADestroyedTileIsForgottenAndTheNextFramesGoOn)
{
    move(QPointF(20, 20));
    frame();
    delete a;
    a = nullptr;
    EXPECT_EQ(tracker.targetCount(), 1);
    move(QPointF(70, 20));
    frame();
    EXPECT_EQ(calls.last(), (HoverCall{"B", true, screenFrame(b)}));
}

TEST_F(DockHoverTrackerTest, ABlockerEndsTheHoverWithoutMeasuringTilesUntilThePointerLeavesIt)
{
    move(QPointF(20, 20));
    frame();
    auto* blocker = new DockHoverBlockerView(tracker, &row);
    blocker->setGeometry(0, 0, 55, 60);
    blocker->show();
    const quint64 measured = tracker.measuredFrameCount();
    frame(); // the blocker's arrival looks again at the resting pointer
    EXPECT_EQ(calls.last(), (HoverCall{"A", false, screenFrame(a)}));
    move(QPointF(25, 20));
    frame();
    EXPECT_EQ(tracker.measuredFrameCount(), measured);
    move(QPointF(70, 20));
    frame();
    EXPECT_EQ(calls.last(), (HoverCall{"B", true, screenFrame(b)}));
}

TEST_F(DockHoverTrackerTest, ThePanelHidingReportsTheLeave)
{
    move(QPointF(70, 20));
    frame();
    notifications.post(IconDragController::panelDidHideNotification);
    QApplication::processEvents();
    EXPECT_EQ(calls.last(), (HoverCall{"B", false, screenFrame(b)}));
    EXPECT_EQ(tracker.hovered(), nullptr);
}

// A tile that is a widget of its own (a shortcut button) takes the pointer's moves over it without
// tracking them, so the row hears none: the pointer that came in over a gap and went on onto such
// a tile still hovers it, from the hover moves the row hears.
TEST_F(DockHoverTrackerTest, APointerMovingOntoATileWidgetOfItsOwnHoversIt)
{
    auto* button = new QWidget(&row);
    button->setGeometry(110, 10, 40, 40);
    auto* c = new DockHoverTargetView(tracker, button);
    c->setGeometry(0, 0, 40, 40);
    c->setHandler([this](bool hovering, const QRectF& screenFrame) { calls.append({"C", hovering, screenFrame}); });
    button->show();
    ASSERT_FALSE(button->hasMouseTracking());
    enter(QPointF(105, 30)); // the gap before the tile
    frame();
    EXPECT_TRUE(calls.isEmpty());
    for (const QPointF local : {QPointF(2, 20), QPointF(20, 20)}) {
        QMouseEvent event(QEvent::MouseMove, local, button->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }
    frame();
    EXPECT_EQ(calls, (QList<HoverCall>{{"C", true, screenFrame(c)}}));
}

TEST_F(DockHoverTrackerTest, TargetViewsTakeNoMouseEvents)
{
    EXPECT_TRUE(a->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(row.childAt(QPoint(20, 20)), nullptr);
}

} // namespace
