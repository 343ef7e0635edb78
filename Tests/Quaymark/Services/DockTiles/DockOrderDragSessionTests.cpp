#include "Quaymark/Services/DockTiles/DockOrderTestState.hpp"

#include "Foundation/Scheduler.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {


// A row of two URL shortcuts, a kept app, two temporary apps and the Trash.
class DockOrderDragSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.inputs.settings.showTrash = true;
        state.inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"), urlShortcut(uuidB, "https://b"), TrashShortcut::item()};
        state.inputs.runningApps = {runningApp("kept", 1, true), runningApp("temp1", 2), runningApp("temp2", 3)};
    }

    UnifiedDockOrder::Environment environment()
    {
        UnifiedDockOrder::Environment result;
        result.scheduler = &scheduler;
        result.motionAllowed = [this] { return motion; };
        return result;
    }

    ManualScheduler scheduler;
    bool motion = true;
    DockOrderTestState state;
    UnifiedDockOrder order{environment()};
    DockOrderDragSession& session = order.session();
    const QStringList row{skey(uuidA), skey(uuidB), akey("kept"), akey("temp1"), akey("temp2"), UnifiedDockOrder::trashKey()};
};

TEST_F(DockOrderDragSessionTest, MovesAreClampedToThePinnedTiles)
{
    ASSERT_EQ(order.currentKeys(state.inputs), row);
    const QString trash = UnifiedDockOrder::trashKey();
    struct Case {
        QString dragged;
        int slot;
        QStringList expected;
    };
    const QList<Case> cases{
        {skey(uuidB), -4, {skey(uuidB), skey(uuidA), akey("kept"), akey("temp1"), akey("temp2"), trash}},
        {skey(uuidA), 1, {skey(uuidB), skey(uuidA), akey("kept"), akey("temp1"), akey("temp2"), trash}},
        {skey(uuidA), 99, {skey(uuidB), akey("kept"), skey(uuidA), akey("temp1"), akey("temp2"), trash}},
        // A temporary app may go among the pinned tiles, at most right behind the last.
        {akey("temp2"), 99, {skey(uuidA), skey(uuidB), akey("kept"), akey("temp2"), akey("temp1"), trash}},
        {akey("temp2"), 0, {akey("temp2"), skey(uuidA), skey(uuidB), akey("kept"), akey("temp1"), trash}},
        // A key the row does not show (a drag from elsewhere) is inserted.
        {QStringLiteral("a:bundle:new"), 1,
         {skey(uuidA), QStringLiteral("a:bundle:new"), skey(uuidB), akey("kept"), akey("temp1"), akey("temp2"), trash}},
    };
    for (const auto& c : cases) {
        session.begin(c.dragged, &state);
        session.moveDragged(c.slot);
        ASSERT_TRUE(session.draft().has_value());
        EXPECT_EQ(*session.draft(), c.expected) << c.dragged.toStdString() << " to " << c.slot;
        EXPECT_EQ(session.draggedSlot(), int(c.expected.indexOf(c.dragged)));
        session.finish();
    }
}

TEST_F(DockOrderDragSessionTest, MovingToTheSameSlotPublishesNothingAndChangesAnimateOnlyWithMotion)
{
    QSignalSpy drafts(&session, &DockOrderDragSession::draftChanged);
    session.begin(skey(uuidA), &state);
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_FALSE(drafts.takeFirst().at(0).toBool()) << "the first draft is not animated";
    session.moveDragged(0);
    EXPECT_EQ(drafts.size(), 0);
    session.moveDragged(1);
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_TRUE(drafts.takeFirst().at(0).toBool());
    motion = false; // read at each use
    session.moveDragged(0);
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_FALSE(drafts.takeFirst().at(0).toBool());
}

TEST_F(DockOrderDragSessionTest, LeavingTheGridHidesTheTileUntilItMovesBackIn)
{
    session.begin(skey(uuidB), &state);
    QSignalSpy outside(&session, &DockOrderDragSession::draggedOutsideChanged);
    session.dragLeftGrid();
    session.dragLeftGrid();
    EXPECT_EQ(outside.size(), 1);
    EXPECT_TRUE(session.isDraggedOutside());
    EXPECT_FALSE(session.shownKeys(state.inputs).contains(skey(uuidB)));
    session.moveDragged(0);
    EXPECT_FALSE(session.isDraggedOutside());
    EXPECT_EQ(session.shownKeys(state.inputs).first(), skey(uuidB));
}

TEST_F(DockOrderDragSessionTest, RestoreOriginThenCommitSavesNothingAndEndsTheDrag)
{
    order.setSaved({skey(uuidB)});
    session.begin(skey(uuidA), &state);
    session.moveDragged(2);
    session.dragLeftGrid();
    session.restoreOrigin();
    EXPECT_FALSE(session.draft().has_value());
    EXPECT_FALSE(session.isDraggedOutside());
    EXPECT_TRUE(session.isDragging()) << "returning: the drag still ends with finish";
    session.moveDragged(0); // no draft: nothing
    EXPECT_FALSE(session.draft().has_value());
    session.commit();
    EXPECT_FALSE(session.isDragging());
    EXPECT_EQ(order.saved(), QStringList{skey(uuidB)});
}

