#include "Services/TabMoves/ChromeTabMoveEngine.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace quaymark;

namespace {

ChromeTabInfo chromeMoveTab(const QString& window, const QString& id, int index, bool active = false)
{
    ChromeTabInfo tab;
    tab.id = window + ":" + id;
    tab.chromeWindowID = window;
    tab.chromeTabID = id;
    tab.index = index;
    tab.title = "Title " + id;
    tab.isActive = active;
    return tab;
}

ScriptableChromiumWindowIdentity engineSnapshotWindow(const QString& id, int tabs, const QString& firstTabID, int activeTabIndex = 1,
                                                const QString& mode = "normal")
{
    ScriptableChromiumWindowIdentity window;
    window.windowID = id;
    window.mode = mode;
    window.activeTabIndex = activeTabIndex;
    for (int i = 0; i < tabs; ++i) {
        const QString tabID = i == 0 ? firstTabID : id + "-" + QString::number(i + 1);
        window.tabs.append({tabID, i + 1, "Tab " + tabID, "https://" + tabID + ".example/"});
    }
    return window;
}

// Window "A" (system window 11) with 5 tabs a-1 .. a-5, window "B" (system window 22) with 3.
struct ChromeMoveEngineFixture : ::testing::Test {
    QList<ScriptableChromiumWindowIdentity> snapshots{engineSnapshotWindow("A", 5, "A-1"), engineSnapshotWindow("B", 3, "B-1")};
    QList<WindowInfo> windows{{11, 512, "Google Chrome", QString("com.google.Chrome"), "Window A", {}},
                              {22, 512, "Google Chrome", QString("com.google.Chrome"), "Window B", {}}};

    ChromeTabMoveIntent intent(const QString& sourceWindow, int sourceSlot, const QString& destination,
                               std::optional<int> targetSlot, BrowserTabDropPosition position) const
    {
        ChromeTabMoveIntent i;
        i.source = chromeMoveTab(sourceWindow, sourceWindow + "-" + QString::number(sourceSlot + 1), sourceSlot + 1);
        i.destination.chromeWindowID = destination;
        i.destination.systemWindowID = destination == "A" ? 11 : 22;
        if (targetSlot)
            i.target = chromeMoveTab(destination, destination + "-" + QString::number(*targetSlot + 1), *targetSlot + 1);
        i.position = position;
        i.windows = windows;
        return i;
    }
};

} // namespace

TEST_F(ChromeMoveEngineFixture, ResolutionPlacesTheTabByTheSnapshotOrRefuses)
{
    using P = BrowserTabDropPosition;
    struct Case {
        const char* name;
        ChromeTabMoveIntent intent;
        std::optional<int> expectedIndex;
    };
    const Case cases[] = {
        {"same window, 1 before 4", intent("A", 1, "A", 4, P::before), 4},
        {"same window, 3 after 0", intent("A", 3, "A", 0, P::after), 2},
        {"same window, last tab to the end changes nothing", intent("A", 4, "A", std::nullopt, P::end), std::nullopt},
        {"same window, before itself", intent("A", 2, "A", 2, P::before), std::nullopt},
        {"same window, first to the end", intent("A", 0, "A", std::nullopt, P::end), 5},
        {"same window, before the first", intent("A", 3, "A", 0, P::before), 1},
        {"other window, to the end", intent("A", 1, "B", std::nullopt, P::end), 4},
        {"other window, before its first", intent("A", 1, "B", 0, P::before), 1},
        {"other window, after its last", intent("A", 1, "B", 2, P::after), 4},
        {"before without a target", intent("A", 1, "B", std::nullopt, P::before), std::nullopt},
        {"after without a target", intent("A", 1, "B", std::nullopt, P::after), std::nullopt},
    };
    for (const auto& c : cases) {
        const auto resolved = ChromeTabMoveEngine::resolve(c.intent, snapshots, Duration(777));
        ASSERT_EQ(resolved.has_value(), c.expectedIndex.has_value()) << c.name;
        if (!resolved)
            continue;
        EXPECT_EQ(resolved->expectedIndex, *c.expectedIndex) << c.name;
        EXPECT_EQ(resolved->sourceIndex, c.intent.source.index - 1) << c.name;
        EXPECT_EQ(resolved->destinationWindowID, c.intent.destination.chromeWindowID) << c.name;
        EXPECT_EQ(resolved->deadline, Duration(777)) << c.name;
        EXPECT_EQ(resolved->ownerPID, 512) << c.name;
        EXPECT_EQ(resolved->expectedURL, "https://" + c.intent.source.chromeTabID + ".example/") << c.name;
    }
}

