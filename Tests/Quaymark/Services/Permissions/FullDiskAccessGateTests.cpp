#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <deque>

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
        FullDiskAccessGate gate(scripted.readers(), clock, FullDiskAccessGate::inlineExecutor());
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

TEST(FullDiskAccessGateTest, TestsTheCurrentProcessOnlyWhileTheStartupGrantIsInDoubt)
{
    ScriptedReaders scripted;
    ManualClock clock;
    FullDiskAccessGate gate(scripted.readers(), clock, FullDiskAccessGate::inlineExecutor());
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
    FullDiskAccessGate gate(scripted.readers(false), clock, FullDiskAccessGate::inlineExecutor());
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

    FullDiskAccessGate atOnce(readers, clock, FullDiskAccessGate::inlineExecutor());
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

} // namespace
