#include "Quaymark/Stores/TabActionsFixture.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserTabShortcutProcessIdentity.hpp"

#include <QTimeZone>

// The tab keys' target: its generations, the gate and executor that learn of every change, the
// panel's keys following it, whether a target still lives, and the tab a multi-tab close goes on with.

using namespace appstatetest;

namespace {

const QString targetChromeBundle = QStringLiteral("com.google.Chrome");
const QString targetEdgeBundle = QStringLiteral("com.microsoft.edgemac");

ChromeTabInfo targetChromeTab(const QString& window, const QString& tabID, int index)
{
    ChromeTabInfo t;
    t.id = window + ":" + tabID;
    t.chromeWindowID = window;
    t.chromeTabID = tabID;
    t.index = index;
    t.title = "Tab " + tabID;
    t.url = "https://example.com/" + tabID;
    return t;
}

// Window "10" holds A B C D E.
ChromeWindowTabsInfo targetChromeWindow()
{
    ChromeWindowTabsInfo w;
    w.id = "10";
    w.chromeWindowID = "10";
    w.systemWindowID = 10;
    w.activeTabIndex = 1;
    int index = 1;
    for (const QString id : {"A", "B", "C", "D", "E"})
        w.tabs.append(targetChromeTab("10", id, index++));
    return w;
}

GenericTabInfo targetGenericTab(qint32 pid, quint32 window, const QString& id, int index)
{
    GenericTabInfo t;
    t.id = id;
    t.ownerPID = pid;
    t.windowID = window;
    t.index = index;
    t.title = "Page " + id;
    t.url = "https://example.org/" + id;
    t.bundleIdentifier = targetEdgeBundle;
    return t;
}

// A browser process with the launch date that tells its launches apart.
void startTargetBrowser(platform::SimulatedDesktop& desktop, const QString& bundleIdentifier, const QString& name)
{
    platform::SimulatedApplication app;
    app.info.bundleIdentifier = bundleIdentifier;
    app.info.name = name;
    app.info.bundlePath = QStringLiteral("/Applications/%1.app").arg(name);
    app.info.launchDate = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    app.isRunning = true; // the desktop gives it a free process id
    app.browserKind = platform::SimulatedBrowserKind::Chromium;
    desktop.installApplication(std::move(app));
}

struct TabShortcutTargetFixture : TabActionsFixture {
    qint32 chromePID = 0;
    qint32 edgePID = 0;
    BrowserTabShortcutProcessIdentity chromeProcess;
    BrowserTabShortcutProcessIdentity edgeProcess;
    // The panel's tab keys as the target's signal leaves them.
    bool keysTaken = false;
    int keyChanges = 0;

    void SetUp() override
    {
        TabActionsFixture::SetUp();
        startBrowser(targetChromeBundle, QStringLiteral("Google Chrome"));
        startBrowser(targetEdgeBundle, QStringLiteral("Microsoft Edge"));
        state().loadInitialRunningApps();
        for (const RunningAppInfo& app : state().runningApps()) {
            if (app.bundleIdentifier == targetChromeBundle)
                chromePID = app.pid;
            if (app.bundleIdentifier == targetEdgeBundle)
                edgePID = app.pid;
        }
        ASSERT_NE(chromePID, 0);
        ASSERT_NE(edgePID, 0);
        const auto workspace = h.desktop->platform().workspace;
        const auto chromeIdentity = BrowserTabShortcutProcessIdentityReader::current(*workspace, chromePID, targetChromeBundle);
        const auto edgeIdentity = BrowserTabShortcutProcessIdentityReader::current(*workspace, edgePID, targetEdgeBundle);
        ASSERT_TRUE(chromeIdentity && edgeIdentity);
        chromeProcess = *chromeIdentity;
        edgeProcess = *edgeIdentity;
        state().setChromeTabsByChromeWindowID({{"10", targetChromeWindow()}});
        QObject::connect(&state(), &AppState::browserTabShortcutTargetChanged, [this](bool taken) {
            keysTaken = taken;
            ++keyChanges;
        });
    }
    void startBrowser(const QString& bundleIdentifier, const QString& name) { startTargetBrowser(*h.desktop, bundleIdentifier, name); }
    BrowserTabShortcutTarget chrome(const QString& tabID) const
    {
        const auto tabs = state().chromeTabsByChromeWindowID().value("10").tabs;
        for (const auto& tab : tabs)
            if (tab.chromeTabID == tabID)
                return BrowserTabShortcutTarget::chrome(tab, chromeProcess);
        return BrowserTabShortcutTarget::chrome(targetChromeTab("10", tabID, 1), chromeProcess);
    }
    AppState& state() const { return *h.state; }
    quint64 gate() const { return state().browserTabInteractionGenerationGate()->latestGeneration(); }
    std::optional<QString> targetTabID() const
    {
        const auto& selection = state().browserTabShortcutSelectionState().selection;
        if (!selection)
            return std::nullopt;
        if (const auto* c = selection->target.asChrome())
            return c->tab.chromeTabID;
        return selection->target.asGeneric()->tab.id;
    }
};

} // namespace

