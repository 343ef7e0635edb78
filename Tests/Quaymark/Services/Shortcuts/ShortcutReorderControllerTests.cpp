// The shortcuts widget's drags without widgets: a shortcut dragged over targets with the swap
// gate, its commit, cancel and refusals; an application from the drawer with its gap and drop.
#include "Services/Shortcuts/ShortcutReorderController.hpp"

#include "Services/Shortcuts/ShortcutAppInsertion.hpp"

#include "Models/Shortcuts/ShortcutDragPayload.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"

#include "Quaymark/Services/Shortcuts/ShortcutReorderTestState.hpp"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace quaymark::shortcut_drag_test;

namespace {

using Op = ShortcutReorderController::DropOperation;
constexpr auto common = ShortcutSection::common;
constexpr auto uncommon = ShortcutSection::uncommon;

std::unique_ptr<QMimeData> shortcutDrag(const QUuid& id)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QuaymarkPasteboardTypes::shortcut, ShortcutDragPayload::entryBytes(id));
    return data;
}

std::unique_ptr<QMimeData> appDrag(const LaunchpadAppDragPayload& payload)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QuaymarkPasteboardTypes::launchpadApp, payload.dragText().toUtf8());
    return data;
}

const LaunchpadAppDragPayload kEditor{QStringLiteral("editor.desktop"), QStringLiteral("  Editor \n"), std::nullopt,
                                      QStringLiteral("/usr/share/applications/editor.desktop")};

class ShortcutReorderControllerTest : public ::testing::Test {
protected:
    ShortcutReorderControllerTest()
    {
        ReorderSwapGate::lastSwapMouse.reset();
        state.value.shortcuts = letterItems(QStringLiteral("abcd"));
        ShortcutReorderController::Environment environment;
        environment.state = &state;
        environment.dragSession = &session;
        environment.clock = &clock;
        environment.motionAllowed = [this] { return motion; };
        environment.pointer = [this] { return pointer; };
        environment.dragWillBegin = [this] { calls << QStringLiteral("will begin"); };
        environment.beginDockOrderDrag = [this](const QString& key) { calls << QStringLiteral("dock begin ") + key; };
        environment.finishDockOrderDrag = [this](const QString& key) { calls << QStringLiteral("dock finish ") + key; };
        environment.home = QStringLiteral("/home/user");
        controller = std::make_unique<ShortcutReorderController>(std::move(environment));
        QObject::connect(controller.get(), &ShortcutReorderController::changed, [this](bool animated) {
            changes << animated;
        });
    }
    ~ShortcutReorderControllerTest() override { ReorderSwapGate::lastSwapMouse.reset(); }

    QStringList shown(ShortcutSection section = common) const
    {
        return titlesOf(controller->displayedShortcuts(section, controller->orderedShortcuts(section)));
    }
    // The pointer travels and time passes, as between two swaps of a real drag.
    void travel(double dx = 10, Duration time = Duration(400))
    {
        pointer += QPointF(dx, 0);
        clock.advance(time);
    }
    Op over(const QMimeData& data, QChar letter, double x = 5, ShortcutSection section = common)
    {
        return controller->updateShortcutDrop(data, QPointF(x, 5), section, letterID(letter), false);
    }

    ShortcutReorderTestState state;
    QuaymarkDragSession session;
    ManualClock clock;
    bool motion = true;
    QPointF pointer{100, 100};
    QStringList calls;
    QList<bool> changes;
    std::unique_ptr<ShortcutReorderController> controller;
};

