#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "X11/X11DesktopPermissions.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <deque>
#include "Support/InlineExecutors.hpp"

using namespace quaymark;
using platform::PermissionStatus;
using State = FullDiskAccessEffectiveState;
using Status = TCCPermissionStatus;

namespace {

// Readers that answer from scripts and count their calls.
struct ScriptedReaders {
    std::deque<Status> inProcess;
    std::deque<Status> fresh;
    Status currentProcess = Status::denied;
    int currentProcessCalls = 0;

    static Status next(std::deque<Status>& script)
    {
        if (script.empty())
            return Status::unknown;
        const Status status = script.front();
        script.pop_front();
        return status;
    }

    FullDiskAccessGate::Readers readers(bool withFresh = true)
    {
        FullDiskAccessGate::Readers r;
        r.status = [this] { return next(inProcess); };
        if (withFresh)
            r.fresh = [this] { return next(fresh); };
        r.currentProcess = [this] {
            ++currentProcessCalls;
            return currentProcess;
        };
        return r;
    }
};

// Holds each reading until the test runs it.
struct HeldReadings {
    std::vector<std::function<void()>> pending;
    FullDiskAccessGate::Executor executor()
    {
        return [this](QObject*, auto read, auto deliver) { pending.push_back([=] { deliver(read()); }); };
    }
    void runNext()
    {
        ASSERT_FALSE(pending.empty());
        auto job = pending.front();
        pending.erase(pending.begin());
        job();
    }
};

FullDiskAccessSnapshot sampleNow(FullDiskAccessGate& gate, bool fresh = false)
{
    std::optional<FullDiskAccessSnapshot> result;
    gate.refresh(fresh, [&](FullDiskAccessSnapshot s) { result = s; });
    EXPECT_TRUE(result.has_value());
    return result.value_or(FullDiskAccessSnapshot::unavailable());
}

struct Step {
    bool fresh;
    Status reading;
    Status currentProcess; // what the open test would say
    PermissionStatus expectedStatus;
    State expectedState;
};

struct StoryCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(FullDiskAccessGateTest, RemembersEarlierSamplingsToTellAUsableGrantFromOneThatNeedsARestart)
{
    using enum Status;
    const PermissionStatus A = PermissionStatus::Allowed, D = PermissionStatus::Denied, U = PermissionStatus::Unknown;
    const StoryCase stories[] = {
        {"GrantedAtLaunch", {{false, allowed, allowed, A, State::effective}, {false, allowed, denied, A, State::effective}}},
        {"GrantedWhileRunningButNotUsable",
         {{false, denied, denied, D, State::unavailable},
          {true, allowed, denied, A, State::needsRestart},
          {false, denied, denied, A, State::needsRestart},
          {false, unknown, denied, A, State::needsRestart},
          {true, denied, denied, D, State::unavailable},
          {false, denied, denied, D, State::unavailable}}},
        {"GrantedWhileRunningAndUsable", {{false, denied, denied, D, State::unavailable}, {false, allowed, allowed, A, State::effective}}},
        {"RevokedThenGrantedAgain",
         {{false, allowed, allowed, A, State::effective},
          {false, denied, denied, D, State::unavailable},
          {true, allowed, denied, A, State::needsRestart},
          {false, allowed, allowed, A, State::effective}}},
        {"AGrantFromTheStartNeedsNoOpenTest",
         {{false, allowed, denied, A, State::effective}, {true, allowed, denied, A, State::effective}}},
        {"UnknownWithoutPendingGrant", {{false, unknown, allowed, U, State::unavailable}, {true, unknown, allowed, U, State::unavailable}}},
        {"NotDeterminedIsUnavailable",
         {{false, notDetermined, allowed, PermissionStatus::NotDetermined, State::unavailable}}},
    };
    for (const StoryCase& story : stories) {
        ScriptedReaders scripted;
        ManualClock clock;
        FullDiskAccessGate gate(scripted.readers(), clock, quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
        quint64 generation = 0;
        for (const Step& step : story.steps) {
            (step.fresh ? scripted.fresh : scripted.inProcess).push_back(step.reading);
            scripted.currentProcess = step.currentProcess;
            const FullDiskAccessSnapshot snapshot = sampleNow(gate, step.fresh);
            EXPECT_EQ(snapshot.systemStatus, step.expectedStatus) << story.name << " step " << generation + 1;
            EXPECT_EQ(snapshot.effectiveState, step.expectedState) << story.name << " step " << generation + 1;
            EXPECT_EQ(snapshot.generation, ++generation) << story.name;
        }
    }
}

// One reading against a given memory: the first matching row decides the snapshot and what the
// gate remembers afterwards.
struct DecisionRow {
    const char* name;
    FullDiskAccessGate::Memory before;
    Status reading;
    bool currentProcessCanRead;
    bool usedFreshReader;
    PermissionStatus expectedStatus;
    State expectedState;
    FullDiskAccessGate::Memory after;
};

TEST(FullDiskAccessGateTest, DecidesEachReadingByTheFirstMatchingRowOfItsMemory)
{
    using enum Status;
    using Memory = FullDiskAccessGate::Memory;
    const PermissionStatus A = PermissionStatus::Allowed, D = PermissionStatus::Denied;
    const DecisionRow rows[] = {
        // Memory: startup status, was effective, was invalidated, grant pending restart.
        {"1 the open test succeeds and clears the doubt", Memory{denied, true, true, true}, allowed, true, false, A,
         State::effective, Memory{denied, true, false, false}},
        {"1 the first sampling sets the startup status", Memory{}, allowed, true, false, A, State::effective,
         Memory{allowed, true, false, false}},
        {"2 granted after a denied start", Memory{denied, false, false, false}, allowed, false, false, A,
         State::needsRestart, Memory{denied, false, false, true}},
        {"2 granted after an unknown start, fresh", Memory{unknown, false, false, false}, allowed, false, true, A,
         State::needsRestart, Memory{unknown, false, false, true}},
        {"3 granted again after it was taken away", Memory{allowed, true, true, false}, allowed, false, false, A,
         State::needsRestart, Memory{allowed, true, true, true}},
        {"4 a fresh reading confirms the startup grant", Memory{allowed, false, false, true}, allowed, false, true, A,
         State::effective, Memory{allowed, true, false, false}},
        {"5 in-process reading keeps the pending grant", Memory{allowed, true, false, true}, allowed, false, false, A,
         State::needsRestart, Memory{allowed, true, false, true}},
        {"6 granted from the start", Memory{allowed, false, false, false}, allowed, false, false, A, State::effective,
         Memory{allowed, true, false, false}},
        {"7 a fresh denial clears the pending grant", Memory{denied, false, false, true}, denied, false, true, D,
         State::unavailable, Memory{denied, false, false, false}},
        {"8 in-process denial while a grant waits", Memory{denied, false, false, true}, denied, false, false, A,
         State::needsRestart, Memory{denied, false, false, true}},
        {"8 a fresh unknown keeps the pending grant", Memory{denied, false, false, true}, unknown, false, true, A,
         State::needsRestart, Memory{denied, false, false, true}},
        {"9 not allowed and nothing pending", Memory{denied, false, false, false}, notDetermined, false, false,
         PermissionStatus::NotDetermined, State::unavailable, Memory{denied, false, false, false}},
        {"9 a revocation marks the grant invalidated", Memory{allowed, true, false, false}, denied, false, false, D,
         State::unavailable, Memory{allowed, true, true, false}},
        {"9 a fresh unknown changes nothing", Memory{allowed, false, false, false}, unknown, false, true,
         PermissionStatus::Unknown, State::unavailable, Memory{allowed, false, false, false}},
    };
    ManualClock clock;
    for (const DecisionRow& row : rows) {
        FullDiskAccessGate gate({}, clock, quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>(), row.before);
        const FullDiskAccessSnapshot snapshot =
            gate.finishQuery(row.reading, row.currentProcessCanRead, 7, row.usedFreshReader);
        EXPECT_EQ(snapshot.systemStatus, row.expectedStatus) << row.name;
        EXPECT_EQ(snapshot.effectiveState, row.expectedState) << row.name;
        EXPECT_EQ(snapshot.generation, 7u) << row.name;
        EXPECT_EQ(snapshot.sampledAt, clock.now()) << row.name;
        const FullDiskAccessGate::Memory after = gate.memory();
        EXPECT_EQ(after.startupStatus, row.after.startupStatus) << row.name;
        EXPECT_EQ(after.wasEffective, row.after.wasEffective) << row.name;
        EXPECT_EQ(after.wasInvalidated, row.after.wasInvalidated) << row.name;
        EXPECT_EQ(after.hasGrantPendingRestart, row.after.hasGrantPendingRestart) << row.name;
    }
}

TEST(FullDiskAccessGateTest, AGateGoneBeforeItsReadingArrivesAnswersNoOne)
{
    ScriptedReaders scripted;
    ManualClock clock;
    HeldReadings held;
    auto gate = std::make_unique<FullDiskAccessGate>(scripted.readers(), clock, held.executor());
    int answers = 0;
    gate->refresh(false, [&](auto) { ++answers; });
    ASSERT_EQ(held.pending.size(), 1u);
    gate.reset();
    // The reading arrives after the gate went: dropped, not written into a destroyed gate.
    held.runNext();
    EXPECT_EQ(answers, 0);
}

TEST(FullDiskAccessGateTest, TestsTheCurrentProcessOnlyWhileTheStartupGrantIsInDoubt)
{
    ScriptedReaders scripted;
    ManualClock clock;
    FullDiskAccessGate gate(scripted.readers(), clock, quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
    scripted.currentProcess = Status::allowed;
    scripted.inProcess = {Status::allowed, Status::allowed, Status::allowed};
    EXPECT_EQ(sampleNow(gate).effectiveState, State::effective);
    EXPECT_EQ(scripted.currentProcessCalls, 1);
    EXPECT_EQ(sampleNow(gate).effectiveState, State::effective);
    EXPECT_EQ(sampleNow(gate).effectiveState, State::effective);
    EXPECT_EQ(scripted.currentProcessCalls, 1);

    // Taken away once: every later grant is tested again.
    scripted.inProcess = {Status::denied, Status::allowed, Status::allowed};
    sampleNow(gate);
    sampleNow(gate);
    sampleNow(gate);
    EXPECT_EQ(scripted.currentProcessCalls, 2); // the first allowed test succeeds and clears the doubt
}

TEST(FullDiskAccessGateTest, ConcurrentRequestsShareOneSampling)
{
    ScriptedReaders scripted;
    ManualClock clock;
    HeldReadings held;
    FullDiskAccessGate gate(scripted.readers(), clock, held.executor());
    scripted.inProcess = {Status::denied, Status::allowed};
    scripted.fresh = {Status::denied};

    std::vector<FullDiskAccessSnapshot> first, second, fresh;
    gate.refresh(false, [&](auto s) { first.push_back(s); });
    gate.refresh(false, [&](auto s) { second.push_back(s); });
    gate.refresh(true, [&](auto s) { fresh.push_back(s); });
    EXPECT_TRUE(gate.isSampling());
    ASSERT_EQ(held.pending.size(), 1u);

    held.runNext();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0].generation, 1u);
    // The fresh request did not take the in-process answer: it samples again.
    EXPECT_TRUE(fresh.empty());
    ASSERT_EQ(held.pending.size(), 1u);