// Every change of the target raises the generation by one; a stale generation changes nothing;
// the keys are taken by selecting, given back by either clearing and left alone by replacing; the
// gate follows every generation selecting, replacing and clearing produce.
TEST_F(TabShortcutTargetFixture, TheTargetMovesThroughItsGenerations)
{
    enum class Op { select, replace, clearIf, clear };
    struct Step {
        Op op;
        QString tab;           // the target selected or replaced with
        quint64 generation;    // the generation given to replace and clearIf
        bool succeeds;         // replace and clearIf: whether they took effect
        quint64 expectedState; // the state's generation afterwards
        std::optional<QString> expectedTarget;
        bool expectedKeys;
    };
    const QList<Step> steps{
        {Op::select, "A", 0, true, 1, "A", true},
        {Op::select, "B", 0, true, 2, "B", true},
        {Op::replace, "C", 1, false, 2, "B", true}, // stale
        {Op::replace, "C", 2, true, 3, "C", true},
        {Op::clearIf, {}, 2, false, 3, "C", true},  // stale: the keys stay
        {Op::clearIf, {}, 3, true, 4, std::nullopt, false},
        {Op::replace, "A", 4, false, 4, std::nullopt, false}, // nothing to replace
        {Op::clearIf, {}, 4, false, 4, std::nullopt, false},
        {Op::select, "D", 0, true, 5, "D", true},
        {Op::clear, {}, 0, true, 6, std::nullopt, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << "to generation " << step.expectedState);
        const int changesBefore = keyChanges;
        switch (step.op) {
        case Op::select:
            EXPECT_EQ(state().selectBrowserTabShortcutTarget(chrome(step.tab)), step.expectedState);
            break;
        case Op::replace: {
            const auto next = state().replaceBrowserTabShortcutTarget(chrome(step.tab), step.generation);
            EXPECT_EQ(next.has_value(), step.succeeds);
            if (next) {
                EXPECT_EQ(*next, step.expectedState);
            }
            EXPECT_EQ(keyChanges, changesBefore) << "replacing leaves the keys alone";
            break;
        }
        case Op::clearIf:
            EXPECT_EQ(state().clearBrowserTabShortcutTarget(step.generation), step.succeeds);
            if (!step.succeeds) {
                EXPECT_EQ(keyChanges, changesBefore) << "a stale clear leaves the keys alone";
            }
            break;
        case Op::clear:
            EXPECT_EQ(state().clearBrowserTabShortcutTargetNow(), step.expectedState);
            break;
        }
        const auto& selectionState = state().browserTabShortcutSelectionState();
        EXPECT_EQ(selectionState.generation, step.expectedState);
        EXPECT_EQ(targetTabID(), step.expectedTarget);
        if (selectionState.selection) {
            EXPECT_EQ(selectionState.selection->generation, selectionState.generation);
        }
        EXPECT_EQ(gate(), step.expectedState) << "the gate knows every generation";
        EXPECT_EQ(keysTaken, step.expectedKeys);
    }
}

