#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/BrowserTabShortcutAction.hpp"
#include "Services/Browsers/BrowserTabShortcutIdentityPolicy.hpp"
#include "Services/Browsers/BrowserTabShortcutPolicies.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"
#include "Services/Browsers/BrowserTabShortcutRepeatCoordinator.hpp"
#include "Services/Browsers/BrowserTabShortcutService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

using namespace quaymark;
using Action = BrowserTabShortcutAction;

namespace {

constexpr quint64 kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;
constexpr quint64 kCapsLock = 0x10000, kFunction = 0x800000, kKeypad = 0x200000;

GenericTabInfo tab(const QString& id, int index = 0, const QString& title = {}, std::optional<QString> url = std::nullopt)
{
    GenericTabInfo t;
    t.id = id;
    t.ownerPID = 733;
    t.windowID = 3102;
    t.index = index;
    t.title = title.isEmpty() ? id : title;
    t.url = std::move(url);
    return t;
}

BrowserTabShortcutTarget target(const QString& id)
{
    return BrowserTabShortcutTarget::generic(tab(id), {733, QStringLiteral("com.microsoft.edgemac"), QDateTime()});
}

} // namespace

TEST(BrowserTabShortcutAction, KeyPressesMatchExactlyTheFourModifiersOfAnAction)
{
    struct Case {
        quint16 keyCode;
        quint64 flags;
        std::optional<Action> action;
    };
    const QList<Case> cases{
        {13, kCommand, Action::close},
        {13, kCommand | kCapsLock, Action::close},
        {13, kCommand | kFunction | kKeypad, Action::close},
        {13, kCommand | kOption, std::nullopt},
        {13, kControl, std::nullopt},
        {13, 0, std::nullopt},
        {33, kCommand, Action::back},
        {30, kCommand, Action::forward},
        {17, kCommand | kShift, Action::reopenClosed},
        {17, kCommand, std::nullopt},
        {33, kCommand | kShift, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserTabShortcutActions::matching(c.keyCode, c.flags), c.action) << c.keyCode << " " << std::hex << c.flags;
}

TEST(BrowserTabShortcutAction, TheTableGivesEachActionItsPositionTextsAndHotKey)
{
    QStringList titles;
    for (std::size_t i = 0; i < BrowserTabShortcutActions::allCases.size(); ++i) {
        const Action action = BrowserTabShortcutActions::allCases[i];
        const auto& keys = BrowserTabShortcutActions::binding(action);
        EXPECT_EQ(keys.action, action);
        EXPECT_EQ(BrowserTabShortcutActions::position(action), int(i));
        EXPECT_EQ(keys.hotKeyIdentifier, 101u + i);
        // The menu modifier mask and the event flags are one value; the hot-key form matches it.
        EXPECT_EQ(keys.hotKeyModifiers == BrowserTabShortcutKeys::hotKeyCommandShift,
                  keys.eventFlags == BrowserTabShortcutKeys::commandShiftFlags);
        titles << BrowserTabShortcutActions::title(action);
        EXPECT_FALSE(BrowserTabShortcutActions::permissionFeatureName(action).isEmpty());
    }
    titles.removeDuplicates();
    EXPECT_EQ(titles.size(), 4);
}

TEST(BrowserTabShortcutBatchContinuationPolicy, ContinuesRightOfTheRightMostClosedTabElseLeftOfIt)
{
    const QStringList tabs{"A", "B", "C", "D", "E"};
    struct Case {
        QStringList tabs;
        QSet<QString> closing;
        std::optional<QString> successor;
    };
    const QList<Case> cases{
        {tabs, {"B", "D"}, QString("E")},
        {tabs, {"D", "E"}, QString("C")},
        {tabs, {"A"}, QString("B")},
        {tabs, {"A", "B", "C", "D", "E"}, std::nullopt},
        {tabs, {"Z"}, std::nullopt},
        {{"A", "B", "C"}, {"A", "C"}, QString("B")},
        {{}, {"A"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto next = BrowserTabShortcutBatchContinuationPolicy::successor(c.tabs, c.closing, [](const QString& s) { return s; });
        EXPECT_EQ(next, c.successor) << qPrintable(c.closing.values().join(','));
    }
}

TEST(BrowserTabShortcutIdentityPolicy, RefindsATabBySelectionThenUniqueAddressThenUniqueTitle)
{
    using C = BrowserTabShortcutIdentityCandidate;
    struct Case {
        const char* name;
        int cachedIndex;
        QString title;
        std::optional<QString> url;
        QList<C> candidates;
        std::optional<int> index;
    };
    const QList<Case> cases{
        {"selected at the cached index, title changed", 2, "Old", QString("u"), {{1, "Old", QString("u"), false}, {2, "New", {}, true}}, 2},
        {"shared address, title decides", 0, "B", QString("u"), {{0, "A", QString("u"), false}, {3, "B", QString("u"), false}}, 3},
        {"unique address", 0, "X", QString("v"), {{1, "X", QString("u"), false}, {4, "Y", QString("v"), false}}, 4},
        {"empty address: titles only", 0, "Y", QString(""), {{1, "", QString(""), false}, {4, "Y", {}, false}}, 4},
        {"ambiguous title", 0, "T", std::nullopt, {{1, "T", {}, false}, {2, "T", {}, false}}, std::nullopt},
        {"not there", 0, "T", std::nullopt, {{1, "U", {}, false}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserTabShortcutIdentityPolicy::matchingIndex(c.cachedIndex, c.title, c.url, c.candidates), c.index) << c.name;
}

TEST(BrowserTabShortcutTargetLivenessPolicy, ATargetLivesInItsOwnWindowByIdOrIdentity)
{
    GenericWindowTabsInfo window;
    window.id = 3102;
    window.ownerPID = 733;
    window.tabs = {tab("a", 0, "News"), tab("b", 1, "Maps", QString("https://maps.example/"))};
    GenericWindowTabsInfo single = window;
    single.tabs.clear();
    single.singleTab = tab("s", 0, "Only");
    GenericWindowTabsInfo otherProcess = window;
    otherProcess.ownerPID = 999;

    struct Case {
        const char* name;
        GenericTabInfo tab;
        GenericWindowTabsInfo window;
        bool alive;
    };
    const QList<Case> cases{
        {"same id", tab("a", 0, "News"), window, true},
        {"renamed id, same address", tab("old-b", 5, "Maps (1)", QString("https://maps.example/")), window, true},
        {"gone", tab("c", 2, "Recipes"), window, false},
        {"the single tab counts", tab("s", 0, "Only"), single, true},
        {"another process, same id", tab("a", 0, "News"), otherProcess, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BrowserTabShortcutTargetLivenessPolicy::contains(c.tab, c.window), c.alive) << c.name;
    GenericTabInfo elsewhere = tab("a", 0, "News");
    elsewhere.windowID = 1;
    EXPECT_FALSE(BrowserTabShortcutTargetLivenessPolicy::contains(elsewhere, window));
}

TEST(BrowserTabShortcutProcessIdentity, NamesOneProcessOfOneLaunch)
{
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(loaded.has_value());
    const auto desktop = *loaded;
    const auto workspace = desktop->platform().workspace;
    const QString edge = QStringLiteral("com.microsoft.edgemac");

    const auto identity = BrowserTabShortcutProcessIdentityReader::current(*workspace, 733, edge);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->bundleIdentifier, edge);
    EXPECT_TRUE(identity->launchDate.has_value());
    EXPECT_TRUE(BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, *identity));
    EXPECT_EQ(BrowserTabShortcutProcessIdentityReader::current(*workspace, 733, std::nullopt), identity);

    EXPECT_FALSE(BrowserTabShortcutProcessIdentityReader::current(*workspace, 733, QString("com.google.Chrome")));
    EXPECT_FALSE(BrowserTabShortcutProcessIdentityReader::current(*workspace, 424242, std::nullopt));

    auto relaunched = *identity;
    relaunched.launchDate = identity->launchDate->addSecs(5);
    EXPECT_FALSE(BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, relaunched));
    auto undated = *identity;
    undated.launchDate.reset();
    EXPECT_FALSE(BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, undated));

    ASSERT_TRUE(desktop->quit(733, true));
    EXPECT_FALSE(BrowserTabShortcutProcessIdentityReader::isCurrent(*workspace, *identity));
    EXPECT_FALSE(BrowserTabShortcutProcessIdentityReader::current(*workspace, 733, edge));
}

TEST(BrowserTabShortcutSelectionState, OnlyTheCurrentGenerationMovesOnOrClears)
{
    BrowserTabShortcutSelectionState state;
    const quint64 first = state.select(target("a"));
    EXPECT_EQ(first, 1u);
    EXPECT_TRUE(state.isCurrent(1));

    EXPECT_EQ(state.replace(target("b"), 1), std::optional<quint64>(2));
    EXPECT_EQ(state.selection->target, target("b"));
    EXPECT_EQ(state.replace(target("c"), 1), std::nullopt) << "a stale generation moves nothing";
    EXPECT_EQ(state.clearIfCurrent(1), std::nullopt);
    EXPECT_TRUE(state.selection.has_value());

    EXPECT_EQ(state.clearIfCurrent(2), std::optional<quint64>(3));
    EXPECT_FALSE(state.selection.has_value());
    EXPECT_FALSE(state.isCurrent(3)) << "no selection is current for anything";
    EXPECT_EQ(state.clear(), 4u);
}

TEST(BrowserTabShortcutRepeatCoordinator, QueuesRapidClosesAndRunsThemOneByOne)
{
    BrowserTabShortcutRepeatCoordinator repeats;
    const BrowserTabShortcutRepeatRequest press{Action::close, target("a"), 1};
    EXPECT_EQ(repeats.begin(press), press);
    EXPECT_EQ(repeats.begin(press), std::nullopt);
    EXPECT_EQ(repeats.begin(press), std::nullopt);
    EXPECT_EQ(repeats.queuedCount(Action::close), 2);

    // Each success moves to the tab active afterwards and runs one queued press there.
    const auto second = repeats.followUp(Action::close, 1, target("b"), 2);
    EXPECT_EQ(second, (BrowserTabShortcutRepeatRequest{Action::close, target("b"), 2}));
    EXPECT_EQ(repeats.followUp(Action::close, 1, target("x"), 9), std::nullopt) << "the old generation is done";
    const auto third = repeats.followUp(Action::close, 2, target("c"), 3);
    EXPECT_EQ(third, (BrowserTabShortcutRepeatRequest{Action::close, target("c"), 3}));
    EXPECT_EQ(repeats.followUp(Action::close, 3, target("d"), 4), std::nullopt);
    EXPECT_FALSE(repeats.hasActiveRequest(Action::close));
}

TEST(BrowserTabShortcutRepeatCoordinator, AFailureDropsTheQueueAndBackNeverQueues)
{
    BrowserTabShortcutRepeatCoordinator repeats;
    const BrowserTabShortcutRepeatRequest close{Action::close, target("a"), 4};
    ASSERT_TRUE(repeats.begin(close));
    ASSERT_FALSE(repeats.begin(close));
    repeats.cancel(Action::close, 3); // another generation: kept
    EXPECT_TRUE(repeats.hasActiveRequest(Action::close));
    repeats.cancel(Action::close, 4);
    EXPECT_FALSE(repeats.hasActiveRequest(Action::close));
    EXPECT_EQ(repeats.followUp(Action::close, 4, target("b"), 5), std::nullopt);

    const BrowserTabShortcutRepeatRequest back{Action::back, target("a"), 4};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(repeats.begin(back), back);
    EXPECT_FALSE(repeats.hasActiveRequest(Action::back));

    // A press under a newer generation starts over instead of queueing behind the old one.
    ASSERT_TRUE(repeats.begin({Action::reopenClosed, target("a"), 4}));
    EXPECT_TRUE(repeats.begin({Action::reopenClosed, target("b"), 5}));
    EXPECT_EQ(repeats.queuedCount(Action::reopenClosed), 0);
}

TEST(BrowserTabShortcutService, TheDefaultPosterSendsKeyDownThenKeyUpToTheProcessOnly)
{
    auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
    ASSERT_TRUE(loaded.has_value());
    const auto desktop = *loaded;
    const BrowserTabShortcutService service(nullptr, desktop->platform().keyEvents);
    auto& keys = desktop->keyEvents();
    keys.clear();

    const auto& back = BrowserTabShortcutActions::binding(Action::back);
    EXPECT_TRUE(service.eventPoster()(back.keyCode, back.eventFlags, 733));
    ASSERT_EQ(keys.posted().size(), 2);
    EXPECT_TRUE(keys.posted()[0].event.isKeyDown);
    EXPECT_FALSE(keys.posted()[1].event.isKeyDown);
    for (const auto& posted : keys.posted()) {
        EXPECT_EQ(posted.event.virtualKey, back.keyCode);
        EXPECT_EQ(posted.event.flags, back.eventFlags);
        EXPECT_EQ(posted.targetPid, std::optional<qint32>(733));
    }

    keys.clear();
    keys.setFailsToPost(true);
    EXPECT_FALSE(service.eventPoster()(back.keyCode, back.eventFlags, 733));
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_FALSE(BrowserTabShortcutService::defaultPoster(nullptr)(13, kCommand, 733)) << "no key source";

    int calls = 0;
    const BrowserTabShortcutService injected([&](quint16, quint64, qint32) { return ++calls > 0; });
    EXPECT_TRUE(injected.eventPoster()(13, kCommand, 1));
    EXPECT_EQ(calls, 1);
}
