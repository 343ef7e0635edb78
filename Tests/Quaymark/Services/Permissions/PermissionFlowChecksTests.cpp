#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Support/LogSince.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

using namespace quaymark;

namespace {

using Intent = PermissionFlowCoordinator::CheckIntent;
using P = QuaymarkPermission;

// A coordinator over scripted readers: raw states by id (every read counted), a Full Disk
// Access reader and an automation preparer that answer at once or hold their answer until the
// test releases it, and a manual scheduler that starts the checks.
struct FlowChecks : ::testing::Test {
    ManualScheduler scheduler;
    FullDiskAccessSnapshotStore store;
    quaymark::testing::LogSince log;

    std::mutex lock;
    QHash<QString, TCCPermissionStatus> raw;
    QHash<QString, int> reads;
    QList<Qt::HANDLE> readThreads;

    FullDiskAccessEffectiveState fullDiskAccess = FullDiskAccessEffectiveState::effective;
    bool holdFullDiskAccess = false;
    QList<std::function<void(FullDiskAccessSnapshot)>> heldFullDiskAccess;
    int fullDiskAccessReads = 0;
    quint64 generation = 10;

    ScreenRecordingEffectiveState screenRecording = ScreenRecordingEffectiveState::effective;
    int screenRecordingReads = 0;

    bool holdPreparation = false;
    QList<std::function<void(bool)>> heldPreparations;
    QStringList prepared;

    QStringList pagesOpened;
    int presentationsPublished = 0;
    std::unique_ptr<PermissionFlowCoordinator> flow;

    void SetUp() override
    {
        log.mark();
        flow = std::make_unique<PermissionFlowCoordinator>(dependencies());
        QObject::connect(flow.get(), &PermissionFlowCoordinator::presentationChanged, [this] { ++presentationsPublished; });
    }

    PermissionFlowCoordinator::Dependencies dependencies()
    {
        PermissionFlowCoordinator::Dependencies deps;
        deps.fullDiskAccessStore = &store;
        deps.scheduler = &scheduler;
        deps.openPermissionsPage = [this](const PermissionActionRequest& r) { pagesOpened << r.featureName; };
        deps.statusReader = [this](const P& p) {
            std::lock_guard guard(lock);
            ++reads[p.id()];
            readThreads << QThread::currentThreadId();
            return raw.value(p.id(), TCCPermissionStatus::unknown);
        };
        deps.fullDiskAccessSnapshotReader = [this](std::function<void(FullDiskAccessSnapshot)> done) {
            ++fullDiskAccessReads;
            if (holdFullDiskAccess)
                heldFullDiskAccess << std::move(done);
            else
                done(snapshot(fullDiskAccess));
        };
        deps.screenRecordingSnapshotReader = [this](std::function<void(ScreenRecordingEffectiveState)> done) {
            ++screenRecordingReads;
            done(screenRecording);
        };
        deps.prepareAutomationTarget = [this](const QString& bundle, std::function<void(bool)> done) {
            prepared << bundle;
            if (holdPreparation)
                heldPreparations << std::move(done);
            else
                done(false);
        };
        return deps;
    }
    FullDiskAccessSnapshot snapshot(FullDiskAccessEffectiveState state)
    {
        FullDiskAccessSnapshot s;
        s.effectiveState = state;
        s.generation = ++generation;
        return s;
    }

    struct Trace {
        int actions = 0;
        int blocked = 0;
        bool flowEndedBeforeAction = false;
    };
    PermissionActionRequest request(QList<P> permissions, Trace& trace,
                                    PermissionResumePolicy policy = PermissionResumePolicy::automaticOnce)
    {
        PermissionActionRequest r;
        r.featureName = "Move Tab";
        r.permissions = std::move(permissions);
        r.resumePolicy = policy;
        r.action = [this, &trace] {
            ++trace.actions;
            trace.flowEndedBeforeAction = !flow->pendingRequest() && !flow->presentation();
        };
        r.onBlocked = [&trace] { ++trace.blocked; };
        return r;
    }
    void submit(PermissionActionRequest r, Intent intent = Intent::initialAction, bool openPage = true)
    {
        flow->setPendingRequest(std::move(r));
        flow->refresh(openPage, intent, std::nullopt);
    }
    bool logged(const QString& text)
    {
        const DiagnosticLogSnapshot lines = log.snapshot();
        return !(lines.persistentEntries + lines.ephemeralEntries).filter(text).isEmpty();
    }
    void allow(const QList<P>& permissions)
    {
        for (const P& p : permissions)
            raw[p.id()] = TCCPermissionStatus::allowed;
    }

