#include "Views/RunningAppsList/Tiles/RunningAppTileDrop.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

QList<RunningAppInfo> tileDropRunning(const QStringList& ids)
{
    QList<RunningAppInfo> apps;
    for (const auto& id : ids) {
        RunningAppInfo app;
        app.id = id;
        app.name = id;
        apps.append(app);
    }
    return apps;
}

const QStringList tileDropABCD{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};

} // namespace

TEST(RunningAppTileDrop, ASlotPlacesTheDraggedTileInFrontOfTheFirstOtherTileFromThere)
{
    const struct {
        int slot;
        QStringList draft;
        std::optional<QString> target;
        bool changed;
    } cases[] = {
        {0, {"B", "A", "C", "D"}, QStringLiteral("A"), true},
        {-3, {"B", "A", "C", "D"}, QStringLiteral("A"), true},
        // Just before and just after the dragged tile: it stays.
        {1, tileDropABCD, QStringLiteral("C"), false},
        {2, tileDropABCD, QStringLiteral("C"), false},
        {3, {"A", "C", "B", "D"}, QStringLiteral("D"), true},
        {4, {"A", "C", "D", "B"}, std::nullopt, true},
        {9, {"A", "C", "D", "B"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        auto reorder = RunningAppTileDrop::begin(QStringLiteral("B"), tileDropABCD);
        ASSERT_TRUE(reorder);
        std::optional<QString> dropTarget = QStringLiteral("B");
        EXPECT_EQ(RunningAppTileDrop::targetForSlot(tileDropABCD, QStringLiteral("B"), c.slot), c.target);
        EXPECT_EQ(RunningAppTileDrop::moveDraggedHorizontalApp(reorder, c.slot, dropTarget), c.changed);
        EXPECT_EQ(reorder->draft().value(RunningAppTileDrop::appsSection), c.draft);
        EXPECT_EQ(dropTarget, c.changed ? c.target : std::optional<QString>(QStringLiteral("B")));
    }
}

TEST(RunningAppTileDrop, WithoutAReorderAMoveDoesNothing)
{
    std::optional<RunningAppTileDrop::Session> none;
    std::optional<QString> dropTarget;
    EXPECT_FALSE(RunningAppTileDrop::moveDraggedHorizontalApp(none, 0, dropTarget));
    EXPECT_EQ(dropTarget, std::nullopt);
    EXPECT_FALSE(RunningAppTileDrop::begin(QStringLiteral("Z"), tileDropABCD)) << "a tile the strip does not show";
}

TEST(RunningAppTileDrop, OnlyTheStripsOwnTileDragIsTaken)
{
    RunningAppInfo b;
    b.id = QStringLiteral("B");
    RunningAppInfo c;
    c.id = QStringLiteral("C");
    const auto reorder = RunningAppTileDrop::begin(b.id, tileDropABCD);
    const std::optional<RunningAppTileDrop::Session> noReorder;
    QMimeData text;
    text.setText(b.id);
    const auto ownPayload = QuaymarkDragProvider::runningAppPasteboardItem(b);
    const auto otherPayload = QuaymarkDragProvider::runningAppPasteboardItem(c);
    const struct {
        const char* name;
        std::optional<QString> dragged;
        const std::optional<RunningAppTileDrop::Session>* reorder;
        const QMimeData* data;
        bool accepted;
    } cases[] = {
        {"own tile", b.id, &reorder, ownPayload.get(), true},
        {"another source's tile", b.id, &reorder, otherPayload.get(), false},
        {"plain text", b.id, &reorder, &text, false},
        {"no tile dragged", std::nullopt, &reorder, ownPayload.get(), false},
        {"no reorder", b.id, &noReorder, ownPayload.get(), false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(RunningAppTileDrop::acceptsDrag(k.dragged, *k.reorder, *k.data), k.accepted) << k.name;
    EXPECT_EQ(QuaymarkDragProvider::runningAppString(*ownPayload), b.id);
    EXPECT_EQ(QuaymarkDragProvider::runningAppString(text), std::nullopt);
}

TEST(RunningAppTileDrop, ADropStoresTheMergedOrderOnlyWhenItMovedTheTile)
{
    const struct {
        const char* name;
        QString dragged;
        int slot;
        QStringList saved;
        QStringList running;
        bool hadResult;
        std::optional<QStringList> written;
    } cases[] = {
        {"D dropped first", "D", 0, tileDropABCD, tileDropABCD, true, QStringList{"D", "A", "B", "C"}},
        {"dropped where it started", "B", 2, tileDropABCD, tileDropABCD, true, std::nullopt},
        // A saved id whose application quit drops out; one running but never saved follows.
        {"quit and new applications", "A", 9, {"A", "Gone", "B", "C"}, {"A", "B", "C", "E"}, true,
         QStringList{"B", "C", "E", "A"}},
        {"nothing saved yet", "C", 0, {}, {"A", "B", "C"}, true, QStringList{"C", "A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<RunningAppInfo> running = tileDropRunning(c.running);
        QStringList latest;
        for (const auto& app : RunningAppsListModel::inSavedOrder(running, c.saved))
            latest.append(app.id);
        auto reorder = RunningAppTileDrop::begin(c.dragged, latest);
        ASSERT_TRUE(reorder);
        std::optional<QString> dropTarget;
        RunningAppTileDrop::moveDraggedHorizontalApp(reorder, c.slot, dropTarget);
        const auto outcome = RunningAppTileDrop::commitRunningAppDrop(reorder, latest, c.saved, running);
        EXPECT_EQ(outcome.hadResult, c.hadResult);
        EXPECT_EQ(outcome.orderToWrite, c.written);
        EXPECT_TRUE(reorder->isCommitted());
        // Once committed, nothing more moves or is written.
        EXPECT_FALSE(RunningAppTileDrop::moveDraggedHorizontalApp(reorder, 0, dropTarget));
        EXPECT_FALSE(RunningAppTileDrop::commitRunningAppDrop(reorder, latest, c.saved, running).hadResult);
    }
}

TEST(RunningAppTileDrop, ADropWhoseTileQuitMeanwhileStoresNothing)
{
    auto reorder = RunningAppTileDrop::begin(QStringLiteral("B"), tileDropABCD);
    std::optional<QString> dropTarget;
    RunningAppTileDrop::moveDraggedHorizontalApp(reorder, 0, dropTarget);
    const QStringList latest{"A", "C", "D"};
    const auto outcome = RunningAppTileDrop::commitRunningAppDrop(reorder, latest, tileDropABCD, tileDropRunning(latest));
    EXPECT_FALSE(outcome.hadResult);
    EXPECT_EQ(outcome.orderToWrite, std::nullopt);
    std::optional<RunningAppTileDrop::Session> none;
    EXPECT_FALSE(RunningAppTileDrop::commitRunningAppDrop(none, latest, tileDropABCD, tileDropRunning(latest)).hadResult);
}

TEST(RunningAppTileDrop, StoredListsKeepTheFirstOfRepeatedIDs)
{
    EXPECT_EQ(RunningAppTileDrop::withoutRepeats({"A", "B", "A", "C"}), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(RunningAppTileDrop::withoutRepeats({}), QStringList{});
}
