#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Support/LogSince.hpp"

#include <gtest/gtest.h>


#include <latch>
#include <utility>

// Actions on the tabs of browsers other than Chrome, and batches over several tabs, on the demo
// desktop: each reaches the simulated browser by its own route, and the cached lists, beeps and
// permission guidance follow the outcome.

using namespace appstatetest;

namespace generic_tab_actions_tests {

constexpr qint32 gtaEdgePID = 733;
constexpr qint32 gtaSafariPID = 845;
constexpr qint32 gtaDiaPID = 1520;
constexpr qint32 gtaChromePID = 512;
const QString gtaEdge = QStringLiteral("com.microsoft.edgemac");
const QString gtaDia = QStringLiteral("company.thebrowser.dia");

struct GenericTabActionsFixture : ::testing::Test {
    std::unique_ptr<Harness> h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    int beeps = 0;
    QStringList guidedFeatures;

    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value());
        h = std::make_unique<Harness>(*loaded);
        h->desktop->setAutomationPermission(gtaEdge, platform::PermissionStatus::Allowed);
        FullDiskAccessSnapshot granted;
        granted.effectiveState = FullDiskAccessEffectiveState::effective;
        granted.systemStatus = platform::PermissionStatus::Allowed;
        granted.generation = 1;
        fullDiskAccess.apply(granted);
        const platform::Platform served = h->desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h->scheduler,
            [this](const PermissionActionRequest& r) { guidedFeatures.append(r.featureName); }});
        h->beforeCreate = [this, served](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.beep = [this] { ++beeps; };
            DiaTabsService::Dependencies dia;
            dia.scriptRunner = served.scriptRunner;
            dia.workspace = served.workspace;
            dia.accessibility = served.accessibility;
            env.diaTabsService = std::make_shared<DiaTabsService>(std::move(dia));
            env.seams.panel = h->panel;
            env.browserWindowInventory = std::make_shared<BrowserWindowInventoryService>(BrowserWindowInventoryService::standard(
                served.windowServer, served.permissions, env.accessibilityService,
                std::make_shared<SkyLightSpaceAPI>(served.windowServer)));
            env.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(h->runtime.get());
        };
        h->create(false);
        state().updateFullDiskAccessSnapshot(granted);
        state().loadInitialRunningApps();
        ASSERT_FALSE(state().runningApps().isEmpty());
        scanBrowserWindows();
        readTabs();
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2)); }

    AppState& state() { return *h->state; }
    void scanBrowserWindows()
    {
        state().refreshRunningApps(false, false);
        h->settleAccessProbes();
        state().reconcileBrowserProgramAccess(state().runningApps());
        auto snapshots = state().browserProgramAccessByID();
        for (BrowserProgramAccessSnapshot& snapshot : snapshots)
            snapshot.state = BrowserProgramAccessState::unlocked;
        state().applyBrowserProgramAccessSnapshots(snapshots);
        state().refreshBrowserWindowInventory(true, std::nullopt);
        h->deliver();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        h->deliver();
    }
    // The program's own forced reads of Dia's and the other browsers' tabs.
    void readTabs()
    {
        state().refreshDiaTabs(state().runningApps(), true, false);
        state().refreshAccessibilityTabs(state().runningApps(), true, false);
        settle();
    }
    // The permission check, the work queued on every browser process's executor and what it
    // sent back, a few rounds (an outcome may queue more work).
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            h->advance(Duration(0));
            for (const RunningAppInfo& app : state().runningApps())
                state().browserInteractionCoordinator()->serializedFuture(app.pid, [] { return 0; }).waitForFinished();
            state().browserTabInteractionExecutor()->waitUntilIdle();
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        }
        h->advance(Duration(0));
    }
    void settleCheck() { h->advance(Duration(0)); }
    // Holds a process's executor until released (at the latest when it goes out of scope).
    class HeldExecutor {
    public:
        explicit HeldExecutor(std::shared_ptr<std::latch> gate) : m_gate(std::move(gate)) {}
        HeldExecutor(const HeldExecutor&) = delete;
        HeldExecutor& operator=(const HeldExecutor&) = delete;
        ~HeldExecutor() { release(); }
        void release()
        {
            if (std::exchange(m_held, false))
                m_gate->count_down();
        }

    private:
        std::shared_ptr<std::latch> m_gate;
        bool m_held = true;
    };
    std::unique_ptr<HeldExecutor> holdExecutor(qint32 pid)
    {
        auto gate = std::make_shared<std::latch>(1);
        (void)state().browserInteractionCoordinator()->serializedFuture(pid, [gate] {
            gate->wait();
            return 0;
        });
        return std::make_unique<HeldExecutor>(gate);
    }
    // A tab of the window that is not the selected one.
    GenericTabInfo unselectedTab(quint32 window) const
    {
        for (const GenericTabInfo& t : h->state->genericTabsByWindowID().value(window).allTabs())
            if (!t.isSelected)
                return t;
        ADD_FAILURE() << "no unselected tab in " << window;
        return {};
    }

    std::optional<GenericTabInfo> cachedTab(quint32 window, const QString& title) const
    {
        const auto found = h->state->genericTabsByWindowID().constFind(window);
        if (found == h->state->genericTabsByWindowID().constEnd())
            return std::nullopt;
        for (const GenericTabInfo& tab : found->allTabs())
            if (tab.title.startsWith(title))
                return tab;
        return std::nullopt;
    }
    GenericTabInfo tab(quint32 window, const QString& title) const
    {
        const auto found = cachedTab(window, title);
        EXPECT_TRUE(found.has_value()) << window << " " << title.toStdString();
        return found.value_or(GenericTabInfo{});
    }
    QStringList cachedTitles(quint32 window) const
    {
        QStringList titles;
        for (const GenericTabInfo& t : h->state->genericTabsByWindowID().value(window).allTabs())
            titles << t.title;
        return titles;
    }
    QStringList browserTitles(quint32 window) const
    {
        const auto guard = h->desktop->lock();
        QStringList titles;
        if (const auto* w = h->desktop->browserWindowFor(window))
            for (const auto& t : w->tabs)
                titles << t.title;
        return titles;
    }
    bool browserTabLoading(quint32 window, const QString& title) const
    {
        const auto guard = h->desktop->lock();
        if (const auto* w = h->desktop->browserWindowFor(window))
            for (const auto& t : w->tabs)
                if (t.title == title)
                    return t.isLoading;
        return false;
    }
    QString activeBrowserTitle(quint32 window) const
    {
        const auto guard = h->desktop->lock();
        const auto* w = h->desktop->browserWindowFor(window);
        return w ? w->tabs.at(w->activeTabIndex - 1).title : QString();
    }
    // The private windows of a browser process.
    int privateWindows(qint32 pid) const
    {
        const auto guard = h->desktop->lock();
        int count = 0;
        for (const auto* window : h->desktop->windowsOf(pid))
            if (const auto* browserWindow = h->desktop->browserWindowFor(window->number))
                count += browserWindow->mode == QStringLiteral("incognito") ? 1 : 0;
        return count;
    }
    bool listsWindow(quint32 number) const
    {
        for (const RunningAppInfo& app : h->state->runningApps())
            for (const WindowInfo& window : app.windows)
                if (window.id == number)
                    return true;
        return false;
    }
    const QSet<QString>& pendingClosed() const { return h->state->genericTabInventoryValues().pendingClosedGenericTabIDs; }
};

