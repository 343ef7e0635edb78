#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupReorder.hpp"
#include "Views/RunningAppsList/Tiles/RunningAppsBarOrder.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace quaymark;

namespace {

PanelListGroup reorderGroup(const QString& id, const QString& appID)
{
    PanelListGroup group;
    group.id = id;
    group.appID = appID;
    group.hasContent = true;
    group.help = appID;
    return group;
}

QStringList ids(std::initializer_list<const char*> names)
{
    QStringList result;
    for (const char* name : names)
        result.append(QString::fromLatin1(name));
    return result;
}

// Groups X1, X2 of application X and Y1 of application Y, and three one-group applications.
const QHash<QString, QString> reorderAppOf{
    {QStringLiteral("X1"), QStringLiteral("X")}, {QStringLiteral("X2"), QStringLiteral("X")},
    {QStringLiteral("Y1"), QStringLiteral("Y")}, {QStringLiteral("Y2"), QStringLiteral("Y")},
    {QStringLiteral("A"), QStringLiteral("a")},  {QStringLiteral("B"), QStringLiteral("b")},
    {QStringLiteral("C"), QStringLiteral("c")},
};

struct AfterMoveCase {
    const char* name;
    QStringList order;
    const char* dragged;
    const char* target;
    bool paused;
    std::optional<QStringList> expected;
};

TEST(RunningAppsBarOrderTest, AfterMoveFollowsTheSiblingAndBlockRules)
{
    const QList<AfterMoveCase> cases = {
        {"siblings trade places downwards", ids({"X1", "X2", "Y1"}), "X1", "X2", false, ids({"X2", "X1", "Y1"})},
        {"siblings trade places upwards", ids({"Y1", "X1", "X2"}), "X2", "X1", false, ids({"Y1", "X2", "X1"})},
        {"paused siblings stay", ids({"X1", "X2", "Y1"}), "X1", "X2", true, std::nullopt},
        {"a block jumps below the target block's last group", ids({"X1", "X2", "Y1", "Y2"}), "X1", "Y2", false,
         ids({"Y1", "Y2", "X1", "X2"})},
        {"not before the far end of the target block", ids({"X1", "X2", "Y1", "Y2"}), "X1", "Y1", false, std::nullopt},
        {"a block jumps above the target block's first group", ids({"Y1", "Y2", "X1", "X2"}), "X2", "Y1", true,
         ids({"X1", "X2", "Y1", "Y2"})},
        {"moving up onto the block's last group waits", ids({"Y1", "Y2", "X1"}), "X1", "Y2", false, std::nullopt},
        {"one-group applications swap", ids({"A", "B", "C"}), "A", "C", false, ids({"B", "C", "A"})},
        {"ids without an application stay in the rest", ids({"A", "Z", "B"}), "A", "B", false, ids({"Z", "B", "A"})},
        {"an unknown dragged id", ids({"A", "B"}), "Q", "B", false, std::nullopt},
        {"a target without an application", ids({"A", "Z"}), "A", "Z", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunningAppsBarOrder::afterMove(c.order, QString::fromLatin1(c.dragged), QString::fromLatin1(c.target),
                                                 reorderAppOf, c.paused),
                  c.expected);
    }
}

TEST(PanelGroupReorderTest, SlotIsTheThirtyPointPitchClampedToTheStack)
{
    struct Case {
        double y, top;
        int count, slot;
    };
    for (const Case& c : {Case{8, 8, 3, 0}, Case{37.9, 8, 3, 0}, Case{38, 8, 3, 1}, Case{73, 8, 3, 2},
                          Case{500, 8, 3, 2}, Case{-40, 8, 3, 0}, Case{50, 8, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << "y " << c.y << " count " << c.count);
        EXPECT_EQ(PanelGroupReorder::slot(c.y, c.top, c.count), c.slot);
    }
}

TEST(PanelGroupReorderTest, StackTopCentresTheDraggedSlotWithinTheMargins)
{
    const QList<PanelListGroup> three = {reorderGroup("A", "a"), reorderGroup("B", "b"), reorderGroup("C", "c")};
    QList<PanelListGroup> eight;
    for (int i = 0; i < 8; ++i)
        eight.append(reorderGroup(QString::number(i), QString::number(i)));
    struct Case {
        const char* name;
        double area;
        QList<PanelListGroup> groups;
        const char* dragged;
        double y;
        double stackTop;
    };
    const QList<Case> cases = {
        {"centred on the pointer", 600, three, "B", 200, 200 - 30 - 13},
        {"kept 8 below the top", 600, three, "A", 15, 8},
        {"kept 8 above the bottom", 300, three, "A", 290, 300 - 8 - 86},
        {"the top margin wins in a short area", 200, eight, "7", 190, 8},
        {"an unknown dragged id counts as the first", 600, three, "Q", 100, 87},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelGroupReorder reorder(nullptr);
        reorder.setAreaHeight(c.area);
        reorder.begin(QString::fromLatin1(c.dragged), c.groups, 13, c.y);
        ASSERT_TRUE(reorder.session());
        EXPECT_DOUBLE_EQ(reorder.session()->stackTop, c.stackTop);
        EXPECT_EQ(reorder.session()->startY, c.y);
        EXPECT_FALSE(reorder.session()->hasMoved);
    }
}

class PanelGroupReorderDrag : public ::testing::Test {
protected:
    PanelGroupReorderDrag() { reorder.setAreaHeight(600); }
    NotificationCenter notifications;
    PanelGroupReorder reorder{&notifications};
};

TEST_F(PanelGroupReorderDrag, ADragAcrossTwoGroupsSettlesTheLiftedChipInItsNewSlot)
{
    int resets = 0;
    reorder.setPendingScrollReset([&] { ++resets; });
    QSignalSpy changes(&reorder, &PanelGroupReorder::sessionChanged);
    reorder.begin(QStringLiteral("A"), {reorderGroup("A", "a"), reorderGroup("B", "b"), reorderGroup("C", "c")}, 13, 21);
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(reorder.session()->stackTop, 8);

    reorder.move(73);
    EXPECT_EQ(reorder.session()->order, ids({"B", "C", "A"}));
    EXPECT_TRUE(changes.last().at(0).toBool()) << "a new order is shown in motion";

    EXPECT_EQ(reorder.finish(), ids({"B", "C", "A"}));
    EXPECT_TRUE(reorder.session()->isSettling);
    EXPECT_EQ(reorder.session()->mouseY, 8 + 60 + 13);
    // While settling the drag ignores the pointer and a second release.
    reorder.move(21);
    EXPECT_EQ(reorder.session()->order, ids({"B", "C", "A"}));
    EXPECT_EQ(reorder.finish(), std::nullopt);
    reorder.dismiss();
    EXPECT_FALSE(reorder.session());
}

TEST_F(PanelGroupReorderDrag, BelowTheThresholdOrBackAtTheStartNothingIsHandedBack)
{
    const QList<PanelListGroup> groups = {reorderGroup("A", "a"), reorderGroup("B", "b"), reorderGroup("C", "c")};
    // 14 points down: the chip follows, the order stays, the release gives nothing and no settling.
    reorder.begin(QStringLiteral("A"), groups, 13, 21);
    reorder.move(35);
    EXPECT_FALSE(reorder.session()->hasMoved);
    EXPECT_EQ(reorder.session()->mouseY, 35);
    EXPECT_EQ(reorder.finish(), std::nullopt);
    EXPECT_FALSE(reorder.session());

    // Away and back again.
    reorder.begin(QStringLiteral("A"), groups, 13, 21);
    reorder.move(73);
    reorder.move(21);
    reorder.move(10);
    EXPECT_EQ(reorder.session()->order, ids({"A", "B", "C"})) << "B, C, A then A back over its own slot 0";
    EXPECT_EQ(reorder.finish(), std::nullopt);
    EXPECT_FALSE(reorder.session());
    // Without a drag nothing happens.
    reorder.move(100);
    reorder.dismiss();
    EXPECT_EQ(reorder.finish(), std::nullopt);
}

TEST_F(PanelGroupReorderDrag, AfterABlockJumpSiblingMovesWaitUntilTheOwnSlotWasVisited)
{
    reorder.begin(QStringLiteral("X1"), {reorderGroup("X1", "X"), reorderGroup("X2", "X"), reorderGroup("Y1", "Y")}, 13,
                  21);
    ASSERT_EQ(reorder.session()->stackTop, 8);
    reorder.move(73); // over Y1
    EXPECT_EQ(reorder.session()->order, ids({"Y1", "X1", "X2"}));
    EXPECT_TRUE(reorder.session()->siblingMovesPaused);
    reorder.move(75); // over X2: paused
    EXPECT_EQ(reorder.session()->order, ids({"Y1", "X1", "X2"}));
    reorder.move(45); // over X1's own slot
    EXPECT_FALSE(reorder.session()->siblingMovesPaused);
    reorder.move(75); // over X2 again
    EXPECT_EQ(reorder.session()->order, ids({"Y1", "X2", "X1"}));
}

TEST_F(PanelGroupReorderDrag, HidingThePanelDropsTheDragSoTheReleaseSavesNothing)
{
    reorder.begin(QStringLiteral("A"), {reorderGroup("A", "a"), reorderGroup("B", "b")}, 13, 21);
    reorder.move(60);
    ASSERT_EQ(reorder.session()->order, ids({"B", "A"}));
    notifications.post(PanelController::didHideNotification);
    EXPECT_FALSE(reorder.session());
    EXPECT_EQ(reorder.finish(), std::nullopt);
}

TEST(RunningAppsBarOrderTest, GroupsInOrderPutTheUncoveredGroupsAfterTheOrderedOnes)
{
    PanelListGroup empty = reorderGroup("E", "e");
    empty.hasContent = false;
    const QList<PanelListGroup> all = {reorderGroup("A", "a"), empty, reorderGroup("B", "b"), reorderGroup("A", "z")};
    const auto result = RunningAppsBarOrder::groupsInOrder(ids({"B", "Q", "A"}), all);
    QStringList got;
    QStringList apps;
    for (const auto& group : result) {
        got.append(group.id);
        apps.append(group.appID);
    }
    EXPECT_EQ(got, ids({"B", "A", "E"}));
    EXPECT_EQ(apps.mid(0, 2), ids({"b", "a"})) << "the first group of a repeated id wins";
}

} // namespace
