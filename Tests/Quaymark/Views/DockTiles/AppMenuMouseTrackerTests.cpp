#include "Views/DockTiles/AppMenuMouseTracker.hpp"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// A window of the program below the menu that notes the moves it is sent.
class TrackerMoveRecordingWidget final : public QWidget {
public:
    TrackerMoveRecordingWidget() { setMouseTracking(true); }
    QList<QPoint> moves;

protected:
    void mouseMoveEvent(QMouseEvent* event) override { moves.append(event->position().toPoint()); }
};

class AppMenuMouseTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        below = std::make_unique<TrackerMoveRecordingWidget>();
        below->setGeometry(40, 40, 300, 300);
        below->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(below.get()));
        menu = new QMenu;
        menu->addAction(QStringLiteral("One"));
        menu->addAction(QStringLiteral("Two"));
        menu->popup(QPoint(500, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        tracker = std::make_unique<AppMenuMouseTracker>(menu, below.get(), scheduler, [this] { return pointer; });
    }

    void TearDown() override
    {
        tracker.reset();
        delete menu.data();
    }

    // The pointer moves to a global point; the open menu holds the pointer, so it hears the move.
    void movePointer(QPoint global, QWidget* receiver = nullptr)
    {
        pointer = global;
        QWidget* target = receiver ? receiver : menu.data();
        if (!target)
            return;
        QMouseEvent event(QEvent::MouseMove, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QPoint insideMenu() const { return menu->geometry().center(); }
    QPoint overBelow() const { return below->geometry().center(); }

    ManualScheduler scheduler;
    QPoint pointer;
    std::unique_ptr<TrackerMoveRecordingWidget> below;
    QPointer<QMenu> menu;
    std::unique_ptr<AppMenuMouseTracker> tracker;
};

TEST_F(AppMenuMouseTrackerTest, PointerOutsideForEightyMillisecondsClosesTheMenuOnceAndReplaysOneMoveBelow)
{
    tracker->start();
    movePointer(insideMenu());
    movePointer(overBelow());
    ASSERT_TRUE(tracker->hasPendingExitCheck());
    scheduler.advance(79ms);
    EXPECT_TRUE(menu->isVisible()) << "not before 80 ms";
    scheduler.advance(1ms);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(tracker->didCancel());
    EXPECT_TRUE(below->moves.isEmpty()) << "the move is replayed on the next turn, after the menu went";
    QCoreApplication::processEvents();
    ASSERT_EQ(below->moves.size(), 1);
    EXPECT_EQ(below->moves.first(), below->mapFromGlobal(overBelow()));

    // A later exit finds the menu cancelled already: nothing more.
    movePointer(overBelow() + QPoint(5, 5), below.get());
    scheduler.advance(200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(below->moves.size(), 2) << "only the real move arrived";
}

TEST_F(AppMenuMouseTrackerTest, PointerBackWithinEightyMillisecondsKeepsTheMenuOpen)
{
    tracker->start();
    movePointer(insideMenu());
    movePointer(overBelow());
    scheduler.advance(40ms);
    movePointer(insideMenu());
    EXPECT_FALSE(tracker->hasPendingExitCheck()) << "entering withdraws the check";
    scheduler.advance(500ms);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(tracker->didCancel());
}

TEST_F(AppMenuMouseTrackerTest, APointerThatReachedASubmenuWindowKeepsTheMenuOpen)
{
    tracker->start();
    movePointer(insideMenu());
    movePointer(overBelow());
    // A submenu appeared and the pointer went into it without the menu hearing of it.
    auto* submenu = new QMenu(menu);
    submenu->addAction(QStringLiteral("Three"));
    submenu->popup(QPoint(500, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(submenu));
    pointer = submenu->geometry().center();
    scheduler.advance(80ms);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(tracker->didCancel());
    submenu->close();
}

TEST_F(AppMenuMouseTrackerTest, StoppedBeforeTheCheckNothingClosesAndNothingIsReplayed)
{
    tracker->start();
    tracker->start(); // a second start installs nothing more
    movePointer(insideMenu());
    movePointer(overBelow());
    tracker->stop(); // an item was chosen: the presenter stops the tracker first
    scheduler.advance(200ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(below->moves.isEmpty());
    EXPECT_FALSE(tracker->isActive());
    // Stopped, the menu's moves are no longer followed.
    movePointer(insideMenu());
    movePointer(overBelow());
    EXPECT_FALSE(tracker->hasPendingExitCheck());
}

TEST_F(AppMenuMouseTrackerTest, AWidgetDeletedUnderThePointerBeforeTheReplayIsNeverReached)
{
    tracker->start();
    movePointer(insideMenu());
    movePointer(overBelow());
    scheduler.advance(80ms);
    ASSERT_FALSE(menu->isVisible());
    const QRect place = below->geometry();
    below.reset(); // gone between the close and the replay, and another window took its place
    TrackerMoveRecordingWidget replacement;
    replacement.setGeometry(place);
    replacement.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&replacement));
    QCoreApplication::processEvents();
    ASSERT_EQ(replacement.moves.size(), 1) << "the widget under the pointer is looked up when the move is sent";
    EXPECT_EQ(replacement.moves.first(), replacement.mapFromGlobal(pointer));
}

} // namespace