    const P chrome = P::automation("com.google.Chrome", "Google Chrome");
    const P edge = P::automation("com.microsoft.edgemac", "Microsoft Edge");
};

TEST_F(FlowChecks, AnEmptyRequestRunsOnceAfterRefreshReturnedWithTheFlowEnded)
{
    Trace t;
    submit(request({}, t));
    EXPECT_EQ(t.actions, 0) << "never before refresh returns";
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1);
    EXPECT_TRUE(t.flowEndedBeforeAction);
    EXPECT_TRUE(logged("Permission flow resumed the user action"));
    scheduler.advance(Duration(1000));
    EXPECT_EQ(t.actions, 1);
    EXPECT_FALSE(flow->pendingRequest());
}

TEST_F(FlowChecks, WithoutAPendingRequestRefreshStartsNothing)
{
    const qint64 before = flow->refreshGeneration();
    flow->refresh(true, Intent::initialAction, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(flow->refreshGeneration(), before);
    EXPECT_TRUE(reads.isEmpty());
    EXPECT_EQ(fullDiskAccessReads, 0);
}

TEST_F(FlowChecks, AllInForceRunsOrEndsByIntentAndPolicy)
{
    struct Case {
        Intent intent;
        PermissionResumePolicy policy;
        int actions;
    };
    using Policy = PermissionResumePolicy;
    const Case cases[] = {
        {Intent::initialAction, Policy::automaticOnce, 1}, {Intent::initialAction, Policy::manualRetry, 1},
        {Intent::resumeAction, Policy::automaticOnce, 1},  {Intent::resumeAction, Policy::manualRetry, 0},
        {Intent::presentationOnly, Policy::automaticOnce, 0}, {Intent::presentationOnly, Policy::manualRetry, 0},
    };
    allow({P::accessibility(), chrome});
    for (const Case& c : cases) {
        Trace t;
        submit(request({P::accessibility(), chrome, P::fullDiskAccess()}, t, c.policy), c.intent);
        scheduler.runDue();
        const std::string what = "intent " + std::to_string(int(c.intent)) + " policy " + std::to_string(int(c.policy));
        EXPECT_EQ(t.actions, c.actions) << what;
        EXPECT_FALSE(flow->pendingRequest()) << what << ": the flow ends either way";
        EXPECT_FALSE(flow->presentation()) << what;
        EXPECT_EQ(t.blocked, 0) << what;
    }
}

TEST_F(FlowChecks, EachPermissionIsReadOncePerCheckInCanonicalOrder)
{
    Trace t;
    const P chromeRenamed = P::automation("com.google.Chrome", "Chrome");
    submit(request({edge, P::accessibility(), chrome, P::fullDiskAccess(), chromeRenamed, P::accessibility(),
                    P::screenRecording()},
                   t));
    scheduler.runDue();
    scheduler.advance(Duration(500));
    EXPECT_EQ(reads, (QHash<QString, int>{{"accessibility", 1}, {chrome.id(), 1}, {edge.id(), 1}}))
        << "Full Disk Access and Screen Recording come from their snapshots";
    EXPECT_EQ(fullDiskAccessReads, 1);
    EXPECT_EQ(screenRecordingReads, 1);
    EXPECT_EQ(prepared, (QStringList{"com.google.Chrome", "com.microsoft.edgemac"}));
    ASSERT_TRUE(flow->presentation());
    EXPECT_EQ(flow->presentation()->orderedPermissionIDs,
              (QStringList{"accessibility", "screen-recording", "full-disk-access", chrome.id(), edge.id()}));
    EXPECT_EQ(flow->presentation()->automationTargets,
              (QList<AutomationPermissionTarget>{{"Google Chrome", "com.google.Chrome"}, {"Microsoft Edge", "com.microsoft.edgemac"}}))
        << "the first given of one id names the target";

    // A check without either snapshot permission samples neither; only a first action prepares.
    Trace u;
    submit(request({chrome}, u), Intent::resumeAction);
    scheduler.runDue();
    EXPECT_EQ(fullDiskAccessReads, 1);
    EXPECT_EQ(screenRecordingReads, 1);
    EXPECT_EQ(prepared.size(), 2);
}

TEST_F(FlowChecks, BlockedOpensThePageOncePerActionAndPublishesEveryTime)
{
    raw[chrome.id()] = TCCPermissionStatus::notDetermined;
    Trace t;
    submit(request({chrome, P::accessibility()}, t));
    scheduler.runDue();
    EXPECT_TRUE(logged("Permission flow blocked by missing or pending permissions"));
    ASSERT_TRUE(flow->presentation());
    EXPECT_EQ(flow->state(chrome.id()), PermissionEffectiveState::missing) << "undecided counts as missing";
    EXPECT_EQ(flow->state("accessibility"), PermissionEffectiveState::missing) << "unreadable counts as missing";
    EXPECT_EQ(flow->state("screen-recording"), std::nullopt);
    EXPECT_EQ(flow->presentation()->scrollTargetID(), "accessibility");
    EXPECT_EQ(flow->missingPermissions(), (QList<P>{P::accessibility(), chrome}));
    EXPECT_EQ(t.blocked, 1);
    EXPECT_EQ(pagesOpened, QStringList{"Move Tab"});
    EXPECT_EQ(presentationsPublished, 1);

    flow->refresh(true, Intent::resumeAction, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(t.blocked, 1);
    EXPECT_EQ(pagesOpened.size(), 1);
    EXPECT_EQ(presentationsPublished, 2) << "published again though unchanged";
    ASSERT_TRUE(flow->pendingRequest());

    // Granted: a resume check runs it once.
    allow({chrome, P::accessibility()});
    flow->refresh(false, Intent::resumeAction, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1);
    EXPECT_FALSE(flow->presentation());
    EXPECT_EQ(presentationsPublished, 3) << "the presentation went";
}

TEST_F(FlowChecks, BlockedWithoutOpeningThePageLeavesTheContextUnpresented)
{
    for (const Intent intent : {Intent::initialAction, Intent::resumeAction, Intent::presentationOnly}) {
        Trace t;
        PermissionActionRequest r = request({chrome}, t);
        const auto context = r.context;
        submit(std::move(r), intent, /*openPage*/ false);
        scheduler.runDue();
        EXPECT_TRUE(flow->presentation());
        EXPECT_EQ(t.blocked, 0);
        EXPECT_TRUE(pagesOpened.isEmpty());
        EXPECT_FALSE(context->didPresentPermissions);
    }
}

TEST_F(FlowChecks, ARequestReplacedWhileItsCheckWaitsNeverRunsNorBlocks)
{
    holdFullDiskAccess = true;
    fullDiskAccess = FullDiskAccessEffectiveState::unavailable;
    Trace old, fresh;
    submit(request({P::fullDiskAccess()}, old));
    scheduler.runDue();
    ASSERT_EQ(heldFullDiskAccess.size(), 1);
    allow({P::accessibility()});
    submit(request({P::accessibility()}, fresh));
    scheduler.runDue();
    EXPECT_EQ(fresh.actions, 1);

    // The old check's reader answers late, blocked: dropped.
    heldFullDiskAccess.takeFirst()(snapshot(FullDiskAccessEffectiveState::unavailable));
    EXPECT_EQ(old.actions + old.blocked, 0);
    EXPECT_TRUE(pagesOpened.isEmpty());
    EXPECT_FALSE(flow->presentation());
}

TEST_F(FlowChecks, OnlyTheNewestOfTwoRefreshesIsApplied)
{
    holdFullDiskAccess = true;
    Trace t;
    PermissionActionRequest r = request({P::fullDiskAccess()}, t);
    const auto context = r.context;
    // Resume checks: no preparation step that would stop the older one early.
    submit(std::move(r), Intent::resumeAction, /*openPage*/ false);
    flow->refresh(true, Intent::resumeAction, std::nullopt);
    scheduler.runDue();
    ASSERT_EQ(heldFullDiskAccess.size(), 2);
    // The second answers first and blocks, opening the page; the first, granted, comes late.
    heldFullDiskAccess.takeLast()(snapshot(FullDiskAccessEffectiveState::needsRestart));
    EXPECT_EQ(pagesOpened.size(), 1);
    EXPECT_EQ(flow->presentation()->headerText(), "Restart Quaymark to finish enabling Move Tab.");
    EXPECT_EQ(flow->state("full-disk-access"), PermissionEffectiveState::grantedNeedsRestart);
    EXPECT_EQ(context->fullDiskAccessSnapshot->effectiveState, FullDiskAccessEffectiveState::needsRestart);
    heldFullDiskAccess.takeFirst()(snapshot(FullDiskAccessEffectiveState::effective));
    EXPECT_EQ(t.actions, 0) << "the older check is dropped";
    EXPECT_TRUE(flow->pendingRequest());
    EXPECT_EQ(store.effectiveState(), FullDiskAccessEffectiveState::needsRestart) << "a dropped result stores nothing";
}

TEST_F(FlowChecks, ValidityIsAskedWhenTheResultIsAppliedAndAgainJustBeforeTheAction)
{
    struct Case {
        const char* what;
        QList<bool> answers; // in order; the last repeats
        int actions;
    };
    const Case cases[] = {
        {"valid throughout", {true}, 1},
        {"invalid when applied", {false}, 0},
        {"invalid just before the action", {true, false}, 0},
    };
    for (const Case& c : cases) {
        Trace t;
        PermissionActionRequest r = request({}, t);
        auto answers = std::make_shared<QList<bool>>(c.answers);
        r.isStillValid = [answers] { return answers->size() > 1 ? answers->takeFirst() : answers->first(); };
        submit(std::move(r));
        scheduler.runDue();
        EXPECT_EQ(t.actions, c.actions) << c.what;
        EXPECT_FALSE(flow->pendingRequest()) << c.what;
    }
}

TEST_F(FlowChecks, ASuppliedSnapshotCountsOnlyForRequestsThatNameFullDiskAccess)
{
    allow({P::accessibility()});
    Trace t;
    PermissionActionRequest r = request({P::accessibility()}, t);
    const auto context = r.context;
    flow->setPendingRequest(std::move(r));
    flow->refresh(true, Intent::initialAction, snapshot(FullDiskAccessEffectiveState::unavailable));
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1);
    EXPECT_FALSE(context->fullDiskAccessSnapshot) << "ignored and not stored";

    // Named: the supplied one is used instead of a sampling.
    Trace u;
    PermissionActionRequest s = request({P::fullDiskAccess()}, u);
    const auto named = s.context;
    flow->setPendingRequest(std::move(s));
    flow->refresh(true, Intent::initialAction, snapshot(FullDiskAccessEffectiveState::unavailable));
    scheduler.runDue();
    EXPECT_EQ(fullDiskAccessReads, 0);
    EXPECT_EQ(u.actions, 0);
    EXPECT_EQ(flow->state("full-disk-access"), PermissionEffectiveState::missing);
    ASSERT_TRUE(named->fullDiskAccessSnapshot);
    EXPECT_EQ(store.snapshot(), *named->fullDiskAccessSnapshot) << "handed to the store";
}

TEST_F(FlowChecks, PreparationStopsWhenANewerCheckBegins)
{
    holdPreparation = true;
    allow({chrome, edge});
    Trace t;
    submit(request({chrome, edge}, t));
    scheduler.runDue();
    ASSERT_EQ(prepared, QStringList{"com.google.Chrome"});
    flow->refresh(true, Intent::resumeAction, std::nullopt);
    heldPreparations.takeFirst()(true);
    EXPECT_EQ(prepared.size(), 1) << "the older check stops before the next target";
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1) << "the resume check ran it";
    EXPECT_EQ(reads.value(chrome.id()), 1) << "read by the newer check only";
}