TEST_F(ChromeMoveEngineFixture, AmbiguousOrMissingIdentitiesAreNotResolved)
{
    using P = BrowserTabDropPosition;
    const auto base = intent("A", 1, "B", 0, P::before);
    ASSERT_TRUE(ChromeTabMoveEngine::resolve(base, snapshots, Duration(0)));

    struct Case {
        const char* name;
        std::function<void(ChromeTabMoveIntent&, QList<ScriptableChromiumWindowIdentity>&)> change;
    };
    const Case cases[] = {
        {"source tab in two windows", [](auto&, auto& s) { s[1].tabs[2].tabID = "A-2"; }},
        {"source tab gone", [](auto& i, auto&) { i.source.chromeTabID = "gone"; }},
        {"destination window twice", [](auto&, auto& s) { s.append(engineSnapshotWindow("B", 1, "B-x")); }},
        {"destination window gone", [](auto& i, auto&) { i.destination.chromeWindowID = "C"; }},
        {"two system windows with the number", [](auto& i, auto&) { i.windows.append(i.windows[1]); }},
        {"no system window", [](auto& i, auto&) { i.windows.removeLast(); }},
        {"target named in another window", [](auto& i, auto&) { i.target->chromeWindowID = "A"; }},
        {"target shown in another window", [](auto& i, auto&) { i.target->chromeTabID = "A-3"; }},
        {"target twice in the destination", [](auto&, auto& s) { s[1].tabs[2].tabID = "B-1"; }},
    };
    for (const auto& c : cases) {
        auto i = base;
        auto s = snapshots;
        c.change(i, s);
        EXPECT_FALSE(ChromeTabMoveEngine::resolve(i, s, Duration(0))) << c.name;
    }
}

TEST_F(ChromeMoveEngineFixture, TheDestinationTitleFallsBackFromTheActiveSnapshotTabToTheSystemWindow)
{
    auto i = intent("A", 1, "B", std::nullopt, BrowserTabDropPosition::end);
    EXPECT_EQ(ChromeTabMoveEngine::resolve(i, snapshots, Duration(0))->destinationTitle, "Tab B-1");

    auto noActive = snapshots;
    noActive[1].activeTabIndex = 9;
    EXPECT_EQ(ChromeTabMoveEngine::resolve(i, noActive, Duration(0))->destinationTitle, "Window B");
    i.destination.tabs = {chromeMoveTab("B", "B-1", 1), chromeMoveTab("B", "B-2", 2, true)};
    EXPECT_EQ(ChromeTabMoveEngine::resolve(i, noActive, Duration(0))->destinationTitle, "Title B-2");
    i.destination.tabs.clear();
    i.windows.append({99, 512, "Google Chrome", QString("com.google.Chrome"), "Other", {}});
    i.destination.systemWindowID = 99;
    i.windows[2].title.clear();
    EXPECT_EQ(ChromeTabMoveEngine::resolve(i, noActive, Duration(0))->destinationTitle, "");

    const auto incognito = QList{engineSnapshotWindow("A", 5, "A-1"), engineSnapshotWindow("B", 3, "B-1", 1, "Incognito")};
    const auto crossing = ChromeTabMoveEngine::resolve(intent("A", 1, "B", std::nullopt, BrowserTabDropPosition::end), incognito,
                                                       Duration(0));
    ASSERT_TRUE(crossing);
    EXPECT_FALSE(crossing->sourceIsIncognito);
    EXPECT_TRUE(crossing->destinationIsIncognito) << "the mode compares without case";
}

namespace {

// Adapters that record what they were asked and answer as told.
struct ChromeMoveRecordingAdapters {
    ManualClock* clock = nullptr;
    Duration snapshotTakes{0};
    std::optional<QList<ScriptableChromiumWindowIdentity>> snapshot;
    QList<bool> reorderAnswers{true, true};
    ChromeCrossWindowMoveResult crossAnswer = ChromeCrossWindowMoveResult::failed();
    BrowserTabMoveResult reopenAnswer = BrowserTabMoveResult::reopened();
    QList<ChromeResolvedTabMove> reorders;
    int crossCalls = 0;
    int reopenCalls = 0;