TEST_F(ShortcutReorderControllerTest, ADragOntoANeighbourPreviewsTheSwapAndTheDropSavesIt)
{
    controller->beginPanelItemDrag(letterID('a'));
    EXPECT_EQ(calls, QStringList{QStringLiteral("will begin")}) << "no dock order drag outside the dock row";
    const auto data = shortcutDrag(letterID('a'));
    changes.clear();
    EXPECT_EQ(over(*data, 'b'), Op::move);
    EXPECT_EQ(shown(), (QStringList{"b", "a", "c", "d"}));
    EXPECT_EQ(changes, QList<bool>{true}) << "the tiles slide";
    EXPECT_EQ(state.settingsWrites, 0) << "a preview writes nothing";

    travel();
    EXPECT_EQ(over(*data, 'd'), Op::move);
    EXPECT_EQ(shown(), (QStringList{"b", "c", "d", "a"}));
    EXPECT_TRUE(controller->performShortcutDrop(*data, QPointF(5, 5), common, letterID('a'), false));
    EXPECT_EQ(state.titles(), (QStringList{"b", "c", "d", "a"}));
    EXPECT_EQ(state.settingsWrites, 1);
    EXPECT_EQ(state.uncommonWrites, 0) << "the section did not change";

    EXPECT_FALSE(controller->commitShortcutMove()) << "a drop commits at most once";
    controller->finishShortcutDrag();
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("dock finish "))) << "the dock order ignores a key it does not drag";
    EXPECT_FALSE(controller->reorder());
    EXPECT_EQ(shown(), (QStringList{"b", "c", "d", "a"}));
}

TEST_F(ShortcutReorderControllerTest, AfterASwapAnotherNeedsMoreThanTwoPointsOfTravelAndTheSwapGuard)
{
    controller->beginPanelItemDrag(letterID('a'));
    const auto data = shortcutDrag(letterID('a'));
    over(*data, 'b');
    ASSERT_EQ(shown(), (QStringList{"b", "a", "c", "d"}));

    const QPointF swappedAt = pointer;
    // Time enough, but the pointer rests, or moves two points only.
    clock.advance(Duration(1000));
    over(*data, 'c');
    EXPECT_EQ(shown(), (QStringList{"b", "a", "c", "d"})) << "the pointer holds still";
    pointer = swappedAt + QPointF(2, 0);
    over(*data, 'c');
    EXPECT_EQ(shown(), (QStringList{"b", "a", "c", "d"})) << "two points are not enough";
    pointer = swappedAt + QPointF(0, 2.5);
    over(*data, 'c');
    EXPECT_EQ(shown(), (QStringList{"b", "c", "a", "d"})) << "more than two points";

    // Travel enough, but within the guard's 0.3 s of the last swap.
    const QPointF second = pointer;
    pointer = second + QPointF(10, 0);
    clock.advance(Duration(299));
    over(*data, 'd');
    EXPECT_EQ(shown(), (QStringList{"b", "c", "a", "d"})) << "too soon after the swap";
    clock.advance(Duration(1));
    over(*data, 'd');
    EXPECT_EQ(shown(), (QStringList{"b", "c", "d", "a"})) << "0.3 s after the swap";
}

TEST_F(ShortcutReorderControllerTest, AMoveWithoutMotionStillPreviewsButDoesNotSlide)
{
    motion = false;
    controller->beginPanelItemDrag(letterID('a'));
    changes.clear();
    over(*shortcutDrag(letterID('a')), 'b');
    EXPECT_EQ(changes, QList<bool>{false});
    changes.clear();
    over(*shortcutDrag(letterID('a')), 'b');
    EXPECT_TRUE(changes.isEmpty()) << "a move that changes nothing stores nothing";
}

TEST_F(ShortcutReorderControllerTest, TheGridAndTheEndSlotPlaceTheShortcutOnlyWhereThePartSays)
{
    controller->beginPanelItemDrag(letterID('b'));
    const auto data = shortcutDrag(letterID('b'));
    EXPECT_EQ(controller->updateShortcutDrop(*data, {}, common, std::nullopt, false), Op::move);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "c", "d"})) << "the grid of a non-empty section moves nothing";
    EXPECT_EQ(controller->updateShortcutDrop(*data, {}, common, std::nullopt, true), Op::move);
    EXPECT_EQ(shown(), (QStringList{"a", "c", "d", "b"})) << "the end slot";
    EXPECT_TRUE(controller->performShortcutDrop(*data, {}, common, std::nullopt, false)) << "the draft is kept and committed";
    EXPECT_EQ(state.titles(), (QStringList{"a", "c", "d", "b"}));
}