TEST_F(FlowChecks, CancellingEndsTheFlowAndDropsItsRunningCheck)
{
    holdFullDiskAccess = true;
    Trace t;
    submit(request({P::fullDiskAccess()}, t));
    scheduler.runDue();
    const qint64 before = flow->refreshGeneration();
    flow->cancelPendingRequest();
    EXPECT_EQ(flow->refreshGeneration(), before + 1);
    EXPECT_FALSE(flow->pendingRequest());
    heldFullDiskAccess.takeFirst()(snapshot(FullDiskAccessEffectiveState::effective));
    EXPECT_EQ(t.actions, 0);
}

TEST_F(FlowChecks, ARecheckAfterARefusedFileOperationEitherReportsInForceOrShowsThePage)
{
    struct Case {
        FullDiskAccessEffectiveState sampled;
        bool alreadyPresented;
        int stillEffectiveCalls;
        int pages;
    };
    using F = FullDiskAccessEffectiveState;
    const Case cases[] = {
        {F::effective, false, 1, 0},
        {F::unavailable, false, 0, 1},
        {F::needsRestart, false, 0, 1},
        {F::unavailable, true, 0, 0},
    };
    for (const Case& c : cases) {
        pagesOpened.clear();
        fullDiskAccess = c.sampled;
        Trace t;
        PermissionActionRequest pending = request({P::accessibility()}, t);
        pending.featureName = "Other";
        const QUuid pendingID = pending.context->id;
        flow->setPendingRequest(std::move(pending));
        auto context = PermissionActionContext::make();
        context->didPresentPermissions = c.alreadyPresented;
        int still = 0;
        flow->recheckFullDiskAccessAfterPOSIXPermissionFailure(context, "Move to Trash", {}, [&still] { ++still; });
        EXPECT_EQ(fullDiskAccessReads, 0) << "starts in a task of its own";
        scheduler.runDue();
        scheduler.runDue();
        fullDiskAccessReads = 0;
        EXPECT_EQ(still, c.stillEffectiveCalls);
        EXPECT_EQ(context->fullDiskAccessSnapshot->effectiveState, c.sampled);
        EXPECT_EQ(pagesOpened.size(), c.pages);
        ASSERT_TRUE(flow->pendingRequest());
        if (c.sampled == F::effective) {
            EXPECT_EQ(flow->pendingRequest()->context->id, pendingID) << "left untouched";
            continue;
        }
        const PermissionActionRequest& shown = *flow->pendingRequest();
        EXPECT_EQ(shown.context, context);
        EXPECT_EQ(shown.featureName, "Move to Trash");
        EXPECT_EQ(shown.permissions, QList<P>{P::fullDiskAccess()});
        EXPECT_EQ(shown.resumePolicy, PermissionResumePolicy::manualRetry);
        EXPECT_EQ(flow->state("full-disk-access"),
                  c.sampled == F::needsRestart ? PermissionEffectiveState::grantedNeedsRestart : PermissionEffectiveState::missing);
        EXPECT_EQ(t.actions + t.blocked, 0);
    }
}

TEST_F(FlowChecks, APooledCheckReadsOffTheMainThread)
{
    PermissionFlowCoordinator::Dependencies deps = dependencies();
    deps.statusExecutor = PermissionFlowCoordinator::pooledExecutor();
    flow = std::make_unique<PermissionFlowCoordinator>(std::move(deps));
    allow({P::accessibility()});
    Trace t;
    submit(request({P::accessibility()}, t));
    scheduler.runDue();
    ASSERT_TRUE(waitUntil([&] { return t.actions == 1; }));
    std::lock_guard guard(lock);
    ASSERT_EQ(readThreads.size(), 1);
    EXPECT_NE(readThreads.first(), QThread::currentThreadId());
}

} // namespace