    // An in-process request joins the fresh sampling that runs now.
    std::vector<FullDiskAccessSnapshot> joined;
    gate.refresh(false, [&](auto s) { joined.push_back(s); });
    EXPECT_EQ(held.pending.size(), 1u);
    held.runNext();
    ASSERT_EQ(fresh.size(), 1u);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(fresh[0].generation, 2u);
    EXPECT_EQ(joined[0], fresh[0]);
    EXPECT_FALSE(gate.isSampling());
    EXPECT_EQ(scripted.inProcess.size(), 1u); // one in-process reading for three requests
}

TEST(FullDiskAccessGateTest, WithoutAFreshReaderAFreshRequestReadsInProcess)
{
    ScriptedReaders scripted;
    ManualClock clock;
    FullDiskAccessGate gate(scripted.readers(false), clock, quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
    scripted.inProcess = {Status::denied, Status::allowed};
    sampleNow(gate);
    // Granted later and not usable: in-process, so a fresh request cannot clear anything either.
    const FullDiskAccessSnapshot snapshot = sampleNow(gate, true);
    EXPECT_EQ(snapshot.effectiveState, State::needsRestart);
    EXPECT_EQ(snapshot.generation, 2u);
    EXPECT_TRUE(scripted.inProcess.empty());
}

TEST(FullDiskAccessGateTest, WorkerExecutorReadsAwayFromTheCallersThread)
{
    ManualClock clock;
    std::atomic<QThread*> readOn{nullptr};
    FullDiskAccessGate::Readers readers;
    readers.status = [&] {
        readOn = QThread::currentThread();
        return Status::denied;
    };
    FullDiskAccessGate gate(readers, clock);
    std::optional<FullDiskAccessSnapshot> result;
    QThread* deliveredOn = nullptr;
    gate.refresh(false, [&](auto s) {
        result = s;
        deliveredOn = QThread::currentThread();
    });
    EXPECT_FALSE(result.has_value()); // never answered inside the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_NE(readOn.load(), QThread::currentThread());
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    EXPECT_EQ(result->systemStatus, PermissionStatus::Denied);
}

QCoro::Task<void> awaitSnapshot(FullDiskAccessGate& gate, std::optional<FullDiskAccessSnapshot>& into)
{
    into = co_await gate.refreshAndSnapshot();
}

TEST(FullDiskAccessGateTest, AwaitingResumesWithTheSnapshotWhetherAnsweredAtOnceOrLater)
{
    ManualClock clock;
    FullDiskAccessGate::Readers readers;
    readers.status = [] { return Status::allowed; };
    readers.currentProcess = readers.status;

    FullDiskAccessGate atOnce(readers, clock, quaymark::testing::inlineReadings<FullDiskAccessGate::Reading>());
    std::optional<FullDiskAccessSnapshot> immediate;
    awaitSnapshot(atOnce, immediate);
    ASSERT_TRUE(immediate.has_value());
    EXPECT_EQ(immediate->effectiveState, State::effective);

    HeldReadings held;
    FullDiskAccessGate later(readers, clock, held.executor());
    std::optional<FullDiskAccessSnapshot> a, b;
    awaitSnapshot(later, a);
    awaitSnapshot(later, b);
    EXPECT_FALSE(a.has_value());
    held.runNext();
    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->generation, 1u);
}

TEST(FullDiskAccessSnapshotStoreTest, KeepsTheNewestSampleAndAnnouncesOnlyStateChanges)
{
    FullDiskAccessSnapshotStore store;
    QSignalSpy changes(&store, &FullDiskAccessSnapshotStore::effectiveStateChanged);
    const auto sample = [](quint64 generation, State state) {
        FullDiskAccessSnapshot s;
        s.generation = generation;
        s.effectiveState = state;
        s.systemStatus = state == State::unavailable ? PermissionStatus::Denied : PermissionStatus::Allowed;
        return s;
    };

    store.apply(sample(2, State::effective));
    EXPECT_EQ(store.effectiveState(), State::effective);
    EXPECT_EQ(changes.count(), 1);

    store.apply(sample(1, State::unavailable)); // older: ignored
    store.apply(FullDiskAccessSnapshot::unavailable());
    EXPECT_EQ(store.snapshot().generation, 2u);
    EXPECT_EQ(changes.count(), 1);

    FullDiskAccessSnapshot sameState = sample(3, State::effective);
    sameState.sampledAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    store.apply(sameState); // replaced silently
    EXPECT_EQ(store.snapshot(), sameState);
    EXPECT_EQ(changes.count(), 1);

    store.apply(sample(3, State::needsRestart)); // an equal generation replaces
    EXPECT_EQ(store.effectiveState(), State::needsRestart);
    EXPECT_EQ(changes.count(), 2);
}

// Permissions read from the system at every look, as a platform without a kept answer does.
class SystemReadPermissions final : public platform::Permissions {
public:
    PermissionStatus status(platform::PrivacyPermission) const override { return PermissionStatus::Allowed; }
    PermissionStatus automationStatus(const QString&) const override { return PermissionStatus::Unknown; }
};

struct InPlaceCase {
    const char* name;
    std::function<std::shared_ptr<platform::Permissions>(const QString& home)> permissions;
    bool inPlace;
};

class FullDiskAccessGateInPlace : public ::testing::TestWithParam<InPlaceCase> {};

// The refresh loop samples Full Disk Access at every one-second tick. A platform whose answer is
// kept in memory (the X11 desktop's watched open test, the demo desktop's states) is read at once
// on the gate's thread: no job for the pool, no wait for the answer.
TEST_P(FullDiskAccessGateInPlace, APlatformThatAnswersFromMemoryIsSampledWithoutThePool)
{
    const InPlaceCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    std::shared_ptr<platform::Permissions> permissions = c.permissions(home.path());
    HeldReadings held;
    int freshReads = 0;
    FullDiskAccessGate gate(FullDiskAccessGate::platformReaders(permissions, [&] {
                                ++freshReads;
                                return Status::allowed;
                            }),
                            SystemClock::shared(), held.executor());
    std::vector<FullDiskAccessSnapshot> delivered;
    const auto sample = [&](bool fresh) { gate.refresh(fresh, [&](FullDiskAccessSnapshot s) { delivered.push_back(s); }); };

    // The first reading keeps the answer (the X11 open test arms its watch).
    sample(false);
    if (!held.pending.empty())
        held.runNext();
    ASSERT_EQ(delivered.size(), 1u);
    for (int tick = 1; tick <= 5; ++tick) {
        sample(false);
        EXPECT_EQ(held.pending.size(), c.inPlace ? 0u : 1u) << "tick " << tick;
        if (!held.pending.empty())
            held.runNext();
        ASSERT_EQ(delivered.size(), std::size_t(tick + 1)) << "tick " << tick;
        EXPECT_EQ(delivered.back().effectiveState, State::effective) << "tick " << tick;
        EXPECT_GT(delivered.back().generation, delivered[delivered.size() - 2].generation) << "tick " << tick;
        EXPECT_FALSE(gate.isSampling()) << "tick " << tick;
    }
    // A fresh reading starts another process: always through the executor.
    sample(true);
    ASSERT_EQ(held.pending.size(), 1u);
    held.runNext();
    EXPECT_EQ(freshReads, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, FullDiskAccessGateInPlace,
    ::testing::Values(
        InPlaceCase{"X11", [](const QString& home) { return std::make_shared<platform::X11DesktopPermissions>(nullptr, home); }, true},
        InPlaceCase{"Demo",
                    [](const QString&) {
                        auto desktop = std::make_shared<platform::SimulatedDesktop>();
                        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, PermissionStatus::Allowed);
                        // The permissions keep the desktop they read.
                        std::shared_ptr<platform::Permissions> own = desktop->platform().permissions;
                        platform::Permissions* raw = own.get();
                        return std::shared_ptr<platform::Permissions>(raw, [own, desktop](platform::Permissions*) {});
                    },
                    true},
        InPlaceCase{"SystemRead", [](const QString&) { return std::make_shared<SystemReadPermissions>(); }, false}),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

} // namespace