TEST_F(ShortcutReorderControllerTest, ADropOnTheSavedOrderIsAcceptedAndWritesNothing)
{
    controller->beginPanelItemDrag(letterID('a'));
    EXPECT_TRUE(controller->performShortcutDrop(*shortcutDrag(letterID('a')), {}, common, std::nullopt, false));
    EXPECT_EQ(state.settingsWrites, 0);
    EXPECT_EQ(state.uncommonWrites, 0);
}

TEST_F(ShortcutReorderControllerTest, AnEndedDragLeavesTheSavedOrderAndDropsThePreview)
{
    for (const char* end : {"finish", "icon size"}) {
        controller->beginPanelItemDrag(letterID('a'));
        over(*shortcutDrag(letterID('a')), 'b');
        travel();
        controller->finishShortcutDrag();
        EXPECT_EQ(shown(), (QStringList{"a", "b", "c", "d"})) << end;
        EXPECT_FALSE(controller->isDraggingShortcut()) << end;
        EXPECT_FALSE(controller->performShortcutDrop(*shortcutDrag(letterID('a')), {}, common, std::nullopt, false))
            << end << ": no drag, no drop";
    }
    EXPECT_EQ(state.settingsWrites, 0);
}

TEST_F(ShortcutReorderControllerTest, StaleForeignAndUnknownShortcutDragsAreTurnedAway)
{
    // Another id than the dragged one, a broken entry, no entry at all.
    controller->beginPanelItemDrag(letterID('a'));
    auto broken = std::make_unique<QMimeData>();
    broken->setData(QuaymarkPasteboardTypes::shortcut, "not-a-uuid");
    for (const QMimeData* data : {shortcutDrag(letterID('b')).release(), broken.release(), new QMimeData}) {
        std::unique_ptr<const QMimeData> owned(data);
        EXPECT_EQ(over(*data, 'c'), Op::none);
        EXPECT_FALSE(controller->performShortcutDrop(*data, {}, common, letterID('c'), false));
    }
    EXPECT_EQ(shown(), (QStringList{"a", "b", "c", "d"}));
    controller->finishShortcutDrag();

    // A shortcut that is not in its section's saved list (its value is empty): the drag runs,
    // every target turns it away.
    state.value.shortcuts[1].value.clear();
    controller->beginPanelItemDrag(letterID('b'));
    EXPECT_TRUE(controller->isDraggingShortcut());
    EXPECT_FALSE(controller->reorder());
    EXPECT_EQ(over(*shortcutDrag(letterID('b')), 'c'), Op::none);
    EXPECT_FALSE(controller->performShortcutDrop(*shortcutDrag(letterID('b')), {}, common, letterID('c'), false));
    EXPECT_EQ(state.settingsWrites, 0);
}

TEST_F(ShortcutReorderControllerTest, ACommitIsRefusedWhenItsTargetWentAwayDuringTheDrag)
{
    controller->beginPanelItemDrag(letterID('a'));
    const auto data = shortcutDrag(letterID('a'));
    over(*data, 'c');
    state.value.shortcuts.removeAt(2); // 'c' was deleted elsewhere
    EXPECT_FALSE(controller->performShortcutDrop(*data, {}, common, std::nullopt, false));
    EXPECT_EQ(state.titles(), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(state.settingsWrites, 0);
}

TEST_F(ShortcutReorderControllerTest, ACommitIntoAnEmptyCommonSectionGoesBeforeTheFirstUncommonShortcut)
{
    state.value.shortcuts = letterItems(QStringLiteral("xab"));
    state.uncommon = {letterID('x'), letterID('a'), letterID('b')};
    controller->beginPanelItemDrag(letterID('b'));
    const auto data = shortcutDrag(letterID('b'));
    EXPECT_EQ(controller->updateShortcutDrop(*data, {}, common, std::nullopt, false), Op::move)
        << "over an empty section the grid takes the shortcut to its end";
    EXPECT_EQ(shown(), QStringList{"b"});
    EXPECT_TRUE(controller->performShortcutDrop(*data, {}, common, std::nullopt, false));
    EXPECT_EQ(state.titles(), (QStringList{"b", "x", "a"}));
    EXPECT_FALSE(state.uncommon.contains(letterID('b'))) << "marked common";
    EXPECT_EQ(state.uncommonWrites, 1);
}

TEST_F(ShortcutReorderControllerTest, InTheDockRowTheDockOrderRunsTheShortcutsDragAndTheTrashRefuses)
{
    controller->setDockRowMode(true);
    controller->beginPanelItemDrag(letterID('a'));
    controller->finishShortcutDrag();
    const QString key = QStringLiteral("s:") + letterID('a').toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("will begin"), QStringLiteral("dock begin ") + key,
                                  QStringLiteral("dock finish ") + key}));

    int shakes = 0;
    QObject::connect(controller.get(), &ShortcutReorderController::trashShakeRequested, [&] { ++shakes; });
    controller->refuseTrashDrag();
    controller->refuseTrashDrag();
    EXPECT_EQ(controller->trashShakeCount(), 2) << "one whole shake per attempt";
    EXPECT_EQ(shakes, 2);
    EXPECT_FALSE(controller->isDraggingShortcut());
}