TEST_F(DockOrderDragSessionTest, FinishWithAnotherKeyLeavesTheDragAndWithoutAKeyEndsIt)
{
    session.begin(skey(uuidA), &state);
    session.finish(skey(uuidB));
    EXPECT_TRUE(session.isDragging());
    session.finish(skey(uuidA));
    EXPECT_FALSE(session.isDragging());
    session.begin(skey(uuidA), &state);
    session.finish();
    EXPECT_FALSE(session.isDragging());
    EXPECT_TRUE(session.temporaryKeys().isEmpty());
}

TEST_F(DockOrderDragSessionTest, CommittingATemporaryAppKeepsItInTheDockAtItsSlotAndRemovesItsDrawerLink)
{
    state.uncommonLinkPaths = {entryPath("temp2")};
    session.begin(akey("temp2"), &state);
    session.moveDragged(1);
    session.commit();
    EXPECT_FALSE(session.isDragging());
    // The other temporary app stays out of the saved order; the Trash key may stay in it.
    EXPECT_EQ(order.saved(), (QStringList{skey(uuidA), akey("temp2"), skey(uuidB), akey("kept"), UnifiedDockOrder::trashKey()}));
    ASSERT_EQ(state.keptInDock.size(), 1);
    EXPECT_EQ(state.keptInDock[0].id, QStringLiteral("bundle:temp2"));
    EXPECT_EQ(state.removedLinks, QStringList{QStringLiteral("temp2 @ ") + entryPath("temp2")});
    // Kept now, it is a pinned tile at its slot.
    EXPECT_EQ(order.currentKeys(state.inputs),
              (QStringList{skey(uuidA), akey("temp2"), skey(uuidB), akey("kept"), akey("temp1"), UnifiedDockOrder::trashKey()}));
}

TEST_F(DockOrderDragSessionTest, ACommitAfterTheStateWentAwaySavesTheDraftButPinsNothing)
{
    auto gone = std::make_unique<DockOrderTestState>();
    gone->inputs = state.inputs;
    session.begin(akey("temp1"), gone.get());
    session.moveDragged(0);
    gone.reset();
    session.commit();
    EXPECT_EQ(order.saved().first(), akey("temp1"));
    EXPECT_TRUE(order.saved().contains(akey("temp2"))) << "no state: temporary keys are not removed";
}

TEST_F(DockOrderDragSessionTest, ATemporaryAppWithoutABundleIsNotPinned)
{
    state.inputs.runningApps[1].bundleURL.reset();
    state.inputs.runningApps[1].id = QStringLiteral("pid:7");
    session.begin(QStringLiteral("a:pid:7"), &state);
    session.moveDragged(0);
    session.commit();
    EXPECT_TRUE(state.keptInDock.isEmpty());
    EXPECT_EQ(order.saved().first(), QStringLiteral("a:pid:7"));
}

TEST_F(DockOrderDragSessionTest, TheIncomingGapStaysAmongThePinnedTilesAndPlacesTheNewTile)
{
    DockOrderTestState empty;
    EXPECT_EQ(session.showIncoming(5, &empty), 0) << "an empty row";
    DockOrderTestState onlyTemporary;
    onlyTemporary.inputs.settings.showTrash = true;
    onlyTemporary.inputs.settings.shortcuts = {TrashShortcut::item()};
    onlyTemporary.inputs.runningApps = {runningApp("temp1")};
    EXPECT_EQ(session.showIncoming(3, &onlyTemporary), 0) << "only temporary apps and the Trash";

    QSignalSpy gaps(&session, &DockOrderDragSession::incomingIndexChanged);
    EXPECT_EQ(session.showIncoming(99, &state), 3);
    EXPECT_EQ(session.showIncoming(3, &state), 3);
    EXPECT_EQ(gaps.size(), 1) << "the same slot publishes once";
    EXPECT_EQ(session.showIncoming(1, &state), 1);
    session.placeIncoming(QStringLiteral("s:NEW"), &state);
    EXPECT_EQ(session.incomingIndex(), std::nullopt);
    EXPECT_EQ(order.saved(), (QStringList{skey(uuidA), QStringLiteral("s:NEW"), skey(uuidB), akey("kept")}));

    session.hideIncoming();
    session.placeIncoming(QStringLiteral("s:OTHER"), &state); // no gap: nothing
    EXPECT_FALSE(order.saved().contains(QStringLiteral("s:OTHER")));
}

TEST_F(DockOrderDragSessionTest, AHeldGapClosesAfterItsTimeUnlessANewerHoldTookOver)
{
    session.holdGap(QStringLiteral("s:missing"), &state);
    EXPECT_EQ(session.vanishingIndex(), std::nullopt);

    session.holdGap(skey(uuidB), &state);
    EXPECT_EQ(session.vanishingIndex(), 1);
    scheduler.advance(Duration(200));
    session.holdGap(akey("kept"), &state);
    EXPECT_EQ(session.vanishingIndex(), 2);
    scheduler.advance(Duration(300)); // the first hold's time: another index is held
    EXPECT_EQ(session.vanishingIndex(), 2);
    scheduler.advance(Duration(200));
    EXPECT_EQ(session.vanishingIndex(), std::nullopt);
}

} // namespace