    ChromeTabMoveEngineAdapters make()
    {
        ChromeTabMoveEngineAdapters adapters;
        adapters.snapshot = [this](const ChromeTabMoveIntent&) {
            clock->advance(snapshotTakes);
            return snapshot;
        };
        adapters.reorder = [this](const ChromeResolvedTabMove& move) {
            reorders.append(move);
            return reorderAnswers.value(reorders.size() - 1, false);
        };
        adapters.moveBetweenWindows = [this](const ChromeResolvedTabMove&) {
            ++crossCalls;
            return crossAnswer;
        };
        adapters.reopenAcrossPrivacy = [this](const ChromeResolvedTabMove&) {
            ++reopenCalls;
            return reopenAnswer;
        };
        return adapters;
    }
};

} // namespace

TEST_F(ChromeMoveEngineFixture, EachKindOfMoveTakesItsAdapterAndTranslatesItsAnswer)
{
    using P = BrowserTabDropPosition;
    using R = ChromeTabMoveEngineResult;
    const auto incognito = QList{engineSnapshotWindow("A", 5, "A-1"), engineSnapshotWindow("B", 3, "B-1", 1, "incognito")};
    struct Case {
        const char* name;
        ChromeTabMoveIntent intent;
        QList<ScriptableChromiumWindowIdentity> snapshot;
        QList<bool> reorderAnswers;
        ChromeCrossWindowMoveResult cross;
        BrowserTabMoveResult reopen;
        R result;
        int reorders, crosses, reopens;
    };
    const Case cases[] = {
        {"reorder done", intent("A", 1, "A", 4, P::before), snapshots, {true}, {}, {}, R::moved, 1, 0, 0},
        {"reorder not confirmed", intent("A", 1, "A", 4, P::before), snapshots, {false}, {}, {}, R::failed, 1, 0, 0},
        {"a move that changes nothing", intent("A", 4, "A", std::nullopt, P::end), snapshots, {true}, {}, {}, R::failed, 0, 0, 0},
        {"between windows where asked", intent("A", 1, "B", 0, P::before), snapshots, {}, ChromeCrossWindowMoveResult::moved(1), {},
         R::moved, 0, 1, 0},
        {"between windows, reordered after", intent("A", 1, "B", 0, P::before), snapshots, {true},
         ChromeCrossWindowMoveResult::moved(4), {}, R::moved, 1, 1, 0},
        {"between windows, reorder failed", intent("A", 1, "B", 0, P::before), snapshots, {false},
         ChromeCrossWindowMoveResult::moved(4), {}, R::partiallyMoved, 1, 1, 0},
        {"between windows failed", intent("A", 1, "B", 0, P::before), snapshots, {}, ChromeCrossWindowMoveResult::failed(), {},
         R::failed, 0, 1, 0},
        {"into incognito, reopened", intent("A", 1, "B", 0, P::before), incognito, {}, {}, BrowserTabMoveResult::reopened(),
         R::reopened, 0, 0, 1},
        {"into incognito, source stayed", intent("A", 1, "B", 0, P::before), incognito, {}, {},
         BrowserTabMoveResult::openedButSourceNotClosed(), R::partiallyMoved, 0, 0, 1},
        {"into incognito, failed", intent("A", 1, "B", 0, P::before), incognito, {}, {},
         BrowserTabMoveResult::failed(BrowserTabMoveFailure::urlUnavailable), R::failed, 0, 0, 1},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        ChromeMoveRecordingAdapters recording;
        recording.clock = &clock;
        recording.snapshot = c.snapshot;
        recording.reorderAnswers = c.reorderAnswers;
        recording.crossAnswer = c.cross;
        recording.reopenAnswer = c.reopen;
        EXPECT_EQ(ChromeTabMoveEngine::execute(recording.make(), clock, c.intent), c.result) << c.name;
        EXPECT_EQ(recording.reorders.size(), c.reorders) << c.name;
        EXPECT_EQ(recording.crossCalls, c.crosses) << c.name;
        EXPECT_EQ(recording.reopenCalls, c.reopens) << c.name;
    }
}