// ---- Applications from the drawer -------------------------------------------------------------------

TEST_F(ShortcutReorderControllerTest, AnApplicationOpensAGapBeforeOrAfterTheTileByThePointersSide)
{
    session.publishLaunchpadAppDrag(kEditor);
    const auto data = appDrag(kEditor);
    EXPECT_EQ(controller->updateShortcutDrop(*data, {}, common, std::nullopt, false), Op::generic);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "c", "d", "Editor"})) << "entering over the grid: the gap at the end";
    EXPECT_EQ(over(*data, 'b', 13.9), Op::generic);
    EXPECT_EQ(shown(), (QStringList{"a", "Editor", "b", "c", "d"})) << "left half of a 28-point tile: before it";
    EXPECT_EQ(over(*data, 'b', 14.1), Op::generic);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "Editor", "c", "d"})) << "right half: after it";
    controller->updateShortcutDrop(*data, {}, common, std::nullopt, false);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "Editor", "c", "d"})) << "the grid of a non-empty section leaves the gap";
    const QUuid gap = controller->launchpadShortcutShadow()->id();
    controller->updateShortcutDrop(*data, {}, common, gap, false);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "Editor", "c", "d"})) << "over the gap itself nothing moves";

    state.value.shortcutIconSize = 64;
    over(*data, 'd', 30);
    EXPECT_EQ(shown(), (QStringList{"a", "b", "c", "Editor", "d"})) << "half of a 64-point tile is 32";
    EXPECT_EQ(state.settingsWrites, 0) << "the gap writes nothing";
}

TEST_F(ShortcutReorderControllerTest, ADropInsertsANewApplicationShortcutInFrontOfTheTileAfterTheGap)
{
    session.publishLaunchpadAppDrag(kEditor);
    const auto data = appDrag(kEditor);
    over(*data, 'c', 1);
    EXPECT_TRUE(controller->performShortcutDrop(*data, QPointF(1, 5), common, letterID('c'), false));
    EXPECT_EQ(state.titles(), (QStringList{"a", "b", "Editor", "c", "d"}));
    const ShortcutItem& added = state.value.shortcuts[2];
    EXPECT_EQ(added.kind, ShortcutKind::app);
    EXPECT_EQ(added.symbolName, QStringLiteral("app.fill"));
    EXPECT_EQ(added.value, kEditor.appPath);
    EXPECT_FALSE(added.iconImagePath || added.iconStyle || added.textIcon || added.defaultIconImagePath);
    EXPECT_FALSE(controller->launchpadShortcutShadow());
    EXPECT_FALSE(session.launchpadAppPayload()) << "the drawer's drag is ended";

    // With the gap last the application goes behind the section's last shortcut.
    LaunchpadAppDragPayload viewer{QStringLiteral("viewer"), QStringLiteral("Viewer"), std::nullopt,
                                   QStringLiteral("/usr/share/applications/viewer.desktop")};
    state.value.shortcuts.append(letterItem('u'));
    state.uncommon = {letterID('u')};
    session.publishLaunchpadAppDrag(viewer);
    controller->updateShortcutDrop(*appDrag(viewer), {}, common, std::nullopt, true);
    EXPECT_TRUE(controller->performShortcutDrop(*appDrag(viewer), {}, common, std::nullopt, true));
    EXPECT_EQ(state.titles(), (QStringList{"a", "b", "Editor", "c", "d", "Viewer", "u"}));
}

