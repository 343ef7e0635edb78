#include "Quaymark/Stores/AppStateTestSupport.hpp"
#include "Quaymark/Stores/TabActionsFixture.hpp"

#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"
#include "Stores/AppFeatureName.hpp"

#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"

#include <gtest/gtest.h>

using namespace appstatetest;

namespace {

std::optional<RunningAppInfo> accessRunningApp(const AppState& state, const QString& bundleIdentifier)
{
    for (const RunningAppInfo& app : state.runningApps()) {
        if (app.bundleIdentifier == bundleIdentifier && app.isRunning)
            return app;
    }
    return std::nullopt;
}

BrowserProgramAccessSnapshot accessTestSnapshot(const RunningAppInfo& app, BrowserProgramAccessState state, quint64 generation,
                                            std::optional<qint32> pid = std::nullopt)
{
    return {app.id, pid.value_or(app.pid), BrowserProgramKind::chrome, {QuaymarkPermission::accessibility()}, state, generation};
}

} // namespace

TEST(AppStateProgramAccess, AScanTokenStaysCurrentOnlyWhileItsAccessStateAndProcessDo)
{
    Harness h;
    AppState& state = h.create();
    startProcess(*h.desktop, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    state.refreshRunningApps(false, false);
    const auto chrome = accessRunningApp(state, QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(chrome);

    struct Case {
        const char* name;
        BrowserProgramAccessState state;
        qint32 snapshotPidOffset; // the snapshot's process id against the running app's
        BrowserProgramScanToken token;
        bool current;
    };
    const BrowserProgramScanToken taken{chrome->id, chrome->pid, 7};
    const Case cases[] = {
        {"unlocked, as taken", BrowserProgramAccessState::unlocked, 0, taken, true},
        {"a newer access generation", BrowserProgramAccessState::unlocked, 0, {chrome->id, chrome->pid, 8}, false},
        {"another process", BrowserProgramAccessState::unlocked, 0, {chrome->id, chrome->pid + 1, 7}, false},
        {"an unknown program", BrowserProgramAccessState::unlocked, 0, {QStringLiteral("bundle:org.example"), chrome->pid, 7}, false},
        {"locked", BrowserProgramAccessState::locked, 0, taken, false},
        {"checking", BrowserProgramAccessState::checking, 0, taken, false},
        {"needs a restart", BrowserProgramAccessState::needsRestart, 0, taken, false},
        // The snapshot and token name a process the running list no longer shows for the app.
        {"relaunched", BrowserProgramAccessState::unlocked, 1, {chrome->id, chrome->pid + 1, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto snapshot = accessTestSnapshot(*chrome, c.state, 7, chrome->pid + c.snapshotPidOffset);
        state.applyBrowserProgramAccessSnapshots({{chrome->id, snapshot}});
        EXPECT_EQ(state.isBrowserProgramScanTokenCurrent(c.token), c.current);
    }
}

TEST(AppStateProgramAccess, AScanTakesItsTokenFromAnUnlockedSnapshotOfTheCurrentProcessOnly)
{
    Harness h;
    AppState& state = h.create();
    startProcess(*h.desktop, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    state.refreshRunningApps(false, false);
    const auto chrome = accessRunningApp(state, QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(chrome);

    state.applyBrowserProgramAccessSnapshots({{chrome->id, accessTestSnapshot(*chrome, BrowserProgramAccessState::unlocked, 4)}});
    const auto token = state.browserProgramScanToken(*chrome);
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, (BrowserProgramScanToken{chrome->id, chrome->pid, 4}));
    EXPECT_TRUE(state.isBrowserProgramScanTokenCurrent(*token));

    state.applyBrowserProgramAccessSnapshots({{chrome->id, accessTestSnapshot(*chrome, BrowserProgramAccessState::locked, 5)}});
    EXPECT_FALSE(state.browserProgramScanToken(*chrome));
    EXPECT_FALSE(state.isBrowserProgramScanTokenCurrent(*token)) << "lost access invalidates the scan in flight";

    // An entry left from an earlier process of the same app gives no token.
    state.applyBrowserProgramAccessSnapshots(
        {{chrome->id, accessTestSnapshot(*chrome, BrowserProgramAccessState::unlocked, 6, chrome->pid + 40)}});
    EXPECT_FALSE(state.browserProgramAccessSnapshot(*chrome));
    EXPECT_FALSE(state.browserProgramScanToken(*chrome));
}

namespace {

using Access = BrowserProgramAccessState;

// A central state whose Full Disk Access samplings wait until the test hands them their reading.
struct AccessProbing {
    Harness h;
    FullDiskAccessSnapshotStore store;
    struct Held {
        std::function<FullDiskAccessGate::Reading()> read;
        std::function<void(FullDiskAccessGate::Reading)> deliver;
    };
    std::shared_ptr<std::vector<Held>> held = std::make_shared<std::vector<Held>>();
    std::shared_ptr<TCCPermissionStatus> fullDiskAccess = std::make_shared<TCCPermissionStatus>(TCCPermissionStatus::allowed);
    std::unique_ptr<FullDiskAccessGate> gate;
    AppState* state = nullptr;

    AccessProbing()
    {
        FullDiskAccessGate::Readers readers;
        readers.status = [status = fullDiskAccess] { return *status; };
        readers.currentProcess = readers.status;
        gate = std::make_unique<FullDiskAccessGate>(
            readers, h.scheduler.clock(), [held = held](QObject*, auto read, auto deliver) {
                held->push_back({std::move(read), std::move(deliver)});
            });
        h.beforeCreate = [this](AppState::Environment& env) {
            env.fullDiskAccessGate = gate.get();
            env.fullDiskAccessStore = &store;
        };
        state = &h.create();
    }
    // Hands the waiting sampling its reading and waits until the probe run ended.
    bool finishProbeRun()
    {
        if (!waitUntil([&] { return !held->empty(); }))
            return false;
        Held sampling = std::move(held->front());
        held->erase(held->begin());
        sampling.deliver(sampling.read());
        return waitUntil([&] { return held->size() == 1 || !state->isRefreshingBrowserProgramPermissions(); });
    }
    RunningAppInfo start(const QString& bundleIdentifier, const QString& name)
    {
        startProcess(*h.desktop, bundleIdentifier, name);
        state->refreshRunningApps(false, false);
        return *accessRunningApp(*state, bundleIdentifier);
    }
    BrowserProgramAccessSnapshot snapshot(const RunningAppInfo& app) const
    {
        return state->browserProgramAccessByID().value(app.id);
    }
};

BrowserProgramDescriptor accessDescriptorOf(const AppState& state, const RunningAppInfo& app)
{
    const auto descriptors = state.browserProgramDescriptors({app});
    return descriptors.value(0);
}

} // namespace

TEST(AppStateProgramAccess, ReconcileMakesOneCheckingSnapshotPerProgramAndReplacesOnlyWhatChanged)
{
    AccessProbing p;
    const RunningAppInfo chrome = p.start(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    const BrowserProgramAccessSnapshot first = p.snapshot(chrome);
    EXPECT_EQ(first.state, Access::checking);
    EXPECT_EQ(first.processID, chrome.pid);
    EXPECT_EQ(first.permissions, (QList<QuaymarkPermission>{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess(),
                                                            QuaymarkPermission::automation(QStringLiteral("com.google.Chrome"),
                                                                                           QStringLiteral("Google Chrome"))}));
    EXPECT_NE(first.accessGeneration, 0u);
    EXPECT_EQ(p.state->browserProgramAccessByID().size(), 1) << "Finder and Terminal are no programs";

    // The same program again: untouched.
    EXPECT_FALSE(p.state->reconcileBrowserProgramAccess(p.state->runningApps()));
    EXPECT_EQ(p.snapshot(chrome), first);

    // A new process of the program: a new checking snapshot under a new generation.
    RunningAppInfo relaunched = chrome;
    relaunched.pid = chrome.pid + 100;
    EXPECT_TRUE(p.state->reconcileBrowserProgramAccess({relaunched}));
    EXPECT_EQ(p.snapshot(chrome).processID, relaunched.pid);
    EXPECT_GT(p.snapshot(chrome).accessGeneration, first.accessGeneration);
    EXPECT_FALSE(p.state->browserProgramAccessSnapshot(chrome)) << "the old process has no snapshot any more";

    // Marking checking replaces even an unchanged snapshot.
    const quint64 before = p.snapshot(chrome).accessGeneration;
    p.state->markBrowserProgramAccessChecking({accessDescriptorOf(*p.state, relaunched)});
    EXPECT_GT(p.snapshot(chrome).accessGeneration, before);

    // A program gone: its entry goes, and that alone reports no change.
    EXPECT_FALSE(p.state->reconcileBrowserProgramAccess({}));
    EXPECT_TRUE(p.state->browserProgramAccessByID().isEmpty());
}

// A second process of a running browser (another profile, the one now in front) comes to
// represent the program: the access checked for the first stays, no read of its windows stops.
TEST(AppStateProgramAccess, ASecondProcessOfARunningProgramKeepsItsCheckedAccess)
{
    AccessProbing p;
    p.h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Allowed);
    const RunningAppInfo chrome = p.start(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    ASSERT_TRUE(p.finishProbeRun());
    const BrowserProgramAccessSnapshot checked = p.snapshot(chrome);
    ASSERT_EQ(checked.state, Access::unlocked);

    RunningAppInfo both = chrome;
    both.pid = chrome.pid + 100;
    both.windows = {WindowInfo{501, chrome.pid, {}, std::nullopt, QStringLiteral("first"), QRectF(0, 0, 800, 600)},
                    WindowInfo{502, both.pid, {}, std::nullopt, QStringLiteral("second"), QRectF(40, 40, 800, 600)}};
    EXPECT_TRUE(p.state->reconcileBrowserProgramAccess({both}));
    EXPECT_EQ(p.snapshot(chrome).state, Access::unlocked);
    EXPECT_EQ(p.snapshot(chrome).accessGeneration, checked.accessGeneration);
    EXPECT_EQ(p.snapshot(chrome).processID, both.pid);

    // And back to the first while both run.
    RunningAppInfo back = both;
    back.pid = chrome.pid;
    EXPECT_TRUE(p.state->reconcileBrowserProgramAccess({back}));
    EXPECT_EQ(p.snapshot(chrome).state, Access::unlocked);
    EXPECT_EQ(p.snapshot(chrome).accessGeneration, checked.accessGeneration);

    // The first gone and a new one alone: checked again.
    RunningAppInfo relaunched = chrome;
    relaunched.pid = chrome.pid + 200;
    relaunched.windows = {WindowInfo{503, relaunched.pid, {}, std::nullopt, QStringLiteral("new"), QRectF(0, 0, 800, 600)}};
    EXPECT_TRUE(p.state->reconcileBrowserProgramAccess({relaunched}));
    EXPECT_EQ(p.snapshot(chrome).state, Access::checking);
    EXPECT_GT(p.snapshot(chrome).accessGeneration, checked.accessGeneration);
}

TEST(AppStateProgramAccess, ProbeRequestsDuringARunBecomeExactlyOneMoreRun)
{
    AccessProbing p;
    const RunningAppInfo claude = p.start(QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
    ASSERT_TRUE(p.state->isRefreshingBrowserProgramPermissions()) << "a new program starts a probe";
    EXPECT_EQ(p.state->permissionRefreshGeneration(), 1u);
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    EXPECT_EQ(p.state->permissionRefreshGeneration(), 1u);
    EXPECT_TRUE(p.state->needsBrowserProgramPermissionRefreshAfterCurrentRun());

    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_EQ(p.snapshot(claude).state, Access::unlocked);
    EXPECT_TRUE(p.state->isRefreshingBrowserProgramPermissions()) << "the run asked for meanwhile";
    EXPECT_EQ(p.state->permissionRefreshGeneration(), 2u);
    EXPECT_FALSE(p.state->needsBrowserProgramPermissionRefreshAfterCurrentRun());

    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    EXPECT_TRUE(p.state->needsBrowserProgramPermissionRefreshAfterCurrentRun());
    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_EQ(p.state->permissionRefreshGeneration(), 3u);
    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_FALSE(p.state->isRefreshingBrowserProgramPermissions());
    EXPECT_EQ(p.state->permissionRefreshGeneration(), 3u);

    // No program among the apps: reconcile only, no run.
    p.state->refreshBrowserProgramAccess({}, false);
    EXPECT_FALSE(p.state->isRefreshingBrowserProgramPermissions());
    EXPECT_TRUE(p.state->browserProgramAccessByID().isEmpty());
}

TEST(AppStateProgramAccess, TheProbeReadsTrustAutomationAndFullDiskAccessTogether)
{
    AccessProbing p;
    p.h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Allowed);
    const RunningAppInfo chrome = p.start(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_EQ(p.snapshot(chrome).state, Access::unlocked);
    EXPECT_EQ(p.state->fullDiskAccessSnapshot().effectiveState, FullDiskAccessEffectiveState::effective)
        << "the central state learns the sampled snapshot";
    EXPECT_EQ(p.store.effectiveState(), FullDiskAccessEffectiveState::effective);

    // Changed permissions: a new generation that makes tokens taken before it stale.
    const BrowserProgramScanToken token = *p.state->browserProgramScanToken(chrome);
    p.h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::NotDetermined);
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_EQ(p.snapshot(chrome).state, Access::locked) << "Automation not determined locks the browser";
    EXPECT_FALSE(p.state->isBrowserProgramScanTokenCurrent(token));

    // Regained: unlocked under yet another generation.
    p.h.desktop->setAutomationPermission(QStringLiteral("com.google.Chrome"), platform::PermissionStatus::Allowed);
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_EQ(p.snapshot(chrome).state, Access::unlocked);
    EXPECT_GT(p.snapshot(chrome).accessGeneration, token.accessGeneration);
    EXPECT_FALSE(p.state->isBrowserProgramScanTokenCurrent(token));

    // Without trust every program is locked.
    p.h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    ASSERT_TRUE(p.finishProbeRun());
    EXPECT_EQ(p.snapshot(chrome).state, Access::locked);
}

TEST(AppStateProgramAccess, AProbeResultDecidesEachProgramOnceAndKeepsTheGenerationOfAnUnchangedState)
{
    AccessProbing p;
    const RunningAppInfo chrome = p.start(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    const RunningAppInfo claude = p.start(QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
    ASSERT_TRUE(p.finishProbeRun());
    ASSERT_TRUE(p.finishProbeRun());
    ASSERT_FALSE(p.state->isRefreshingBrowserProgramPermissions());
    const QList<BrowserProgramDescriptor> descriptors = p.state->browserProgramDescriptors(p.state->runningApps());
    ASSERT_EQ(descriptors.size(), 2);

    const auto fda = [](FullDiskAccessEffectiveState state) {
        FullDiskAccessSnapshot s = FullDiskAccessSnapshot::unavailable();
        s.effectiveState = state;
        return s;
    };
    using T = TCCPermissionStatus;
    using F = FullDiskAccessEffectiveState;
    struct Case {
        const char* name;
        T accessibility;
        std::optional<T> chromeAutomation; // none: not read
        F fullDiskAccess;
        Access chromeState;
        Access claudeState;
    };
    const Case cases[] = {
        {"all granted", T::allowed, T::allowed, F::effective, Access::unlocked, Access::unlocked},
        {"Automation not determined", T::allowed, T::notDetermined, F::effective, Access::locked, Access::unlocked},
        {"Automation denied", T::allowed, T::denied, F::effective, Access::locked, Access::unlocked},
        {"Full Disk Access after a restart", T::allowed, T::allowed, F::needsRestart, Access::needsRestart, Access::unlocked},
        {"Full Disk Access missing", T::allowed, T::allowed, F::unavailable, Access::locked, Access::unlocked},
        {"Automation unknown", T::allowed, T::unknown, F::effective, Access::checking, Access::unlocked},
        {"Automation not read", T::allowed, std::nullopt, F::effective, Access::checking, Access::unlocked},
        {"restart and unknown Automation", T::allowed, T::unknown, F::needsRestart, Access::needsRestart, Access::unlocked},
        {"no trust", T::denied, T::allowed, F::effective, Access::locked, Access::locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QHash<QString, T> automation;
        if (c.chromeAutomation)
            automation.insert(QStringLiteral("com.google.Chrome"), *c.chromeAutomation);
        p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
        const quint64 run = p.state->permissionRefreshGeneration();
        const auto before = p.state->browserProgramAccessByID();
        p.state->applyBrowserProgramPermissionResult(descriptors, c.accessibility, automation, fda(c.fullDiskAccess), run);
        EXPECT_EQ(p.snapshot(chrome).state, c.chromeState);
        EXPECT_EQ(p.snapshot(claude).state, c.claudeState);
        for (const RunningAppInfo& app : {chrome, claude}) {
            const bool same = before.value(app.id).state == p.snapshot(app).state;
            EXPECT_EQ(same, before.value(app.id).accessGeneration == p.snapshot(app).accessGeneration)
                << qPrintable(app.name) << ": a new generation exactly when the state changed";
        }
        // The run's own sampling still arrives; it is a result of the same run number.
        p.held->clear();
        ASSERT_FALSE(p.state->isRefreshingBrowserProgramPermissions());
    }

    // A result of an older run changes nothing, but the run still ends.
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    const quint64 run = p.state->permissionRefreshGeneration();
    const auto before = p.state->browserProgramAccessByID();
    p.state->applyBrowserProgramPermissionResult(descriptors, T::denied, {}, fda(F::unavailable), run - 1);
    EXPECT_EQ(p.state->browserProgramAccessByID(), before);
    p.state->applyBrowserProgramPermissionResult(descriptors, T::denied, {}, fda(F::unavailable), run);
    EXPECT_FALSE(p.state->isRefreshingBrowserProgramPermissions());

    // A program whose process restarted since the run started is left for the next run.
    p.held->clear();
    RunningAppInfo relaunched = chrome;
    relaunched.pid += 50;
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    p.state->reconcileBrowserProgramAccess({relaunched, claude});
    p.state->applyBrowserProgramPermissionResult(descriptors, T::allowed, {{QStringLiteral("com.google.Chrome"), T::allowed}},
                                                 fda(F::effective), p.state->permissionRefreshGeneration());
    EXPECT_EQ(p.state->browserProgramAccessByID().value(chrome.id).state, Access::checking);
    EXPECT_EQ(p.snapshot(claude).state, Access::unlocked);
}

TEST(AppStateProgramAccess, RecoveriesRunOncePerUnlockedGenerationWhileThePanelIsShown)
{
    AccessProbing p;
    const RunningAppInfo claude = p.start(QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
    ASSERT_TRUE(p.finishProbeRun());
    ASSERT_EQ(p.snapshot(claude).state, Access::unlocked);
    EXPECT_TRUE(p.state->programAccessValues().pendingBrowserProgramRecoveryTokens.isEmpty())
        << "unlocked while the panel is hidden: no recovery";

    p.h.panel->shown = true;
    p.state->refreshBrowserProgramAccess(p.state->runningApps(), false);
    ASSERT_TRUE(p.finishProbeRun());
    const BrowserProgramScanToken token{claude.id, claude.pid, p.snapshot(claude).accessGeneration};
    EXPECT_EQ(p.state->programAccessValues().pendingBrowserProgramRecoveryTokens.value(claude.id), token)
        << "the next probe while shown schedules it: none was recorded for that generation";

    // A scan that did not cover the program completes nothing.
    EXPECT_FALSE(p.state->completePendingBrowserProgramRecoveries({}));
    EXPECT_FALSE(p.state->completePendingBrowserProgramRecoveries({{claude.id, {claude.id, claude.pid, token.accessGeneration + 1}}}));

    const int chromeReads = p.h.state->chromeTabValues().refreshRequests;
    EXPECT_TRUE(p.state->completePendingBrowserProgramRecoveries({{claude.id, token}}));
    EXPECT_EQ(p.h.state->chromeTabValues().refreshRequests - chromeReads, 1);
    EXPECT_TRUE(p.state->programAccessValues().pendingBrowserProgramRecoveryTokens.isEmpty());

    // The same generation is never recovered twice.
    p.state->scheduleBrowserProgramRecoveriesIfNeeded();
    EXPECT_TRUE(p.state->programAccessValues().pendingBrowserProgramRecoveryTokens.isEmpty());

    // A pending recovery goes with the generation it was scheduled for.
    p.state->markBrowserProgramAccessChecking(p.state->browserProgramDescriptors(p.state->runningApps()));
    auto snapshots = p.state->browserProgramAccessByID();
    snapshots[claude.id].state = Access::unlocked;
    p.state->applyBrowserProgramAccessSnapshots(snapshots);
    p.state->scheduleBrowserProgramRecoveriesIfNeeded();
    ASSERT_EQ(p.state->programAccessValues().pendingBrowserProgramRecoveryTokens.size(), 1);
    snapshots[claude.id].state = Access::locked;
    p.state->applyBrowserProgramAccessSnapshots(snapshots);
    EXPECT_TRUE(p.state->programAccessValues().pendingBrowserProgramRecoveryTokens.isEmpty());
    p.state->reconcileBrowserProgramAccess({});
    EXPECT_TRUE(p.state->programAccessValues().recoveryScheduledGenerationByProgramID.isEmpty())
        << "a program gone leaves no recovery record";
}

TEST_F(TabActionsFixture, AccessRequestsAskOneProgramAfterTheOtherSkippingThoseWithoutASnapshot)
{
    startProcess(*h.desktop, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    startProcess(*h.desktop, QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
    state().refreshRunningApps(false, false);
    ASSERT_TRUE(h.settleAccessProbes());
    const auto chrome = accessRunningApp(state(), QStringLiteral("com.google.Chrome"));
    const auto claude = accessRunningApp(state(), QStringLiteral("com.anthropic.claudefordesktop"));
    ASSERT_TRUE(chrome && claude);
    RunningAppInfo unknown = *chrome;
    unknown.id = QStringLiteral("bundle:org.example.none");

    confirmCache();
    denyChrome(); // Chrome's request is blocked; the assistant's is granted
    state().requestBrowserProgramAccess({unknown, *claude, *chrome}, std::nullopt);
    ASSERT_TRUE(flow->pendingRequest());
    EXPECT_EQ(flow->pendingRequest()->featureName,
              BrowserProgramAccessPolicy::guideTitle(BrowserProgramKind::claude) + QStringLiteral(" · Claude"))
        << "the program without a snapshot was skipped";
    EXPECT_EQ(flow->pendingRequest()->permissions, QList<QuaymarkPermission>{QuaymarkPermission::accessibility()});

    // Granted: the action probes again and asks for the next program, whose request is blocked.
    settle();
    const QString chromeTitle = BrowserProgramAccessPolicy::guideTitle(BrowserProgramKind::chrome) + QStringLiteral(" · Google Chrome");
    EXPECT_EQ(openedPagesFor, QStringList{chromeTitle});
    ASSERT_TRUE(flow->pendingRequest());
    EXPECT_EQ(flow->pendingRequest()->featureName, chromeTitle);
    EXPECT_EQ(flow->pendingRequest()->permissions, state().browserProgramAccessSnapshot(*chrome)->permissions);
    EXPECT_FALSE(values().chromeAutomationPermissionCache.isConfirmed) << "a blocked Chrome request withdraws the confirmation";
    ASSERT_TRUE(h.settleAccessProbes());

    // A named feature titles the request.
    state().requestBrowserProgramAccess({*chrome}, AppFeatureName::activateWindow());
    ASSERT_TRUE(flow->pendingRequest());
    EXPECT_EQ(flow->pendingRequest()->featureName, QStringLiteral("Activate Window"));
}