// The close key takes a selection of two tabs or more as one batch; another key or a single tab
// leaves it, and clearing the target drops it.
TEST_F(TabShortcutTargetFixture, TheCloseKeyTakesASelectionOfTwoOrMoreAsOneBatch)
{
    const ChromeTabInfo b = chrome("B").asChrome()->tab;
    const ChromeTabInfo c = chrome("C").asChrome()->tab;
    const auto one = BrowserTabShortcutBatchSelection::chrome({b});
    const auto two = BrowserTabShortcutBatchSelection::chrome({b, c});

    state().updateBrowserTabShortcutSelection(QList<ChromeTabInfo>{b}, b);
    EXPECT_EQ(state().browserTabShortcutBatchSelection(), one);
    EXPECT_FALSE(state().takeBrowserTabShortcutCloseBatch(BrowserTabShortcutAction::close));
    EXPECT_EQ(state().browserTabShortcutBatchSelection(), one) << "one tab: the key acts on its target";

    state().updateBrowserTabShortcutSelection(QList<ChromeTabInfo>{b, c}, c);
    EXPECT_FALSE(state().takeBrowserTabShortcutCloseBatch(BrowserTabShortcutAction::back));
    EXPECT_EQ(state().browserTabShortcutBatchSelection(), two);
    EXPECT_EQ(state().takeBrowserTabShortcutCloseBatch(BrowserTabShortcutAction::close), two);
    EXPECT_FALSE(state().browserTabShortcutBatchSelection());

    state().updateBrowserTabShortcutSelection(QList<ChromeTabInfo>{b, c}, c);
    ASSERT_EQ(state().browserTabShortcutBatchSelection(), two);
    state().clearBrowserTabShortcutTarget();
    EXPECT_FALSE(state().browserTabShortcutBatchSelection());
}

// Replacing keeps the window's multi-selection, either clearing drops it.
TEST_F(TabShortcutTargetFixture, OnlyClearingDropsTheBatchSelection)
{
    const QList<ChromeTabInfo> tabs{chrome("B").asChrome()->tab, chrome("C").asChrome()->tab};
    const auto batch = BrowserTabShortcutBatchSelection::chrome(tabs);
    state().updateBrowserTabShortcutSelection(tabs, tabs.first());
    ASSERT_EQ(state().browserTabShortcutBatchSelection(), std::optional(batch));
    const quint64 g = state().browserTabShortcutSelectionState().generation;
    const auto replaced = state().replaceBrowserTabShortcutTarget(chrome("C"), g);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(state().browserTabShortcutBatchSelection(), std::optional(batch));
    EXPECT_FALSE(state().clearBrowserTabShortcutTarget(g)) << "g is stale";
    EXPECT_EQ(state().browserTabShortcutBatchSelection(), std::optional(batch));
    EXPECT_TRUE(state().clearBrowserTabShortcutTarget(*replaced));
    EXPECT_FALSE(state().browserTabShortcutBatchSelection().has_value());
}

// Work queued on the serial executor under a generation older than one invalidation announced
// does not run; the newest runs.
TEST_F(TabShortcutTargetFixture, ClearingTheTargetStopsWorkOfTheOlderGeneration)
{
    const quint64 old = state().selectBrowserTabShortcutTarget(chrome("A"));
    const quint64 cleared = state().clearBrowserTabShortcutTargetNow();
    ASSERT_GT(cleared, old);
    const auto executor = state().browserTabInteractionExecutor();
    auto stale = executor->perform(old, [] { return 1; });
    auto current = executor->perform(cleared, [] { return 2; });
    stale.waitForFinished();
    current.waitForFinished();
    EXPECT_FALSE(stale.result().has_value());
    EXPECT_EQ(current.result(), std::optional(2));
    EXPECT_FALSE(state().browserTabInteractionGenerationGate()->isCurrent(old));
}

// Choosing the target from the rows: the focused tab when it is among the window's selected
// rows, else the last of them; rows of other windows are dropped; none in the window clears.
TEST_F(TabShortcutTargetFixture, TheRowsChooseTheFocusedTabOrTheLastOfItsWindow)
{
    const auto tab = [this](const QString& id) { return chrome(id).asChrome()->tab; };
    struct Row {
        QList<ChromeTabInfo> rows;
        ChromeTabInfo focused;
        std::optional<QString> target;
        qsizetype batchCount;
    };
    const QList<Row> rows{
        {{tab("A"), tab("C"), tab("D")}, tab("C"), "C", 3},
        {{tab("A"), tab("D")}, tab("B"), "D", 2},
        {{tab("A"), targetChromeTab("20", "X", 1)}, tab("A"), "A", 1},
        {{targetChromeTab("20", "X", 1)}, tab("A"), std::nullopt, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.focused.chromeTabID.toStdString());
        state().selectBrowserTabShortcutTarget(chrome("E"));
        state().updateBrowserTabShortcutSelection(row.rows, row.focused);
        EXPECT_EQ(targetTabID(), row.target);
        const auto& batch = state().browserTabShortcutBatchSelection();
        EXPECT_EQ(batch ? batch->count() : 0, row.batchCount);
        EXPECT_EQ(keysTaken, row.target.has_value());
    }
}