TEST_F(ShortcutReorderControllerTest, AForeignOrStaleApplicationPayloadIsTurnedAway)
{
    // Nothing published: a drag another program made up.
    EXPECT_EQ(over(*appDrag(kEditor), 'b'), Op::none);
    EXPECT_FALSE(controller->performShortcutDrop(*appDrag(kEditor), {}, common, letterID('b'), false));
    // Published, but the drop carries another application under the same id.
    session.publishLaunchpadAppDrag(kEditor);
    LaunchpadAppDragPayload forged = kEditor;
    forged.appPath = QStringLiteral("/tmp/evil.desktop");
    EXPECT_EQ(over(*appDrag(forged), 'b'), Op::none);
    EXPECT_FALSE(controller->performShortcutDrop(*appDrag(forged), {}, common, letterID('b'), false));
    EXPECT_FALSE(controller->launchpadShortcutShadow());
    EXPECT_EQ(state.settingsWrites, 0);
    EXPECT_EQ(state.titles(), (QStringList{"a", "b", "c", "d"}));
}

TEST_F(ShortcutReorderControllerTest, ADrawerLinkOrAnAlreadyPinnedApplicationIsMovedNotDoubled)
{
    struct Case {
        const char* name;
        LaunchpadAppDragPayload payload;
    };
    ShortcutItem editor = letterItem('e', ShortcutKind::app);
    editor.value = QStringLiteral("~/.local/share/applications/editor.desktop");
    const QList<Case> cases{
        {"a drawer link", {DrawerLinkApp::linkID(editor.id), QStringLiteral("Editor"), std::nullopt, QStringLiteral("/dev/null/x")}},
        {"the same application", {QStringLiteral("editor"), QStringLiteral("Another name"), std::nullopt,
                                  QStringLiteral("/home/user/.local/share/applications/editor.desktop")}},
    };
    for (const Case& c : cases) {
        state.value.shortcuts = letterItems(QStringLiteral("abc"));
        state.value.shortcuts.append(editor);
        state.uncommon = {editor.id};
        session.publishLaunchpadAppDrag(c.payload);
        const auto data = appDrag(c.payload);
        over(*data, 'a', 20);
        EXPECT_TRUE(controller->performShortcutDrop(*data, QPointF(20, 5), common, letterID('a'), false)) << c.name;
        EXPECT_EQ(state.titles(), (QStringList{"a", "e", "b", "c"})) << c.name;
        EXPECT_EQ(state.value.shortcuts[1], editor) << c.name << ": the same shortcut, unchanged";
        EXPECT_FALSE(state.uncommon.contains(editor.id)) << c.name << ": marked common";
    }
}

TEST_F(ShortcutReorderControllerTest, ALinkInItsOwnSectionShowsTheGapInPlaceOfItsTile)
{
    const ShortcutItem b = state.value.shortcuts[1];
    const LaunchpadAppDragPayload link{DrawerLinkApp::linkID(b.id), QStringLiteral("B"), std::nullopt, QStringLiteral("/dev/null/b")};
    session.publishLaunchpadAppDrag(link);
    over(*appDrag(link), 'd', 20);
    EXPECT_EQ(shown(), (QStringList{"a", "c", "d", "b"}));
}

TEST_F(ShortcutReorderControllerTest, AnApplicationWithoutANameOrPathOpensNoGapAndAddsNothing)
{
    for (const auto& payload : {LaunchpadAppDragPayload{QStringLiteral("x"), QStringLiteral(" "), std::nullopt, QStringLiteral("/a.desktop")},
                                LaunchpadAppDragPayload{QStringLiteral("x"), QStringLiteral("X"), std::nullopt, QStringLiteral("\n")},
                                LaunchpadAppDragPayload{DrawerLinkApp::linkID(letterID('z')), QStringLiteral("Gone"), std::nullopt,
                                                        QStringLiteral("/dev/null/z")}}) {
        session.publishLaunchpadAppDrag(payload);
        EXPECT_EQ(over(*appDrag(payload), 'b'), Op::generic);
        EXPECT_FALSE(controller->launchpadShortcutShadow()) << payload.id.toStdString();
        controller->performShortcutDrop(*appDrag(payload), {}, common, letterID('b'), false);
        EXPECT_FALSE(session.launchpadAppPayload()) << "the drawer's drag ends";
    }
    EXPECT_EQ(state.settingsWrites, 0);
}

