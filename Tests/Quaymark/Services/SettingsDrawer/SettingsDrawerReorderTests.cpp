// Dragging tiles and categories of the settings drawer: the preview of the new order, what a drop
// writes, a drag that flies back, and drags refused in the recently used group.
#include "Services/SettingsDrawer/SettingsDrawerReorder.hpp"

#include "Ordering/ReorderSwapGate.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace quaymark {
namespace {

using namespace std::chrono_literals;
using Target = SettingsReorderTarget;

SettingsDrawerReorder::Layout layoutWith(SettingsDrawerSavedLayout saved, QStringList absent = {})
{
    QList<SettingsDrawerItem> available;
    for (const auto& item : SettingsDrawerCatalog::items())
        if (!absent.contains(item.id))
            available.append(item);
    return {std::move(saved), available, SettingsDrawerCatalog::items()};
}

const QStringList kHardwareTiles{"battery", "sound", "storage", "keyboard", "trackpad", "mouse", "game-controller", "printers"};

class SettingsDrawerReorderTest : public ::testing::Test {
protected:
    void SetUp() override { ReorderSwapGate::lastSwapMouse.reset(); }
    void TearDown() override { ReorderSwapGate::lastSwapMouse.reset(); }
    SettingsDrawerReorder reorder;
};

TEST_F(SettingsDrawerReorderTest, ATileSwapsWithItsNeighboursOnlyAfterTravelAndTime)
{
    const auto layout = layoutWith({});
    ASSERT_TRUE(reorder.beginItemDrag("battery", "hardware-devices", layout));
    EXPECT_EQ(reorder.draggedItemID(), QString("battery"));

    struct Step {
        const char* name;
        Target target;
        QPointF pointer;
        std::chrono::milliseconds now;
        bool changes;
        QStringList headAfter;
    };
    const Step steps[] = {
        {"over itself", Target::item("battery", "hardware-devices"), {0, 0}, 1000ms, false, {"battery", "sound"}},
        {"over the next tile", Target::item("sound", "hardware-devices"), {10, 0}, 1000ms, true, {"sound", "battery"}},
        {"too soon", Target::item("storage", "hardware-devices"), {40, 0}, 1100ms, false, {"sound", "battery", "storage"}},
        {"too close to the last swap", Target::item("storage", "hardware-devices"), {11, 0}, 2000ms, false,
         {"sound", "battery", "storage"}},
        {"far and late enough", Target::item("storage", "hardware-devices"), {40, 0}, 2000ms, true,
         {"sound", "storage", "battery"}},
        {"the recently used group", Target::group("recent-used"), {90, 0}, 5000ms, false, {"sound", "storage", "battery"}},
        {"the tile's own group", Target::group("hardware-devices"), {99, 0}, 6000ms, false, {"sound", "storage", "battery"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(reorder.moveDraggedItem(step.target, step.pointer, step.now), step.changes);
        EXPECT_EQ(reorder.draftItemIDs("hardware-devices")->mid(0, step.headAfter.size()), step.headAfter);
    }
    EXPECT_FALSE(reorder.moveDraggedItem(std::nullopt, {}, 9000ms));

    const auto stored = reorder.commitItemDrag(layout);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->itemOrderByCategory.value("hardware-devices").mid(0, 3), (QStringList{"sound", "storage", "battery"}));
    EXPECT_TRUE(stored->itemCategoryOverrides.isEmpty()) << "still in its default category";
    EXPECT_FALSE(reorder.commitItemDrag(layout)) << "a session commits once";
    reorder.finishItemDrag();
    EXPECT_FALSE(reorder.itemReorder());
    EXPECT_FALSE(reorder.draggedItemID());
}

TEST_F(SettingsDrawerReorderTest, ATileDroppedOnAnotherGroupGoesLastThereWithItsCategory)
{
    struct Case {
        const char* name;
        SettingsDrawerSavedLayout saved;
        const char* from;
        const char* to;
        std::optional<QString> override;
    };
    SettingsDrawerSavedLayout soundMoved;
    soundMoved.itemCategoryOverrides["sound"] = "common-actions";
    const Case cases[] = {
        {"into another category", {}, "hardware-devices", "network-connections", QString("network-connections")},
        {"back into its default category", soundMoved, "common-actions", "hardware-devices", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDrawerReorder drag;
        const auto layout = layoutWith(c.saved);
        ASSERT_TRUE(drag.beginItemDrag("sound", c.from, layout));
        EXPECT_TRUE(drag.moveDraggedItem(Target::group(c.to), {5, 5}, 1000ms));
        EXPECT_EQ(drag.draftItemIDs(c.to)->back(), "sound");
        EXPECT_FALSE(drag.draftItemIDs(c.from)->contains("sound"));
        const auto stored = drag.commitItemDrag(layout);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->itemOrderByCategory.value(c.to).back(), "sound");
        EXPECT_FALSE(stored->itemOrderByCategory.value(c.from).contains("sound"));
        EXPECT_EQ(stored->itemCategoryOverrides.contains("sound") ? std::optional(stored->itemCategoryOverrides.value("sound"))
                                                                 : std::nullopt,
                  c.override);
    }
}

TEST_F(SettingsDrawerReorderTest, ADropKeepsThePlacesOfTilesAbsentAtThisLaunch)
{
    SettingsDrawerSavedLayout saved;
    saved.itemOrderByCategory["hardware-devices"] = kHardwareTiles;
    const auto layout = layoutWith(saved, {"mouse"});
    ASSERT_TRUE(reorder.beginItemDrag("printers", "hardware-devices", layout));
    ASSERT_TRUE(reorder.moveDraggedItem(Target::item("battery", "hardware-devices"), {1, 1}, 1000ms));
    const auto stored = reorder.commitItemDrag(layout);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->itemOrderByCategory.value("hardware-devices"),
              (QStringList{"printers", "battery", "sound", "storage", "keyboard", "trackpad", "mouse", "game-controller"}));
}

// A switch nothing here can act on is hidden for now; a drop among the shown tiles keeps it after
// the tile it was shown after, whether or not an order was saved before.
TEST_F(SettingsDrawerReorderTest, ADropKeepsTheShownPlaceOfASwitchHiddenForNow)
{
    const QList<SettingsDrawerItem> all = SettingsDrawerCatalog::items();
    const auto mute = std::find_if(all.begin(), all.end(), [](const SettingsDrawerItem& item) {
        return item.action && item.action->veroVavoro == VeroVavoroKind::mute;
    });
    ASSERT_NE(mute, all.end());
    const QString category = SettingsDrawerCategoryCatalog::defaultCategoryID(*mute);
    SettingsDrawerSavedLayout reversed;
    reversed.itemOrderByCategory[category] = SettingsDrawerOrdering::savedItemSections({}, all).value(category);
    std::reverse(reversed.itemOrderByCategory[category].begin(), reversed.itemOrderByCategory[category].end());
    struct Case {
        const char* name;
        SettingsDrawerSavedLayout saved;
    };
    const Case cases[] = {{"no order saved", {}}, {"an order saved", reversed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsDrawerReorder::Layout layout{c.saved, {}, all, {*mute}};
        for (const SettingsDrawerItem& item : all)
            if (item.id != mute->id)
                layout.available.append(item);
        // The order with the switch shown, and the tile it follows there (none: it leads).
        const QStringList shown = SettingsDrawerOrdering::savedItemSections(c.saved, all).value(category);
        const qsizetype at = shown.indexOf(mute->id);
        ASSERT_GE(at, 0);
        ASSERT_GE(shown.size(), 4);
        const QString follows = at > 0 ? shown.at(at - 1) : QString();
        // The last other tile is dropped on the first other one.
        QStringList others = shown;
        others.removeAll(mute->id);
        others.removeAll(follows);
        ReorderSwapGate::lastSwapMouse.reset();
        SettingsDrawerReorder drag;
        ASSERT_TRUE(drag.beginItemDrag(others.back(), category, layout));
        ASSERT_TRUE(drag.moveDraggedItem(Target::item(others.front(), category), {1, 1}, 1000ms));
        const auto stored = drag.commitItemDrag(layout);
        ASSERT_TRUE(stored);
        const QStringList order = stored->itemOrderByCategory.value(category);
        ASSERT_TRUE(order.contains(mute->id)) << qPrintable(order.join(u' '));
        EXPECT_EQ(order.indexOf(mute->id), follows.isEmpty() ? 0 : order.indexOf(follows) + 1) << qPrintable(order.join(u' '));
        EXPECT_LT(order.indexOf(others.back()), order.indexOf(others.front())) << "the drop itself";
    }
}

TEST_F(SettingsDrawerReorderTest, ADragThatFliesBackOrChangesNothingWritesNothing)
{
    const auto layout = layoutWith({});
    ASSERT_TRUE(reorder.beginItemDrag("sound", "hardware-devices", layout));
    ASSERT_TRUE(reorder.moveDraggedItem(Target::group("common-actions"), {1, 1}, 1000ms));
    EXPECT_TRUE(reorder.restoreItemDrag(layout));
    EXPECT_EQ(*reorder.draftItemIDs("hardware-devices"), kHardwareTiles);
    EXPECT_FALSE(reorder.commitItemDrag(layout)) << "dropped where it started";

    // A tile that is gone by the time of the drop is not written.
    SettingsDrawerReorder late;
    ASSERT_TRUE(late.beginItemDrag("mouse", "hardware-devices", layout));
    ASSERT_TRUE(late.moveDraggedItem(Target::group("common-actions"), {1, 1}, 1000ms));
    EXPECT_FALSE(late.commitItemDrag(layoutWith({}, {"mouse"})));

    // A tile its group does not list starts no session, and nothing moves.
    SettingsDrawerReorder stray;
    EXPECT_FALSE(stray.beginItemDrag("sound", "network-connections", layout));
    EXPECT_FALSE(stray.moveDraggedItem(Target::group("common-actions"), {}, 1000ms));
    EXPECT_FALSE(stray.commitItemDrag(layout));
    EXPECT_FALSE(stray.beginItemDrag("sound", "recent-used", layout));
}

TEST_F(SettingsDrawerReorderTest, ACategoryMovesBeforeOrAfterTheOneItIsOver)
{
    const auto layout = layoutWith({});
    ASSERT_TRUE(reorder.beginCategoryDrag("hardware-devices", layout));
    struct Step {
        const char* name;
        Target target;
        bool changes;
        QStringList order;
    };
    const QStringList start = reorder.categoryOrder({});
    EXPECT_EQ(start.size(), 7);
    const Step steps[] = {
        {"over the first", Target::group("common-actions"), true,
         {"hardware-devices", "common-actions", "appearance-display", "privacy-permissions", "system-software",
          "network-connections", "accounts-passwords"}},
        {"the same again", Target::item("sleep", "common-actions"), false,
         {"hardware-devices", "common-actions", "appearance-display", "privacy-permissions", "system-software",
          "network-connections", "accounts-passwords"}},
        {"itself", Target::group("hardware-devices"), false,
         {"hardware-devices", "common-actions", "appearance-display", "privacy-permissions", "system-software",
          "network-connections", "accounts-passwords"}},
        {"the recently used group", Target::group("recent-used"), false,
         {"hardware-devices", "common-actions", "appearance-display", "privacy-permissions", "system-software",
          "network-connections", "accounts-passwords"}},
        {"a later one", Target::group("system-software"), true,
         {"common-actions", "appearance-display", "privacy-permissions", "system-software", "hardware-devices",
          "network-connections", "accounts-passwords"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(reorder.moveDraggedCategory(step.target), step.changes);
        EXPECT_EQ(reorder.categoryOrder({}), step.order);
    }
    EXPECT_EQ(reorder.dropTargetCategoryID(), QString("system-software"));
    const auto stored = reorder.commitCategoryDrag(layout);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->categoryOrder, steps[4].order);
    reorder.finishCategoryDrag();
    EXPECT_FALSE(reorder.dropTargetCategoryID());
    EXPECT_EQ(reorder.categoryOrder({{"x"}, {}, {}}), QStringList{"x"}) << "the saved order without a drag";

    // Dropped where it started, or flown back: nothing written.
    ASSERT_TRUE(reorder.beginCategoryDrag("hardware-devices", layout));
    EXPECT_FALSE(reorder.commitCategoryDrag(layout));
    reorder.finishCategoryDrag();
    ASSERT_TRUE(reorder.beginCategoryDrag("hardware-devices", layout));
    ASSERT_TRUE(reorder.moveDraggedCategory(Target::group("common-actions")));
    EXPECT_TRUE(reorder.restoreCategoryDrag(layout));
    EXPECT_FALSE(reorder.dropTargetCategoryID());
    EXPECT_EQ(reorder.categoryOrder({}), start);
    EXPECT_FALSE(reorder.beginCategoryDrag("recent-used", layout));
}

TEST_F(SettingsDrawerReorderTest, ACategoryWithoutTilesKeepsItsPlaceThroughADrop)
{
    SettingsDrawerSavedLayout saved;
    saved.categoryOrder = {"accounts-passwords", "common-actions", "hardware-devices"};
    QStringList absent;
    for (const auto& item : SettingsDrawerCatalog::items())
        if (SettingsDrawerCategoryCatalog::defaultCategoryID(item) == "accounts-passwords")
            absent.append(item.id);
    const auto layout = layoutWith(saved, absent);
    ASSERT_TRUE(reorder.beginCategoryDrag("hardware-devices", layout));
    ASSERT_TRUE(reorder.moveDraggedCategory(Target::group("common-actions")));
    const auto stored = reorder.commitCategoryDrag(layout);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->categoryOrder.mid(0, 3), (QStringList{"accounts-passwords", "hardware-devices", "common-actions"}));
}

TEST_F(SettingsDrawerReorderTest, ARefusedGestureShakesOnce)
{
    EXPECT_TRUE(reorder.refuseAutomaticGroupDrag("sound"));
    EXPECT_FALSE(reorder.refuseAutomaticGroupDrag("sound"));
    EXPECT_FALSE(reorder.refuseAutomaticGroupDrag("recent-used"));
    EXPECT_EQ(reorder.automaticGroupShake(), 1);
    EXPECT_EQ(reorder.refusedDragID(), QString("sound"));
    reorder.endRefusedGesture();
    EXPECT_TRUE(reorder.refuseAutomaticGroupDrag("recent-used"));
    EXPECT_EQ(reorder.refusedDragID(), QString("recent-used"));
    EXPECT_EQ(reorder.automaticGroupShake(), 2);
    reorder.finishAll();
    EXPECT_FALSE(reorder.isRefusingAutomaticGroupDrag());
}

} // namespace
} // namespace quaymark
