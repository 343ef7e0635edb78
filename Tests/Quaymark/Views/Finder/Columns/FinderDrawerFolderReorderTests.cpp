#include "Views/Finder/Columns/FinderDrawerFolderReorder.hpp"

#include "Ordering/ReorderSwapGate.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct MergeCase {
    const char* name;
    QStringList listed;
    FinderDrawerSavedFolderOrder saved;
    QStringList merged;
};

TEST(FinderDrawerFolderReorder, TheMergedOrderKeepsSavedIdsThatStillExistThenAppendsNewOnes)
{
    const MergeCase cases[] = {
        {"no custom order: the listed order, whatever is saved", {"a", "b", "c"}, {{"c", "b", "a"}, false}, {"a", "b", "c"}},
        {"custom order", {"a", "b", "c"}, {{"c", "a", "b"}, true}, {"c", "a", "b"}},
        {"a removed folder is dropped, a new one comes last", {"a", "b", "new"}, {{"gone", "b", "a"}, true}, {"b", "a", "new"}},
        {"an empty saved order", {"a", "b"}, {{}, true}, {"a", "b"}},
        {"repeated saved ids: the first wins", {"a", "b", "c"}, {{"b", "a", "b", "c", "a"}, true}, {"b", "a", "c"}},
        {"repeated listed ids: the first wins", {"a", "b", "a"}, {{}, false}, {"a", "b"}},
        {"nothing listed", {}, {{"a"}, true}, {}},
    };
    for (const MergeCase& c : cases)
        EXPECT_EQ(FinderDrawerFolderReorder::mergedFolderOrder(c.listed, c.saved), c.merged) << c.name;
}

// A reorder over plain lists, with a clock the test moves.
struct ReorderFixture : ::testing::Test {
    void SetUp() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
        reorder.folderIDs = [this] { return listed; };
        reorder.readSavedOrder = [this] { return saved; };
        reorder.writeSavedOrder = [this](const QStringList& order) {
            ++writes;
            saved = {order, true};
        };
        reorder.now = [this] { return clock; };
        reorder.screenFrame = [this](const QString& id) -> std::optional<QRectF> {
            const qsizetype index = reorder.displayedOrder().indexOf(id);
            if (index < 0)
                return std::nullopt;
            return QRectF(double(index) * 100, 0, 100, 300);
        };
    }
    void TearDown() override { ReorderSwapGate::lastSwapMouse.reset(); }

    // Moves over `id` well away from the last swap and past the session's guard.
    void hover(const std::optional<QString>& id, QPointF pointer)
    {
        clock += 1s;
        reorder.moveDraggedFolder(id, pointer);
    }

    QStringList listed{"a", "b", "c", "d"};
    FinderDrawerSavedFolderOrder saved;
    int writes = 0;
    std::chrono::milliseconds clock{10'000};
    FinderDrawerFolderReorder reorder;
};

TEST_F(ReorderFixture, AMoveOverAnotherFolderTakesItsSlotAndTheDropStoresTheOrderOnce)
{
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("a")));
    hover(QStringLiteral("c"), {250, 10});
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(ReorderSwapGate::lastSwapMouse, QPointF(250, 10));

    EXPECT_TRUE(reorder.commitFolderDrop());
    EXPECT_FALSE(reorder.commitFolderDrop()); // the session is committed
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(saved.hasCustomSidebarOrder);
    EXPECT_EQ(saved.sidebarOrder, (QStringList{"b", "c", "a", "d"}));

    reorder.finishFolderDrag();
    EXPECT_FALSE(reorder.draggedFolderID || reorder.folderReorder || reorder.forbiddenFolderDropID);
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"b", "c", "a", "d"})); // the stored order stays
}

TEST_F(ReorderFixture, ADropWithoutAMoveStoresTheUnchangedOrderAsCustom)
{
    listed = {"a", "b"};
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("b")));
    EXPECT_TRUE(reorder.commitFolderDrop());
    EXPECT_EQ(saved.sidebarOrder, (QStringList{"a", "b"}));
    EXPECT_TRUE(saved.hasCustomSidebarOrder);
}

TEST_F(ReorderFixture, ColumnsOutsideTheListAreForbiddenAndMoveNothing)
{
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("a")));
    const QStringList start = reorder.displayedOrder();
    const struct {
        const char* name;
        std::optional<QString> over;
        std::optional<QString> forbidden;
    } cases[] = {
        {"the recent-location column", QStringLiteral("recent:/tmp/x"), QStringLiteral("recent:/tmp/x")},
        {"the search results column", QStringLiteral("quaymark.finder.spotlight"), QStringLiteral("quaymark.finder.spotlight")},
        {"its own slot", QStringLiteral("a"), std::nullopt},
        {"inside the last column: over nothing moves nothing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        hover(c.over, QPointF(350, 100));
        EXPECT_EQ(reorder.forbiddenFolderDropID, c.forbidden) << c.name;
        EXPECT_EQ(reorder.displayedOrder(), start) << c.name;
    }
    EXPECT_FALSE(ReorderSwapGate::lastSwapMouse.has_value());
}

TEST_F(ReorderFixture, JitterWithinTwoPointsOfTheLastSwapNeverSwapsAgain)
{
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("a")));
    hover(QStringLiteral("b"), {150, 10});
    ASSERT_EQ(reorder.displayedOrder(), (QStringList{"b", "a", "c", "d"}));
    hover(QStringLiteral("c"), {151.5, 11}); // within 2 points, even long after
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"b", "a", "c", "d"}));
    hover(QStringLiteral("c"), {250, 10});
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"b", "c", "a", "d"}));
}

TEST_F(ReorderFixture, PastTheLastColumnTheDraggedOneMovesToTheEndOnce)
{
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("b")));
    hover(std::nullopt, {320, 400}); // below the last column ("d" at x 300...400)
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"a", "c", "d", "b"}));
    const std::optional<QPointF> swapped = ReorderSwapGate::lastSwapMouse;
    hover(std::nullopt, {450, 100}); // already last
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"a", "c", "d", "b"}));
    EXPECT_EQ(ReorderSwapGate::lastSwapMouse, swapped);

    reorder.restoreFolderDrag();
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"a", "b", "c", "d"}));
    hover(std::nullopt, {450, 100}); // right of the last column
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"a", "c", "d", "b"}));
}

TEST_F(ReorderFixture, AStoredOrderWithRepeatsAndGoneIdsStillDragsAndCommits)
{
    saved = {{"d", "gone", "d", "b", "b"}, true};
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("d")));
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"d", "b", "a", "c"}));
    hover(QStringLiteral("c"), {350, 10});
    EXPECT_TRUE(reorder.commitFolderDrop());
    EXPECT_EQ(saved.sidebarOrder, (QStringList{"b", "a", "c", "d"}));
}

TEST_F(ReorderFixture, ACommitAgainstListsThatLostTheDraggedFolderStoresNothing)
{
    ASSERT_TRUE(reorder.beginFolderDrag(QStringLiteral("a")));
    hover(QStringLiteral("c"), {250, 10});
    listed = {"b", "c", "d"}; // "a" went while dragging
    EXPECT_FALSE(reorder.commitFolderDrop());
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(reorder.beginFolderDrag(QStringLiteral("gone")));
}

} // namespace