TEST_F(GenericTabActionsFixture, ClosingATabTakesItOutOfTheBrowserAndTheList)
{
    struct Case {
        const char* what;
        quint32 window;
        QString title;
    };
    const Case cases[] = {
        {"an Edge tab through its close button", 3102, QStringLiteral("Recipes: Shakshuka")},
        {"a Safari tab through its close button", 4101, QStringLiteral("WebKit Blog")},
        {"a Dia tab through Dia's script", 10101, QStringLiteral("Design review notes")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GenericTabInfo closing = tab(c.window, c.title);
        ASSERT_TRUE(browserTitles(c.window).contains(c.title));
        auto held = holdExecutor(closing.ownerPID);
        state().close(closing);
        settleCheck();
        EXPECT_TRUE(pendingClosed().contains(closing.lastingID())) << "hidden while the close runs";
        held->release();
        settle();
        EXPECT_FALSE(browserTitles(c.window).contains(c.title));
        EXPECT_FALSE(cachedTab(c.window, c.title).has_value());
        EXPECT_EQ(cachedTitles(c.window), browserTitles(c.window));
        EXPECT_TRUE(pendingClosed().isEmpty());
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(guidedFeatures.isEmpty());
}

// A page still loading in a browser read through accessibility shows its tab's loading mark until
// a read finds it loaded; the marks of other browsers' tabs stay as their own reads left them.
TEST_F(GenericTabActionsFixture, ATabWhosePageIsLoadingIsMarkedUntilAReadFindsItLoaded)
{
    const platform::SimulatedBrowserWindow* window = h->desktop->browserWindowFor(3102);
    ASSERT_NE(window, nullptr);
    const QString shownTab = window->tabs.at(window->activeTabIndex - 1).id;
    const auto selected = [&]() -> std::optional<GenericTabInfo> {
        for (const GenericTabInfo& t : h->state->genericTabsByWindowID().value(3102).allTabs())
            if (t.isSelected)
                return t;
        return std::nullopt;
    };
    ASSERT_TRUE(selected());
    EXPECT_FALSE(state().tabValues().diaLoadingTabIDs.contains(selected()->id));

    ASSERT_TRUE(h->desktop->setTabLoading(gtaEdgePID, shownTab, true));
    readTabs();
    ASSERT_TRUE(selected());
    EXPECT_TRUE(state().tabValues().diaLoadingTabIDs.contains(selected()->id));

    ASSERT_TRUE(h->desktop->setTabLoading(gtaEdgePID, shownTab, false));
    readTabs();
    ASSERT_TRUE(selected());
    EXPECT_FALSE(state().tabValues().diaLoadingTabIDs.contains(selected()->id));
}

TEST_F(GenericTabActionsFixture, ClosingAWindowsLastTabClosesTheWindowAndForgetsIt)
{
    state().close(tab(3101, QStringLiteral("Team Calendar")));
    settle();
    ASSERT_EQ(browserTitles(3101), QStringList{QStringLiteral("Quarterly planning — Docs")});
    ASSERT_TRUE(h->state->genericTabsByWindowID().value(3101).singleTab.has_value()) << "the one tab left";

    state().close(tab(3101, QStringLiteral("Quarterly planning")));
    settle();
    EXPECT_EQ(h->desktop->window(3101), nullptr) << "the window's close button was pressed";
    EXPECT_FALSE(listsWindow(3101));
    EXPECT_FALSE(h->state->genericTabsByWindowID().contains(3101));
    EXPECT_EQ(beeps, 0);
}

TEST_F(GenericTabActionsFixture, ATabTheAccessibilityCloseLeftOpenIsClosedByScriptOrBeeps)
{
    // Edge's tab buttons lose their close buttons and take no selection: an unselected tab can be
    // neither pressed closed nor selected for the close key, and stays open.
    auto traits = h->desktop->browserBehavior().traits(gtaEdgePID);
    traits.tabButtonsHaveCloseButtons = false;
    traits.ignoresTabPress = true;
    traits.ignoresTabValue = true;
    h->desktop->browserBehavior().setTraits(gtaEdgePID, traits);
    const GenericTabInfo first = unselectedTab(3103);
    state().close(first);
    settle();
    EXPECT_FALSE(browserTitles(3103).contains(first.title)) << "Edge's own script closed it";
    EXPECT_FALSE(cachedTab(3103, first.title).has_value());
    EXPECT_EQ(beeps, 0);

    // Edge's automation refused: the guidance for it opens and the tab stays.
    readTabs();
    h->desktop->setAutomationPermission(gtaEdge, platform::PermissionStatus::Denied);
    const GenericTabInfo second = unselectedTab(3103);
    state().close(second);
    settle();
    EXPECT_TRUE(browserTitles(3103).contains(second.title));
    EXPECT_EQ(guidedFeatures, QStringList{QStringLiteral("Close Browser Tab")});

    // A tab that names no browser has no script route: a beep, no request.
    readTabs();
    GenericTabInfo anonymous = unselectedTab(3103);
    anonymous.bundleIdentifier.reset();
    EXPECT_FALSE(state().canCloseGenericTabUsingAutomation(anonymous));
    guidedFeatures.clear();
    state().close(anonymous);
    settle();
    EXPECT_TRUE(browserTitles(3103).contains(anonymous.title));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(guidedFeatures.isEmpty());
    EXPECT_FALSE(flow->pendingRequest().has_value());
}

TEST_F(GenericTabActionsFixture, AFailedDiaCloseBeeps)
{
    // Dia no longer has the tab's window: its close script fails.
    GenericTabInfo gone = tab(10102, QStringLiteral("Harbour webcam"));
    h->desktop->setAutomationPermission(gtaDia, platform::PermissionStatus::Allowed);
    const auto held = holdExecutor(gtaDiaPID);
    state().close(gone);
    settleCheck();
    ASSERT_TRUE(h->desktop->closeWindow(10102));
    held->release();
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(pendingClosed().isEmpty());
}

TEST_F(GenericTabActionsFixture, WorkOvertakenByANewerTabInteractionLeavesTheBrowserAlone)
{
    // A reload started while the close waits for Edge's executor overtakes it: the reload runs,
    // the close does nothing but drop its mark.
    const QStringList before = browserTitles(3102);
    const GenericTabInfo closing = tab(3102, QStringLiteral("Maps — Harbour"));
    auto held = holdExecutor(gtaEdgePID);
    state().close(closing);
    settleCheck();
    ASSERT_TRUE(pendingClosed().contains(closing.lastingID()));
    state().reload(tab(3102, QStringLiteral("News")));
    settleCheck();
    held->release();
    settle();
    EXPECT_EQ(browserTitles(3102), before);
    EXPECT_TRUE(browserTabLoading(3102, QStringLiteral("News — Technology")));
    EXPECT_TRUE(pendingClosed().isEmpty()) << "the mark goes with the skipped close";
    EXPECT_TRUE(cachedTab(3102, QStringLiteral("Maps — Harbour")).has_value());

    // Clearing the tab keys' target overtakes work still queued as well.
    held = holdExecutor(gtaEdgePID);
    state().duplicate(tab(3102, QStringLiteral("Recipes")));
    settleCheck();
    (void)state().clearBrowserTabShortcutTargetNow();
    held->release();
    settle();
    EXPECT_EQ(browserTitles(3102), before);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(guidedFeatures.isEmpty());
}

TEST_F(GenericTabActionsFixture, ADiaIdentifierInOtherLetterCasesTakesDiasRoute)
{
    GenericTabInfo dia = tab(10101, QStringLiteral("Inbox"));
    dia.bundleIdentifier = QStringLiteral("Company.TheBrowser.DIA");
    GenericTabInfo anonymous = tab(3102, QStringLiteral("News"));
    anonymous.bundleIdentifier.reset();
    const auto asksDiasAutomation = [&] {
        if (!flow->pendingRequest())
            return false;
        for (const QuaymarkPermission& p : flow->pendingRequest()->permissions)
            if (p.kind == QuaymarkPermission::Kind::automation && p.targetBundleIdentifier.compare(gtaDia, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    struct Case {
        const char* what;
        std::function<void(const GenericTabInfo&)> act;
    };
    const Case cases[] = {
        {"close", [&](const GenericTabInfo& t) { state().close(t); }},
        {"reload", [&](const GenericTabInfo& t) { state().reload(t); }},
        {"duplicate", [&](const GenericTabInfo& t) { state().duplicate(t); }},
        {"new tab after", [&](const GenericTabInfo& t) { state().newGenericTab(t); }},
        {"private window", [&](const GenericTabInfo& t) { state().openInPrivateWindow(t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act(dia);
        EXPECT_TRUE(asksDiasAutomation()) << "Dia's own permissions";
        flow->setPendingRequest(std::nullopt);
        c.act(anonymous);
        ASSERT_TRUE(flow->pendingRequest().has_value());
        EXPECT_EQ(flow->pendingRequest()->permissions,
                  (QList<QuaymarkPermission>{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()}))
            << "a tab naming no browser goes through Accessibility";
        flow->setPendingRequest(std::nullopt);
    }
}

TEST_F(GenericTabActionsFixture, EachActionChangesTheSimulatedBrowserByItsRoute)
{
    struct Case {
        const char* what;
        quint32 window;
        QString title;
        std::function<void(AppState&, const GenericTabInfo&)> act;
        std::function<void(const QStringList& before, const QStringList& after)> check;
    };
    // Dia's script takes no position for a tab with an address: the copy opens last.
    const auto copyAtTheEnd = [](const QString& title) {
        return [title](const QStringList& before, const QStringList& after) {
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.mid(0, before.size()), before);
            EXPECT_EQ(after.last(), title);
        };
    };
    const auto oneMore = [](const QStringList& before, const QStringList& after) { EXPECT_EQ(after.size(), before.size() + 1); };
    int diaPrivate = privateWindows(gtaDiaPID);
    int edgePrivate = privateWindows(gtaEdgePID);
    ASSERT_FALSE(browserTabLoading(3103, QStringLiteral("Conference schedule")));
    ASSERT_FALSE(browserTabLoading(10101, QStringLiteral("Design review notes")));
    const Case cases[] = {
        {"Edge reload: the tab is selected and loads again", 3103, QStringLiteral("Conference schedule"),
         [](AppState& s, const GenericTabInfo& t) { s.reload(t); },
         [&](const QStringList& before, const QStringList& after) {
             EXPECT_EQ(after, before);
             EXPECT_EQ(activeBrowserTitle(3103), QStringLiteral("Conference schedule"));
             EXPECT_TRUE(browserTabLoading(3103, QStringLiteral("Conference schedule")));
         }},
        {"Dia reload: Dia focuses the tab, which loads again", 10101, QStringLiteral("Design review notes"),
         [](AppState& s, const GenericTabInfo& t) { s.reload(t); },
         [&](const QStringList&, const QStringList&) {
             EXPECT_EQ(activeBrowserTitle(10101), QStringLiteral("Design review notes"));
             EXPECT_TRUE(browserTabLoading(10101, QStringLiteral("Design review notes")));
         }},
        {"Edge duplicate through Edge's script", 3102, QStringLiteral("News — Technology"),
         [](AppState& s, const GenericTabInfo& t) { s.duplicate(t); },
         [](const QStringList& before, const QStringList& after) {
             ASSERT_EQ(after.size(), before.size() + 1);
             EXPECT_EQ(after.count(QStringLiteral("News — Technology")), 2);
         }},
        {"Dia duplicate through Dia's script", 10101, QStringLiteral("Inbox — Harbour Mail"),
         [](AppState& s, const GenericTabInfo& t) { s.duplicate(t); }, copyAtTheEnd(QStringLiteral("Inbox — Harbour Mail"))},
        {"Safari duplicate through Accessibility", 4101, QStringLiteral("Photography tips"),
         [](AppState& s, const GenericTabInfo& t) { s.duplicate(t); }, oneMore},
        {"Dia new tab after a tab", 10102, QStringLiteral("Ferry timetable"),
         [](AppState& s, const GenericTabInfo& t) { s.newGenericTab(t); },
         [](const QStringList& before, const QStringList& after) {
             ASSERT_EQ(after.size(), before.size() + 1);
             const qsizetype at = after.indexOf(QStringLiteral("Ferry timetable"));
             EXPECT_FALSE(before.contains(after.at(at + 1))) << "the new tab opened right after it";
         }},
        {"Edge new tab after a tab", 3101, QStringLiteral("Team Calendar"),
         [](AppState& s, const GenericTabInfo& t) { s.newGenericTab(t); }, oneMore},
        {"Dia private window: command-shift-N to Dia", 10103, QStringLiteral("Gift ideas"),
         [](AppState& s, const GenericTabInfo& t) { s.openInPrivateWindow(t); },
         [&](const QStringList&, const QStringList&) { EXPECT_EQ(privateWindows(gtaDiaPID), diaPrivate + 1); }},
        {"Edge private window through Accessibility", 3102, QStringLiteral("Recipes"),
         [](AppState& s, const GenericTabInfo& t) { s.openInPrivateWindow(t); },
         [&](const QStringList&, const QStringList&) { EXPECT_EQ(privateWindows(gtaEdgePID), edgePrivate + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GenericTabInfo target = tab(c.window, c.title);
        const QStringList before = browserTitles(c.window);
        c.act(state(), target);
        settle();
        c.check(before, browserTitles(c.window));
        EXPECT_EQ(beeps, 0);
        EXPECT_TRUE(guidedFeatures.isEmpty());
        readTabs();
    }
}

TEST_F(GenericTabActionsFixture, ANewTabInAWindowGoesByItsOwnersRoute)
{
    struct Case {
        const char* what;
        quint32 window;
    };
    const Case cases[] = {{"Dia's own new-tab script", 10102}, {"Edge's New Tab command", 3101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GenericWindowTabsInfo window = h->state->genericTabsByWindowID().value(c.window);
        ASSERT_EQ(window.id, c.window);
        const qsizetype before = browserTitles(c.window).size();
        state().newGenericTab(window);
        settle();
        EXPECT_EQ(browserTitles(c.window).size(), before + 1);
    }
    EXPECT_EQ(beeps, 0);

    // A window whose owner is not running passes the gate, then beeps.
    GenericWindowTabsInfo orphan;
    orphan.id = 9911;
    orphan.ownerPID = 4242;
    auto tabs = state().genericTabsByWindowID();
    tabs.insert(orphan.id, orphan);
    state().setGenericTabsByWindowID(tabs);
    state().newGenericTab(orphan);
    settle();
    EXPECT_EQ(beeps, 1);
}

TEST_F(GenericTabActionsFixture, AFailedActionBeepsWhileTrustedAndGuidesWhenNotOrForDia)
{
    // The tab closed in Safari since it was read: Accessibility cannot find it again.
    const GenericTabInfo stale = tab(4101, QStringLiteral("Photography tips"));
    ASSERT_TRUE(h->desktop->closeTab(gtaSafariPID, QStringLiteral("3")));
    state().duplicate(stale);
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(guidedFeatures.isEmpty());

    // Accessibility withdrawn after the gate let the reload through: the guidance opens.
    const GenericTabInfo blog = tab(4101, QStringLiteral("WebKit Blog"));
    auto held = holdExecutor(gtaSafariPID);
    state().reload(blog);
    settleCheck();
    h->desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    held->release();
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(guidedFeatures, QStringList{QStringLiteral("Refresh Browser Tab")});
    h->desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);

    // A Dia script refused: Dia's guidance, never a beep.
    guidedFeatures.clear();
    held = holdExecutor(gtaDiaPID);
    state().duplicate(tab(10101, QStringLiteral("Design review notes")));
    settleCheck();
    h->desktop->setAutomationPermission(gtaDia, platform::PermissionStatus::Denied);
    held->release();
    settle();
    EXPECT_EQ(guidedFeatures, QStringList{QStringLiteral("Duplicate Browser Tab")});
    EXPECT_EQ(beeps, 1);
}

TEST_F(GenericTabActionsFixture, TheAutomationListNamesEachScriptTargetOnce)
{
    const auto automationTargets = [](const QList<QuaymarkPermission>& permissions) {
        QStringList targets;
        for (const QuaymarkPermission& p : permissions)
            if (p.kind == QuaymarkPermission::Kind::automation)
                targets << p.targetBundleIdentifier.toLower();
        return targets;
    };
    struct Case {
        const char* what;
        QStringList identifiers;
    };
    const Case cases[] = {
        {"Edge", {gtaEdge}},
        {"Dia, whose read and actions share one target", {gtaDia}},
        {"Edge twice in other letter cases", {gtaEdge, gtaEdge.toUpper()}},
        {"Edge and Dia", {gtaDia, gtaEdge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QuaymarkPermission> permissions = state().genericBrowserAutomationPermissions(c.identifiers);
        ASSERT_GE(permissions.size(), 2);
        EXPECT_EQ(permissions[0], QuaymarkPermission::accessibility());
        EXPECT_EQ(permissions[1], QuaymarkPermission::fullDiskAccess());
        const QStringList targets = automationTargets(permissions);
        EXPECT_EQ(QSet<QString>(targets.cbegin(), targets.cend()).size(), targets.size()) << targets.join(',').toStdString();
        for (const QString& identifier : c.identifiers)
            EXPECT_TRUE(targets.contains(identifier.toLower())) << identifier.toStdString();
        // The generic list is where it starts.
        const QList<QuaymarkPermission> generic = state().genericBrowserPermissions(c.identifiers);
        EXPECT_EQ(permissions.mid(0, generic.size()), generic);
    }
}

TEST_F(GenericTabActionsFixture, RemovingATabKeepsTheWindowsShape)
{
    const auto makeTab = [](const QString& id) {
        GenericTabInfo t;
        t.id = id;
        t.title = id;
        t.windowID = 77;
        t.ownerPID = 4242;
        return t;
    };
    const GenericTabInfo a = makeTab("a"), b = makeTab("b"), c = makeTab("c");
    struct Case {
        const char* what;
        QList<GenericTabInfo> tabs;
        std::optional<GenericTabInfo> singleTab;
        GenericTabInfo removing;
        bool windowStays;
        QList<GenericTabInfo> tabsAfter;
        std::optional<GenericTabInfo> singleAfter;
    };
    const Case cases[] = {
        {"the only tab, kept as the single tab: the window goes", {}, a, a, false, {}, std::nullopt},
        {"one of two: the other becomes the single tab", {a, b}, std::nullopt, a, true, {}, b},
        {"one of three: the rest in order", {a, b, c}, std::nullopt, b, true, {a, c}, std::nullopt},
        {"the last listed tab: the window stays without tabs", {a}, std::nullopt, a, true, {}, std::nullopt},
        {"a tab the window does not hold: nothing changes", {a, b}, std::nullopt, c, true, {a, b}, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GenericWindowTabsInfo window;
        window.id = 77;
        window.ownerPID = 4242;
        window.isPrivate = true;
        window.tabs = k.tabs;
        window.singleTab = k.singleTab;
        auto map = state().genericTabsByWindowID();
        map.insert(77, window);
        state().setGenericTabsByWindowID(map);
        const int revision = int(state().browserTabSnapshotRevision());
        state().removeGenericTabFromCache(k.removing);
        ASSERT_EQ(state().genericTabsByWindowID().contains(77), k.windowStays);
        if (!k.windowStays)
            continue;
        const GenericWindowTabsInfo after = state().genericTabsByWindowID().value(77);
        EXPECT_EQ(after.tabs, k.tabsAfter);
        EXPECT_EQ(after.singleTab, k.singleAfter);
        EXPECT_TRUE(after.isPrivate);
        EXPECT_EQ(after.ownerPID, 4242);
        if (k.removing.id == c.id && !k.tabs.contains(c)) {
            EXPECT_EQ(int(state().browserTabSnapshotRevision()), revision) << "nothing published";
        }
    }

    // A window whose last tab closed: removed from the running list where one lists it, else
    // only the tab leaves the cache.
    const GenericTabInfo edgeTab = tab(3102, QStringLiteral("News"));
    state().removeGenericBrowserWindowFromState(edgeTab);
    EXPECT_FALSE(listsWindow(3102));
    EXPECT_FALSE(state().genericTabsByWindowID().contains(3102));
    auto map = state().genericTabsByWindowID();
    GenericWindowTabsInfo unlisted;
    unlisted.id = 77;
    unlisted.ownerPID = 4242;
    unlisted.tabs = {a, b};
    map.insert(77, unlisted);
    state().setGenericTabsByWindowID(map);
    state().removeGenericBrowserWindowFromState(a);
    EXPECT_EQ(state().genericTabsByWindowID().value(77).singleTab, std::optional<GenericTabInfo>(b));
}

// --- Batches ---------------------------------------------------------------------------------------

TEST_F(GenericTabActionsFixture, AGenericBatchClosesTheTabsAtOnceInTheListAndThenInTheBrowser)
{
    const QList<GenericTabInfo> closing{tab(3103, QStringLiteral("Travel policy")), tab(3103, QStringLiteral("Weather — Berlin")),
                                        tab(3103, QStringLiteral("Train tickets"))};
    // A row selection in the batch's window makes the tab keys' target; a menu batch ends it.
    state().updateBrowserTabShortcutSelection(closing, closing.first());
    ASSERT_TRUE(state().browserTabShortcutSelectionState().selection.has_value());
    const auto held = holdExecutor(gtaEdgePID);
    state().performGenericTabBatch(BrowserTabBatchAction::close, closing);
    settleCheck();
    for (const GenericTabInfo& t : closing) {
        EXPECT_FALSE(cachedTab(3103, t.title).has_value()) << "left the list at once";
        EXPECT_TRUE(pendingClosed().contains(t.lastingID()));
    }
    EXPECT_FALSE(state().browserTabShortcutSelectionState().selection.has_value());
    held->release();
    settle();
    EXPECT_EQ(browserTitles(3103), (QStringList{"Expenses — November", "Hotel booking", "Conference schedule"}));
    EXPECT_EQ(cachedTitles(3103), browserTitles(3103));
    EXPECT_TRUE(pendingClosed().isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(GenericTabActionsFixture, AGenericBatchReportsFailedTabsOnceAndDoesNothingWhenATabIsGone)
{
    // Dia duplicates both of its tabs; an id with only two parts fails, once, with a beep.
    GenericTabInfo broken = tab(10102, QStringLiteral("Ferry timetable"));
    broken.id = QStringLiteral("dia:7C19");
    broken.title = QStringLiteral("Broken");
    auto map = state().genericTabsByWindowID();
    map[10102].tabs.append(broken);
    state().setGenericTabsByWindowID(map);
    const QStringList before = browserTitles(10102);
    state().performGenericTabBatch(BrowserTabBatchAction::duplicate, {tab(10102, QStringLiteral("Ferry timetable")), broken});
    settle();
    EXPECT_EQ(browserTitles(10102).count(QStringLiteral("Ferry timetable")), 2);
    EXPECT_EQ(browserTitles(10102).size(), before.size() + 1);
    EXPECT_EQ(beeps, 1);

    // A batch in which one tab left the list meanwhile does nothing at all.
    GenericTabInfo closedMeanwhile = tab(3102, QStringLiteral("Maps — Harbour"));
    const GenericTabInfo news = tab(3102, QStringLiteral("News"));
    state().removeGenericTabFromCache(closedMeanwhile);
    const QStringList edgeBefore = browserTitles(3102);
    state().performGenericTabBatch(BrowserTabBatchAction::close, {news, closedMeanwhile});
    settle();
    EXPECT_EQ(browserTitles(3102), edgeBefore);
    EXPECT_TRUE(cachedTab(3102, QStringLiteral("News")).has_value());
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(guidedFeatures.isEmpty());
}

TEST_F(GenericTabActionsFixture, ABatchOvertakenBeforeItsTurnTouchesNoBrowserAndItsTabsComeBack)
{
    const QList<GenericTabInfo> closing{tab(3102, QStringLiteral("News")), tab(3102, QStringLiteral("Maps"))};
    const QStringList before = browserTitles(3102);
    const auto held = holdExecutor(gtaEdgePID);
    state().performGenericTabBatch(BrowserTabBatchAction::close, closing);
    settleCheck();
    ASSERT_EQ(cachedTitles(3102).size(), 1);
    (void)state().clearBrowserTabShortcutTargetNow();
    held->release();
    settle();
    EXPECT_EQ(browserTitles(3102), before);
    EXPECT_EQ(cachedTitles(3102), before) << "the forced read restored them";
    EXPECT_TRUE(pendingClosed().isEmpty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(GenericTabActionsFixture, ADiaIdWithTwoPartsFailsForReloadAndFallsBackToAccessibilityForClose)
{
    GenericTabInfo broken = tab(10101, QStringLiteral("Design review notes"));
    broken.id = QStringLiteral("dia:4F2A");
    ASSERT_FALSE(browserTabLoading(10101, broken.title));
    auto map = state().genericTabsByWindowID();
    for (GenericTabInfo& t : map[10101].tabs)
        if (t.title == broken.title)
            t.id = broken.id;
    state().setGenericTabsByWindowID(map);

    state().performGenericTabBatch(BrowserTabBatchAction::reload, {broken});
    settle();
    EXPECT_FALSE(browserTabLoading(10101, broken.title));
    EXPECT_EQ(beeps, 1);

    state().performGenericTabBatch(BrowserTabBatchAction::close, {tab(10101, broken.title)});
    settle();
    EXPECT_FALSE(browserTitles(10101).contains(broken.title)) << "closed through its close button";
    EXPECT_EQ(beeps, 1);
}

// --- Chrome ----------------------------------------------------------------------------------------

struct ChromeTabBatchFixture : GenericTabActionsFixture {
    void SetUp() override
    {
        GenericTabActionsFixture::SetUp();
        readChrome();
        ASSERT_FALSE(chromeTabs(QStringLiteral("2")).isEmpty());
    }
    void readChrome()
    {
        state().refreshChromeTabs(state().runningApps(), true, false, false);
        settle();
    }
    QList<ChromeTabInfo> chromeTabs(const QString& chromeWindowID) const
    {
        return h->state->chromeTabsByChromeWindowID().value(chromeWindowID).tabs;
    }
    ChromeTabInfo chromeTab(const QString& chromeWindowID, const QString& title) const
    {
        for (const ChromeTabInfo& t : chromeTabs(chromeWindowID))
            if (t.title == title)
                return t;
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    QStringList chromeCachedTitles(const QString& chromeWindowID) const
    {
        QStringList titles;
        for (const ChromeTabInfo& t : chromeTabs(chromeWindowID))
            titles << t.title;
        return titles;
    }
};

TEST_F(ChromeTabBatchFixture, OneScriptClosesOrDuplicatesTheTabsAndTheListFollowsAtOnce)
{
    const ChromeTabInfo weather = chromeTab("2", QStringLiteral("Weather — Hamburg"));
    const ChromeTabInfo inbox = chromeTab("2", QStringLiteral("Inbox (3) — Mail"));
    state().performChromeTabBatch(BrowserTabBatchAction::close, {weather, inbox});
    EXPECT_EQ(chromeCachedTitles("2"), QStringList{QStringLiteral("Lo-fi beats to code to")}) << "out of the list at once";
    settle();
    EXPECT_EQ(browserTitles(2102), QStringList{QStringLiteral("Lo-fi beats to code to")});
    EXPECT_TRUE(state().chromeTabValues().pendingClosedChromeTabIDs.isEmpty());

    const ChromeTabInfo issues = chromeTab("1", QStringLiteral("Quaymark — Issues"));
    const ChromeTabInfo primer = chromeTab("1", QStringLiteral("GoogleTest Primer"));
    const qsizetype before = browserTitles(2101).size();
    state().performChromeTabBatch(BrowserTabBatchAction::duplicate, {issues, primer});
    settle();
    EXPECT_EQ(browserTitles(2101).size(), before + 2);
    EXPECT_EQ(browserTitles(2101).count(QStringLiteral("Quaymark — Issues")), 2);
    EXPECT_EQ(browserTitles(2101).count(QStringLiteral("GoogleTest Primer")), 2);
    EXPECT_EQ(beeps, 0);
}

TEST_F(ChromeTabBatchFixture, APartlyFailedBatchBeepsOnceAndAWhollyFailedOneStartsTheFailureCheck)
{
    // The third tab closed in Chrome since the read: the script handles two of three.
    const QList<ChromeTabInfo> closing{chromeTab("4", QStringLiteral("Team stand-up")), chromeTab("4", QStringLiteral("Coffee order")),
                                       chromeTab("4", QStringLiteral("Translate"))};
    ASSERT_TRUE(h->desktop->closeTab(gtaChromePID, closing[2].chromeTabID));
    state().performChromeTabBatch(BrowserTabBatchAction::close, closing);
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(browserTitles(2104).contains(QStringLiteral("Team stand-up")));
    EXPECT_FALSE(browserTitles(2104).contains(QStringLiteral("Coffee order")));
    EXPECT_FALSE(state().chromeTabValues().pendingClosedChromeTabIDs.contains(closing[2].id)) << "the failed id is not hidden";
    EXPECT_FALSE(state().tabActionValues().isChromeAutomationFailureProbeInProgress);

    // Every tab failed: the Chrome failure check instead of a beep of its own; with every
    // permission granted, the check ends in one beep.
    quaymark::testing::LogSince log;
    readChrome();
    const ChromeTabInfo calendar = chromeTab("4", QStringLiteral("Calendar — December"));
    ASSERT_TRUE(h->desktop->closeTab(gtaChromePID, calendar.chromeTabID));
    state().performChromeTabBatch(BrowserTabBatchAction::reload, {calendar});
    settle();
    EXPECT_EQ(log.snapshot().persistentEntries.filter(
                  QStringLiteral("Chrome action failed feature=Manage Browser Tabs context=browserAction")).size(), 1);
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(state().tabActionValues().isChromeAutomationFailureProbeInProgress);
}

TEST_F(ChromeTabBatchFixture, NothingHappensWhileATabMoveRuns)
{
    const ChromeTabInfo weather = chromeTab("2", QStringLiteral("Weather — Hamburg"));
    const ChromeTabInfo inbox = chromeTab("2", QStringLiteral("Inbox (3) — Mail"));
    const GenericTabInfo news = tab(3102, QStringLiteral("News"));
    const QStringList chromeBefore = browserTitles(2102);
    const QStringList edgeBefore = browserTitles(3102);
    ASSERT_TRUE(state().beginChromeTabMove(weather, h->state->chromeTabsByChromeWindowID().value("1"), 0));
    ASSERT_TRUE(state().isBrowserTabMoveInProgress());
    flow->setPendingRequest(std::nullopt);
    state().close(news);
    state().reload(news);
    state().duplicate(news);
    state().openInPrivateWindow(news);
    state().newGenericTab(news);
    state().newGenericTab(h->state->genericTabsByWindowID().value(3102));
    state().performGenericTabBatch(BrowserTabBatchAction::close, {news});
    state().performChromeTabBatch(BrowserTabBatchAction::close, {inbox});
    EXPECT_FALSE(flow->pendingRequest().has_value());
    settle();
    EXPECT_EQ(browserTitles(3102), edgeBefore);
    EXPECT_EQ(browserTitles(2102), chromeBefore);
    EXPECT_EQ(beeps, 0);
}

TEST_F(ChromeTabBatchFixture, AShortcutBatchWithAnOutdatedGenerationNeverReachesChrome)
{
    const quint64 outdated = state().clearBrowserTabShortcutTargetNow();
    (void)state().clearBrowserTabShortcutTargetNow();
    state().browserTabInteractionExecutor()->waitUntilIdle();
    const QStringList before = browserTitles(2102);
    const QList<ChromeTabInfo> closing{chromeTab("2", QStringLiteral("Weather — Hamburg")),
                                       chromeTab("2", QStringLiteral("Lo-fi beats to code to"))};
    state().performChromeTabBatch(BrowserTabBatchAction::close, closing, outdated);
    settle();
    EXPECT_EQ(browserTitles(2102), before);
    EXPECT_EQ(chromeCachedTitles("2"), before) << "the forced read brought them back";
    EXPECT_TRUE(state().chromeTabValues().pendingClosedChromeTabIDs.isEmpty());
    EXPECT_EQ(beeps, 0);

    // A batch in which one tab is no longer listed does nothing.
    ChromeTabInfo unknown = closing[0];
    unknown.chromeTabID = QStringLiteral("999");
    state().performChromeTabBatch(BrowserTabBatchAction::close, {closing[1], unknown});
    settle();
    EXPECT_EQ(browserTitles(2102), before);
    EXPECT_EQ(beeps, 0);
}

TEST_F(ChromeTabBatchFixture, RemovingChromeTabsKeepsTheWindowRecord)
{
    const ChromeWindowTabsInfo window = h->state->chromeTabsByChromeWindowID().value("1");
    const QList<ChromeTabInfo> removing{window.tabs.at(1), window.tabs.at(3)};
    state().removeChromeTabsFromCache(removing);
    const ChromeWindowTabsInfo after = h->state->chromeTabsByChromeWindowID().value("1");
    EXPECT_EQ(after.tabs.size(), window.tabs.size() - 2);
    for (const ChromeTabInfo& t : removing)
        EXPECT_FALSE(after.tabs.contains(t));
    EXPECT_EQ(after.systemWindowID, window.systemWindowID);
    EXPECT_EQ(after.activeTabIndex, window.activeTabIndex);
    EXPECT_EQ(after.id, window.id);
    EXPECT_EQ(state().chromeTabValues().chromeWindowIDBySystemWindowID.value(window.systemWindowID), QStringLiteral("1"));
    // Tabs of a window not in the list change nothing.
    ChromeTabInfo stray = removing[0];
    stray.chromeWindowID = QStringLiteral("nope");
    const quint64 revision = state().browserTabSnapshotRevision();
    state().removeChromeTabsFromCache({stray});
    EXPECT_EQ(state().browserTabSnapshotRevision(), revision);
}

} // namespace generic_tab_actions_tests

namespace generic_tab_actions_tests {

TEST_F(GenericTabActionsFixture, ABatchReloadOfATabThatNeverBecomesSelectedPostsNoKey)
{
    // Edge takes neither the press nor the value of its tab buttons.
    auto traits = h->desktop->browserBehavior().traits(gtaEdgePID);
    traits.ignoresTabPress = true;
    traits.ignoresTabValue = true;
    h->desktop->browserBehavior().setTraits(gtaEdgePID, traits);
    const GenericTabInfo target = unselectedTab(3102);
    h->desktop->keyEvents().clear();
    state().performGenericTabBatch(BrowserTabBatchAction::reload, {target});
    settle();
    EXPECT_FALSE(browserTabLoading(3102, target.title));
    for (const auto& posted : h->desktop->keyEvents().posted())
        EXPECT_NE(posted.event.virtualKey, platform::VirtualKey::R) << "no reload key went out";
    EXPECT_EQ(beeps, 1);

    // Once Edge takes the press, the same batch selects the tab and reloads it.
    traits.ignoresTabPress = false;
    h->desktop->browserBehavior().setTraits(gtaEdgePID, traits);
    state().performGenericTabBatch(BrowserTabBatchAction::reload, {target});
    settle();
    EXPECT_TRUE(browserTabLoading(3102, target.title));
    EXPECT_EQ(activeBrowserTitle(3102), target.title);
    EXPECT_EQ(beeps, 1);
}

} // namespace generic_tab_actions_tests

namespace generic_tab_actions_tests {

TEST_F(ChromeTabBatchFixture, ClosingEveryTabOfAWindowAlsoRefreshesTheRunningApplications)
{
    struct Case {
        const char* what;
        QString chromeWindowID;
        int keeping; // tabs left open
        bool refreshesRunningApps;
    };
    const Case cases[] = {
        {"all but one tab of a window", QStringLiteral("2"), 1, false},
        {"every tab of a window", QStringLiteral("3"), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<ChromeTabInfo> all = chromeTabs(c.chromeWindowID);
        ASSERT_GT(all.size(), c.keeping);
        const quint32 systemWindow = h->state->chromeTabsByChromeWindowID().value(c.chromeWindowID).systemWindowID;
        state().performChromeTabBatch(BrowserTabBatchAction::close, all.mid(c.keeping));
        settle();
        EXPECT_EQ(browserTitles(systemWindow).size(), c.keeping);
        const int rebuilds = state().runningAppsValues().rebuildCount;
        h->advance(Duration(500));
        EXPECT_EQ(state().runningAppsValues().rebuildCount > rebuilds, c.refreshesRunningApps)
            << "the running list is rebuilt 0.35 s later only when the window went with its tabs";
    }
}

} // namespace generic_tab_actions_tests