TEST_F(ShortcutReorderControllerTest, TheGapGoesWhenAShortcutDragStartsOrTheDrawersDragEnds)
{
    session.publishLaunchpadAppDrag(kEditor);
    over(*appDrag(kEditor), 'b');
    ASSERT_TRUE(controller->launchpadShortcutShadow());
    controller->beginPanelItemDrag(letterID('a'));
    EXPECT_FALSE(controller->launchpadShortcutShadow());
    EXPECT_FALSE(session.launchpadAppPayload()) << "a shortcut drag ends the drawer's drag";
    controller->finishShortcutDrag();

    session.publishLaunchpadAppDrag(kEditor);
    over(*appDrag(kEditor), 'b');
    ASSERT_TRUE(controller->launchpadShortcutShadow());
    session.finishLaunchpadAppDrag();
    EXPECT_FALSE(controller->launchpadShortcutShadow()) << "the drawer's drag ended elsewhere";
}

TEST_F(ShortcutReorderControllerTest, EveryInsertionDropsUnusedShortcutsButNeverOnesTheUserMade)
{
    ShortcutItem titledEmpty = letterItem('t');
    titledEmpty.value.clear();
    state.value.shortcuts.insert(1, ShortcutItem::empty());
    state.value.shortcuts.insert(2, titledEmpty);
    session.publishLaunchpadAppDrag(kEditor);
    controller->addLaunchpadShortcutAtShadow(kEditor);
    EXPECT_EQ(state.titles(), (QStringList{"a", "t", "b", "c", "d", "Editor"}));
    EXPECT_EQ(state.settingsWrites, 1) << "one write";
}

TEST_F(ShortcutReorderControllerTest, TheShowingCleanUpSavesOnlyWhenAShortcutWent)
{
    controller->removeUnusedEmptyPlaceholdersFromSettings();
    EXPECT_EQ(state.settingsWrites, 0);
    state.value.shortcuts.append(ShortcutItem::empty());
    controller->removeUnusedEmptyPlaceholdersFromSettings();
    EXPECT_EQ(state.settingsWrites, 1);
    EXPECT_EQ(state.titles(), (QStringList{"a", "b", "c", "d"}));
}

// The insertion the dock row's drop zone runs (through the dock order's state).
TEST_F(ShortcutReorderControllerTest, TheDockRowsDropAnswersTheExistingTileOrAppendsOneBehindTheCommonShortcuts)
{
    state.value.shortcuts.append(letterItem('u'));
    state.uncommon = {letterID('u')};
    state.value.shortcuts.append(ShortcutItem::empty());
    const QString key = *ShortcutAppInsertion::addQuickApp(state, kEditor, QStringLiteral("/home/user"));
    ASSERT_EQ(state.titles(), (QStringList{"a", "b", "c", "d", "Editor", "u"})) << "behind the last common, placeholder gone";
    EXPECT_EQ(key, QStringLiteral("s:") + state.value.shortcuts[4].id.toString(QUuid::WithoutBraces).toUpper());
    const int writes = state.settingsWrites;
    EXPECT_EQ(ShortcutAppInsertion::addQuickApp(state, kEditor, QStringLiteral("/home/user")), key) << "already in the row: its key, nothing changes";
    EXPECT_EQ(state.settingsWrites, writes);
    EXPECT_EQ(ShortcutAppInsertion::addQuickApp(state, {QStringLiteral("x"), QStringLiteral(""), std::nullopt, QStringLiteral("/x.desktop")},
                                                QStringLiteral("/home/user")),
              std::nullopt);
}

} // namespace