// A target lives while its process runs and its tab is still listed in its own window.
TEST_F(TabShortcutTargetFixture, ATargetLivesWhileItsTabIsListedForItsProcess)
{
    const GenericTabInfo page = targetGenericTab(edgePID, 7, "p", 0);
    GenericWindowTabsInfo window{7, edgePID, false, {page, targetGenericTab(edgePID, 7, "q", 1)}, std::nullopt};
    GenericWindowTabsInfo foreignWindow = window;
    foreignWindow.ownerPID = edgePID + 1000;
    ChromeTabInfo renumbered = chrome("B").asChrome()->tab;
    renumbered.chromeTabID = "B2"; // same id, another Chrome tab id
    BrowserTabShortcutProcessIdentity relaunched = chromeProcess;
    relaunched.launchDate = chromeProcess.launchDate->addSecs(-60);

    struct Row {
        const char* name;
        BrowserTabShortcutTarget target;
        QHash<quint32, GenericWindowTabsInfo> genericWindows;
        bool current;
    };
    const QList<Row> rows{
        {"listed chrome tab", chrome("B"), {}, true},
        {"chrome tab with another chrome tab id", BrowserTabShortcutTarget::chrome(renumbered, chromeProcess), {}, false},
        {"chrome relaunched", BrowserTabShortcutTarget::chrome(chrome("B").asChrome()->tab, relaunched), {}, false},
        {"listed generic tab", BrowserTabShortcutTarget::generic(page, edgeProcess), {{7, window}}, true},
        {"generic window of another process", BrowserTabShortcutTarget::generic(page, edgeProcess), {{7, foreignWindow}}, false},
        {"generic window not listed", BrowserTabShortcutTarget::generic(page, edgeProcess), {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state().setGenericTabsByWindowID(row.genericWindows);
        EXPECT_EQ(state().isCurrentBrowserTabShortcutTarget(row.target), row.current);
    }
    EXPECT_TRUE(state().isCurrentChromeTab(chrome("B").asChrome()->tab));
    EXPECT_FALSE(state().isCurrentChromeTab(renumbered));
}

// After a multi-tab close the target goes on right of the right-most closed tab, else left of it,
// in the window as listed now; none when every tab closes or the families differ.
TEST_F(TabShortcutTargetFixture, AMultiTabCloseContinuesWithTheNearestSurvivor)
{
    const auto tabs = [this](const QStringList& ids) {
        QList<ChromeTabInfo> list;
        for (const QString& id : ids)
            list.append(chrome(id).asChrome()->tab);
        return list;
    };
    struct Row {
        QStringList closing;
        std::optional<QString> next;
    };
    const QList<Row> rows{
        {{"B", "D"}, "E"},
        {{"D", "E"}, "C"},
        {{"A"}, "B"},
        {{"A", "B", "C", "D", "E"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.closing.join(' ').toStdString());
        const auto next = state().browserTabShortcutContinuationTarget(
            BrowserTabShortcutBatchSelection::chrome(tabs(row.closing)), chrome("C"));
        EXPECT_EQ(next && next->asChrome() ? std::optional(next->asChrome()->tab.chromeTabID) : std::nullopt, row.next);
        if (next) {
            EXPECT_EQ(next->process(), chromeProcess);
        }
    }

    // Another browser's window: its single tab joins the tabs, all in index order.
    GenericWindowTabsInfo window{7, edgePID, false,
                                 {targetGenericTab(edgePID, 7, "r", 2), targetGenericTab(edgePID, 7, "p", 0)},
                                 targetGenericTab(edgePID, 7, "q", 1)};
    state().setGenericTabsByWindowID({{7, window}});
    const auto genericTarget = BrowserTabShortcutTarget::generic(targetGenericTab(edgePID, 7, "p", 0), edgeProcess);
    const auto genericNext = state().browserTabShortcutContinuationTarget(
        BrowserTabShortcutBatchSelection::generic({targetGenericTab(edgePID, 7, "p", 0)}), genericTarget);
    ASSERT_TRUE(genericNext && genericNext->asGeneric());
    EXPECT_EQ(genericNext->asGeneric()->tab.id, QString("q"));
    const auto lastClosed = state().browserTabShortcutContinuationTarget(
        BrowserTabShortcutBatchSelection::generic({targetGenericTab(edgePID, 7, "r", 2)}), genericTarget);
    ASSERT_TRUE(lastClosed && lastClosed->asGeneric());
    EXPECT_EQ(lastClosed->asGeneric()->tab.id, QString("q"));

    EXPECT_FALSE(state().browserTabShortcutContinuationTarget(BrowserTabShortcutBatchSelection::chrome(tabs({"B"})),
                                                              genericTarget))
        << "a Chrome batch does not continue another browser's target";
}

// A Chrome tab switch waiting for its permission check holds the Chrome tab keys back; when
// another request replaces the check before it is answered, the hold ends with it.
TEST_F(TabShortcutTargetFixture, AReplacedPermissionCheckLetsTheChromeKeysRunAgain)
{
    bool switched = false;
    const quint64 g = state().selectBrowserTabShortcutTarget(chrome("B"));
    state().runAfterChromeAutomationPermissionHoldingShortcutProbe(g, QStringLiteral("Switch Browser Tab"),
                                                                    PermissionResumePolicy::automaticOnce, {},
                                                                    [&] { switched = true; });
    ASSERT_TRUE(values().browserTabShortcutChromePermissionProbe.has_value());
    const int beepsBefore = beeps;
    state().performChromeBrowserShortcutAfterPermission(BrowserTabShortcutAction::back, chrome("B").asChrome()->tab,
                                                        chromeProcess, g, false);
    EXPECT_EQ(beeps, beepsBefore + 1) << "refused while the check is pending";

    // Another gated action takes the coordinator's pending place before the check ran.
    state().runAfterAccessibilityPermission(QStringLiteral("Activate Window"), PermissionResumePolicy::automaticOnce, {},
                                            {}, [] {});
    EXPECT_FALSE(values().browserTabShortcutChromePermissionProbe.has_value());
    settle();
    EXPECT_FALSE(switched);

    // An answered check ends the hold too.
    state().runAfterChromeAutomationPermissionHoldingShortcutProbe(g, QStringLiteral("Switch Browser Tab"),
                                                                    PermissionResumePolicy::automaticOnce, {},
                                                                    [&] { switched = true; });
    settle();
    EXPECT_TRUE(switched);
    EXPECT_FALSE(values().browserTabShortcutChromePermissionProbe.has_value());
}

// Close on a selection of several tabs takes their rows out at once, moves the target to the tab
// that follows them (or clears it, when none does) and ends the selection; the browser's side of
// the batch is Chrome's tab actions' to test. Each row starts afresh: a batch's answer from the
// browser changes what the next close may do.
struct CloseSelectionRow {
    const char* name;
    QStringList selected; // the last one is focused
    std::optional<QString> next;
};

struct TabShortcutTargetCloseSelection : TabShortcutTargetFixture, ::testing::WithParamInterface<CloseSelectionRow> {};

TEST_P(TabShortcutTargetCloseSelection, TakesItsRowsOutAndMovesTheTargetOn)
{
    const CloseSelectionRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(confirmCache());
    state().setChromeTabsByChromeWindowID({{"10", targetChromeWindow()}});
    QList<ChromeTabInfo> tabs;
    for (const QString& id : row.selected)
        tabs << chrome(id).asChrome()->tab;
    state().updateBrowserTabShortcutSelection(tabs, tabs.last());
    const quint64 selected = state().browserTabShortcutSelectionState().generation;

    state().performPanelBrowserTabShortcut(BrowserTabShortcutAction::close);

    QStringList left;
    for (const ChromeTabInfo& tab : state().chromeTabsByChromeWindowID().value("10").tabs)
        left << tab.chromeTabID;
    for (const QString& id : row.selected)
        EXPECT_FALSE(left.contains(id)) << qPrintable(id) << " still listed";
    EXPECT_EQ(state().browserTabShortcutSelectionState().generation, selected + 1);
    EXPECT_EQ(targetTabID(), row.next);
    EXPECT_EQ(keysTaken, row.next.has_value()) << "with nothing left the keys are given back";
    EXPECT_FALSE(state().browserTabShortcutBatchSelection().has_value());
}

INSTANTIATE_TEST_SUITE_P(Selections, TabShortcutTargetCloseSelection,
                         ::testing::Values(CloseSelectionRow{"TwoApart", {"B", "D"}, "E"},
                                           CloseSelectionRow{"TheLastTwo", {"D", "E"}, "C"},
                                           CloseSelectionRow{"Every", {"A", "B", "C", "D", "E"}, std::nullopt}),
                         [](const ::testing::TestParamInfo<CloseSelectionRow>& info) { return std::string(info.param.name); });

// A press on a target whose tab is no longer listed clears it with a beep and sends nothing.
TEST_F(TabShortcutTargetFixture, APressOnAGoneTabClearsTheTargetWithABeep)
{
    const quint64 actions = values().chromeTabActionGeneration;
    const auto tabs = QList<ChromeTabInfo>{chrome("B").asChrome()->tab, chrome("C").asChrome()->tab};
    state().updateBrowserTabShortcutSelection(tabs, tabs.first());
    ASSERT_TRUE(keysTaken);
    state().setChromeTabsByChromeWindowID({});
    const int beepsBefore = beeps;

    state().performPanelBrowserTabShortcut(BrowserTabShortcutAction::close);

    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_FALSE(state().hasBrowserTabShortcutSelection());
    EXPECT_FALSE(keysTaken);
    EXPECT_EQ(values().chromeTabActionGeneration, actions) << "no batch ran";
}

// A Chrome key whose tab Chrome's script cannot select: the target is cleared and Chrome's
// failure check starts, which holds further Chrome keys back with a beep until it is answered.
TEST_F(TabShortcutTargetFixture, AChromeKeyWhoseScriptFailsStartsTheFailureCheck)
{
    const quint64 g = state().selectBrowserTabShortcutTarget(chrome("B"));
    state().performChromeBrowserShortcutAfterPermission(BrowserTabShortcutAction::back, chrome("B").asChrome()->tab,
                                                        chromeProcess, g, false);
    state().browserTabInteractionExecutor()->waitUntilIdle();
    h.deliver();

    EXPECT_FALSE(state().hasBrowserTabShortcutSelection());
    EXPECT_FALSE(keysTaken);
    EXPECT_TRUE(values().isChromeAutomationFailureProbeInProgress);
    const int beepsBefore = beeps;
    const quint64 next = state().selectBrowserTabShortcutTarget(chrome("C"));
    state().performChromeBrowserShortcutAfterPermission(BrowserTabShortcutAction::close, chrome("C").asChrome()->tab,
                                                        chromeProcess, next, false);
    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_FALSE(state().browserTabShortcutRepeatCoordinator().hasActiveRequest(BrowserTabShortcutAction::close))
        << "a refused press leaves no repeat entry";
}

namespace {

// Answers every tab command with the result a test sets; tabs and windows always come forward.
struct ScriptedBrowser final : AccessibilityBrowserInteracting {
    std::atomic<BrowserInteractionResult> answer = BrowserInteractionResult::success;
    std::atomic<int> commands = 0;
    BrowserInteractionResult perform(BrowserInteractionCommand, qint32) override
    {
        ++commands;
        return answer;
    }
    bool restoreKeyboardFocus(const AccessibilityBrowserTabTarget&) override { return true; }
    bool bringTabForward(const AccessibilityBrowserTabTarget&, bool) override { return true; }
    bool bringWindowForward(const AccessibilityBrowserWindowTarget&) override { return true; }
};

struct GenericTabKeyResults : ::testing::Test {
    Harness h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    std::shared_ptr<ScriptedBrowser> browser = std::make_shared<ScriptedBrowser>();
    int beeps = 0;
    qint32 edgePID = 0;
    BrowserTabShortcutProcessIdentity edgeProcess;

    void SetUp() override
    {
        fullDiskAccess.apply(tabActionsSnapshot(FullDiskAccessEffectiveState::effective));
        startTargetBrowser(*h.desktop, targetEdgeBundle, QStringLiteral("Microsoft Edge"));
        const platform::Platform served = h.desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h.scheduler, {}});
        h.beforeCreate = [this, served](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.beep = [this] { ++beeps; };
            env.accessibilityTabsService = nullptr; // no tab strip to watch
            env.browserInteractionCoordinator = std::make_shared<BrowserInteractionCoordinator>(
                BrowserInteractionCoordinator::Dependencies{browser, served.workspace, [] { return true; },
                                                            [](const BrowserInteractionProcessIdentity&) { return true; },
                                                            nullptr, &h.scheduler.clock()});
        };
        h.create();
        h.state->loadInitialRunningApps();
        for (const RunningAppInfo& app : h.state->runningApps())
            if (app.bundleIdentifier == targetEdgeBundle)
                edgePID = app.pid;
        ASSERT_NE(edgePID, 0);
        const auto identity =
            BrowserTabShortcutProcessIdentityReader::current(*served.workspace, edgePID, targetEdgeBundle);
        ASSERT_TRUE(identity.has_value());
        edgeProcess = *identity;
    }
    void TearDown() override
    {
        h.state->browserInteractionCoordinator()->serializedFuture(edgePID, [] { return 0; }).waitForFinished();
    }
};

} // namespace

// What the browser's answer to a tab key does: a target that went stale or a browser that is gone
// clears the target, a failed command beeps, an overtaken one stays silent; no answer leaves a
// repeat entry behind.
TEST_F(GenericTabKeyResults, EachAnswerEndsThePressItsWay)
{
    using R = BrowserInteractionResult;
    struct Row {
        R answer;
        BrowserTabShortcutAction action;
        bool targetKept;
        int beeps;
    };
    const QList<Row> rows{
        {R::success, BrowserTabShortcutAction::back, true, 0},
        {R::success, BrowserTabShortcutAction::reopenClosed, true, 0}, // the target itself goes on
        {R::success, BrowserTabShortcutAction::close, false, 0},       // no tab seen afterwards
        {R::cancelled, BrowserTabShortcutAction::close, true, 0},
        {R::targetStale, BrowserTabShortcutAction::close, false, 1},
        {R::browserUnavailable, BrowserTabShortcutAction::back, false, 1},
        {R::commandUnavailable, BrowserTabShortcutAction::close, true, 1},
        {R::commandDisabled, BrowserTabShortcutAction::reopenClosed, true, 1},
        {R::invocationFailed, BrowserTabShortcutAction::close, true, 1},
        {R::timedOut, BrowserTabShortcutAction::back, true, 1},
        {R::permissionRequired, BrowserTabShortcutAction::close, true, 0},
    };
    const GenericTabInfo page = targetGenericTab(edgePID, 7, "p", 0);
    h.state->setGenericTabsByWindowID({{7, GenericWindowTabsInfo{7, edgePID, false, {page}, std::nullopt}}});
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << toString(row.answer).toStdString() << " to "
                                        << BrowserTabShortcutActions::position(row.action));
        browser->answer = row.answer;
        const int beepsBefore = beeps;
        const int commandsBefore = browser->commands;
        const quint64 g = h.state->selectBrowserTabShortcutTarget(BrowserTabShortcutTarget::generic(page, edgeProcess));

        h.state->performBrowserShortcutAfterPermission(row.action, page, edgeProcess, g, false);
        h.state->browserInteractionCoordinator()->serializedFuture(edgePID, [] { return 0; }).waitForFinished();
        h.deliver();

        EXPECT_EQ(browser->commands, commandsBefore + 1);
        EXPECT_EQ(h.state->hasBrowserTabShortcutSelection(), row.targetKept);
        EXPECT_EQ(beeps - beepsBefore, row.beeps);
        EXPECT_FALSE(h.state->browserTabShortcutRepeatCoordinator().hasActiveRequest(row.action));
    }
}