TEST_F(ChromeMoveEngineFixture, TheFollowUpReorderStartsWhereTheTabLandedAndKeepsTheDeadline)
{
    ManualClock clock;
    clock.advance(Duration(5000));
    ChromeMoveRecordingAdapters recording;
    recording.clock = &clock;
    recording.snapshot = snapshots;
    recording.crossAnswer = ChromeCrossWindowMoveResult::moved(2);
    // Dropped after B's third tab: expected at 4, landed at 2.
    ASSERT_EQ(ChromeTabMoveEngine::execute(recording.make(), clock, intent("A", 1, "B", 2, BrowserTabDropPosition::after)),
              ChromeTabMoveEngineResult::moved);
    ASSERT_EQ(recording.reorders.size(), 1);
    EXPECT_EQ(recording.reorders[0].sourceIndex, 1);
    EXPECT_EQ(recording.reorders[0].expectedIndex, 4);
    EXPECT_EQ(recording.reorders[0].sourceWindowID, "A") << "only the index changes";
    EXPECT_EQ(recording.reorders[0].deadline, Duration(5000) + ChromeTabMoveEngine::otherWindowBudget);
}

TEST_F(ChromeMoveEngineFixture, ASlowSnapshotOrNoneEndsTheMoveBeforeAnyAction)
{
    struct Case {
        const char* name;
        ChromeTabMoveIntent intent;
        Duration snapshotTakes;
        bool hasSnapshot;
        ChromeTabMoveEngineResult result;
    };
    using P = BrowserTabDropPosition;
    const Case cases[] = {
        {"inside a window, past 1.4 s", intent("A", 1, "A", 4, P::before), Duration(1400), true, ChromeTabMoveEngineResult::failed},
        {"inside a window, just in time", intent("A", 1, "A", 4, P::before), Duration(1399), true, ChromeTabMoveEngineResult::moved},
        {"between windows, 1.4 s is in time", intent("A", 1, "B", 0, P::before), Duration(1400), true,
         ChromeTabMoveEngineResult::moved},
        {"between windows, past 2 s", intent("A", 1, "B", 0, P::before), Duration(2000), true, ChromeTabMoveEngineResult::failed},
        {"no snapshot", intent("A", 1, "A", 4, P::before), Duration(0), false, ChromeTabMoveEngineResult::failed},
    };
    for (const auto& c : cases) {
        ManualClock clock;
        ChromeMoveRecordingAdapters recording;
        recording.clock = &clock;
        recording.snapshotTakes = c.snapshotTakes;
        if (c.hasSnapshot)
            recording.snapshot = snapshots;
        recording.crossAnswer = ChromeCrossWindowMoveResult::moved(1);
        EXPECT_EQ(ChromeTabMoveEngine::execute(recording.make(), clock, c.intent), c.result) << c.name;
        const bool acted = !recording.reorders.isEmpty() || recording.crossCalls > 0 || recording.reopenCalls > 0;
        EXPECT_EQ(acted, c.result != ChromeTabMoveEngineResult::failed) << c.name;
    }
}

TEST_F(ChromeMoveEngineFixture, MovesRunOneAtATimeOnTheEnginesQueueAndAnswerOnce)
{
    ManualClock clock;
    ChromeMoveRecordingAdapters recording;
    recording.clock = &clock;
    recording.snapshot = snapshots;
    auto adapters = recording.make();
    std::thread::id snapshotThread;
    auto snapshot = adapters.snapshot;
    adapters.snapshot = [&snapshotThread, snapshot](const ChromeTabMoveIntent& i) {
        snapshotThread = std::this_thread::get_id();
        return snapshot(i);
    };
    ChromeTabMoveEngine engine(adapters, clock);
    std::promise<ChromeTabMoveEngineResult> first;
    std::promise<ChromeTabMoveEngineResult> second;
    int answers = 0;
    engine.move(intent("A", 1, "A", 4, BrowserTabDropPosition::before), [&](ChromeTabMoveEngineResult r) {
        ++answers;
        first.set_value(r);
    });
    engine.move(intent("A", 4, "A", std::nullopt, BrowserTabDropPosition::end), [&](ChromeTabMoveEngineResult r) {
        ++answers;
        second.set_value(r);
    });
    EXPECT_EQ(first.get_future().get(), ChromeTabMoveEngineResult::moved);
    EXPECT_EQ(second.get_future().get(), ChromeTabMoveEngineResult::failed);
    EXPECT_EQ(answers, 2);
    EXPECT_NE(snapshotThread, std::this_thread::get_id()) << "never on the caller's thread";
}
