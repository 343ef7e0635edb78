#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingStatusCache.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <deque>
#include "Support/InlineExecutors.hpp"

using namespace quaymark;
using platform::PermissionStatus;
using ScreenState = ScreenRecordingEffectiveState;
using Status = TCCPermissionStatus;

namespace {

// Readers that answer from scripts and count their calls.
struct ScriptedReaders {
    std::deque<Status> own;
    std::deque<Status> fresh;
    int ownCalls = 0;
    int freshCalls = 0;

    static Status next(std::deque<Status>& script)
    {
        if (script.empty())
            return Status::unknown;
        const Status status = script.front();
        script.pop_front();
        return status;
    }
    ScreenRecordingGate::Readers readers(bool withFresh = true)
    {
        ScreenRecordingGate::Readers r;
        r.currentStatus = [this] {
            ++ownCalls;
            return next(own);
        };
        if (withFresh)
            r.fresh = [this] {
                ++freshCalls;
                return next(fresh);
            };
        return r;
    }
};

// Holds each reading until the test runs it.
struct HeldReadings {
    std::vector<std::function<void()>> pending;
    ScreenRecordingGate::Executor executor()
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

ScreenRecordingSnapshot sampleNow(ScreenRecordingGate& gate, bool fresh)
{
    std::optional<ScreenRecordingSnapshot> result;
    gate.refresh(fresh, [&](ScreenRecordingSnapshot s) { result = s; });
    EXPECT_TRUE(result.has_value());
    return result.value_or(ScreenRecordingSnapshot::unavailable());
}

TEST(ScreenRecordingGateTest, DerivesTheEffectiveStateFromBothReadingsOfOneSampling)
{
    using enum Status;
    struct Row {
        Status own;
        Status system;
        PermissionStatus expectedStatus;
        ScreenState expectedState;
    };
    const Row rows[] = {
        {allowed, allowed, PermissionStatus::Allowed, ScreenState::effective},
        {denied, allowed, PermissionStatus::Allowed, ScreenState::needsRestart},
        {unknown, allowed, PermissionStatus::Allowed, ScreenState::needsRestart},
        {allowed, denied, PermissionStatus::Denied, ScreenState::unavailable},
        {allowed, unknown, PermissionStatus::Unknown, ScreenState::unavailable},
        {denied, notDetermined, PermissionStatus::NotDetermined, ScreenState::unavailable},
    };
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC);
    for (const Row& row : rows) {
        const ScreenRecordingSnapshot snapshot = ScreenRecordingGate::decide({row.own, row.system}, 9, at);
        const auto label = ::testing::Message() << int(row.own) << "/" << int(row.system);
        EXPECT_EQ(snapshot.systemStatus, row.expectedStatus) << label;
        EXPECT_EQ(snapshot.effectiveState, row.expectedState) << label;
        EXPECT_EQ(snapshot.generation, 9u);
        EXPECT_EQ(snapshot.sampledAt, at);
    }
}

TEST(ScreenRecordingGateTest, RemembersNothingBetweenSamplings)
{
    struct Step {
        bool fresh;
        Status own;
        Status fresher; // read only by a fresh sampling
        PermissionStatus expectedStatus;
        ScreenState expectedState;
    };
    struct Story {
        const char* name;
        std::vector<Step> steps;
    };
    using enum Status;
    const Story stories[] = {
        {"GrantedBeforeStart",
         {{false, allowed, unknown, PermissionStatus::Allowed, ScreenState::effective},
          {true, allowed, allowed, PermissionStatus::Allowed, ScreenState::effective}}},
        {"GrantedWhileRunning",
         {{true, denied, allowed, PermissionStatus::Allowed, ScreenState::needsRestart},
          {false, denied, unknown, PermissionStatus::Denied, ScreenState::unavailable}}},
        {"FreshChildGivesNoAnswer", {{true, allowed, unknown, PermissionStatus::Unknown, ScreenState::unavailable}}},
    };
    for (const Story& story : stories) {
        ScriptedReaders scripted;
        ManualClock clock;
        ScreenRecordingGate gate(scripted.readers(), clock, quaymark::testing::inlineReadings<ScreenRecordingGate::Reading>());
        quint64 generation = 0;
        for (const Step& step : story.steps) {
            scripted.own.push_back(step.own);
            if (step.fresh)
                scripted.fresh.push_back(step.fresher);
            const ScreenRecordingSnapshot snapshot = sampleNow(gate, step.fresh);
            EXPECT_EQ(snapshot.systemStatus, step.expectedStatus) << story.name << " step " << generation + 1;
            EXPECT_EQ(snapshot.effectiveState, step.expectedState) << story.name << " step " << generation + 1;
            EXPECT_EQ(snapshot.generation, ++generation) << story.name;
        }
        EXPECT_TRUE(scripted.fresh.empty()) << story.name << ": the child runs only for a fresh sampling";
    }
}

TEST(ScreenRecordingGateTest, ConcurrentRequestsShareOneSamplingAndAFreshRequestWaitsForItsOwn)
{
    ScriptedReaders scripted;
    ManualClock clock;
    HeldReadings held;
    ScreenRecordingGate gate(scripted.readers(), clock, held.executor());
    scripted.own = {Status::denied, Status::denied};
    scripted.fresh = {Status::allowed};

    std::vector<ScreenRecordingSnapshot> first, second, fresh, joined;
    gate.refresh(false, [&](auto s) { first.push_back(s); });
    gate.refresh(false, [&](auto s) { second.push_back(s); });
    gate.refresh(true, [&](auto s) { fresh.push_back(s); });
    ASSERT_EQ(held.pending.size(), 1u);
    EXPECT_TRUE(gate.isSampling());

    held.runNext();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0].generation, 1u);
    EXPECT_EQ(first[0].effectiveState, ScreenState::unavailable);
    EXPECT_TRUE(fresh.empty()); // the in-process answer is not what it asked for
    ASSERT_EQ(held.pending.size(), 1u);

    gate.refresh(false, [&](auto s) { joined.push_back(s); });
    EXPECT_EQ(held.pending.size(), 1u);
    held.runNext();
    ASSERT_EQ(fresh.size(), 1u);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(fresh[0].generation, 2u);
    EXPECT_EQ(fresh[0].effectiveState, ScreenState::needsRestart);
    EXPECT_EQ(joined[0], fresh[0]);
    EXPECT_FALSE(gate.isSampling());
    EXPECT_EQ(scripted.ownCalls, 2);
    EXPECT_EQ(scripted.freshCalls, 1);
}

TEST(ScreenRecordingGateTest, WithoutAFreshReaderTheOwnReadingStandsForBoth)
{
    ScriptedReaders scripted;
    ManualClock clock;
    ScreenRecordingGate gate(scripted.readers(false), clock, quaymark::testing::inlineReadings<ScreenRecordingGate::Reading>());
    scripted.own = {Status::allowed};
    const ScreenRecordingSnapshot snapshot = sampleNow(gate, true);
    EXPECT_EQ(snapshot.systemStatus, PermissionStatus::Allowed);
    EXPECT_EQ(snapshot.effectiveState, ScreenState::effective);
}

QCoro::Task<void> awaitFresh(ScreenRecordingGate& gate, std::optional<ScreenRecordingSnapshot>& into)
{
    into = co_await gate.refreshFromFreshProcess();
}

TEST(ScreenRecordingGateTest, ReadsOnTheSharedPoolAndAnswersOnTheGatesThread)
{
    ManualClock clock;
    std::atomic<QThread*> readOn{nullptr};
    ScreenRecordingGate::Readers readers;
    readers.currentStatus = [&] {
        readOn = QThread::currentThread();
        return Status::denied;
    };
    readers.fresh = [] { return Status::allowed; };
    ScreenRecordingGate gate(readers, clock);
    std::optional<ScreenRecordingSnapshot> result;
    awaitFresh(gate, result);
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    EXPECT_NE(readOn.load(), QThread::currentThread());
    EXPECT_EQ(result->effectiveState, ScreenState::needsRestart);
}

TEST(ScreenRecordingSnapshotStoreTest, KeepsTheNewestSampleAndAnnouncesOnlyStateChanges)
{
    ScreenRecordingSnapshotStore store;
    QSignalSpy changes(&store, &ScreenRecordingSnapshotStore::effectiveStateChanged);
    const auto sample = [](quint64 generation, ScreenState state) {
        ScreenRecordingSnapshot s;
        s.generation = generation;
        s.effectiveState = state;
        s.systemStatus = state == ScreenState::unavailable ? PermissionStatus::Denied : PermissionStatus::Allowed;
        return s;
    };
    store.apply(sample(2, ScreenState::effective));
    EXPECT_EQ(store.effectiveState(), ScreenState::effective);
    EXPECT_EQ(changes.count(), 1);

    store.apply(sample(1, ScreenState::unavailable));
    store.apply(ScreenRecordingSnapshot::unavailable());
    EXPECT_EQ(store.snapshot().generation, 2u);
    EXPECT_EQ(store.effectiveState(), ScreenState::effective);
    EXPECT_EQ(changes.count(), 1);

    ScreenRecordingSnapshot later = sample(3, ScreenState::effective);
    later.sampledAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    store.apply(later);
    EXPECT_EQ(store.snapshot(), later);
    EXPECT_EQ(changes.count(), 1);

    store.apply(sample(3, ScreenState::needsRestart));
    EXPECT_EQ(store.effectiveState(), ScreenState::needsRestart);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<ScreenState>(), ScreenState::needsRestart);
}

TEST(ScreenRecordingStatusCacheTest, KeepsAReadingForOneSecondOfTheSameSource)
{
    struct Case {
        const char* name;
        Duration gap;
        bool sameSource;
        int expectedReads;
    };
    const Case cases[] = {
        {"half a second later", seconds(0.5), true, 1},
        {"just under a second", Duration(999), true, 1},
        {"exactly a second", seconds(1.0), true, 2},
        {"two seconds", seconds(2.0), true, 2},
        {"another source at once", Duration(0), false, 2},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        ScreenRecordingStatusCache cache(clock);
        int reads = 0;
        const auto read = [&] {
            ++reads;
            return reads == 1 ? Status::denied : Status::allowed;
        };
        int a = 0, b = 0;
        EXPECT_EQ(cache.status(&a, read), Status::denied) << c.name;
        clock.advance(c.gap);
        const Status second = cache.status(c.sameSource ? &a : &b, read);
        EXPECT_EQ(reads, c.expectedReads) << c.name;
        EXPECT_EQ(second, c.expectedReads == 1 ? Status::denied : Status::allowed) << c.name;
    }
}

TEST(ScreenRecordingStatusCacheTest, AnInvalidationForgetsTheReadingAndOneDuringAReadIsNotOverwritten)
{
    ManualClock clock;
    ScreenRecordingStatusCache cache(clock);
    int source = 0;
    int reads = 0;
    cache.status(&source, [&] {
        ++reads;
        return Status::denied;
    });
    cache.invalidate();
    // A change announced while this reading runs: the reading may predate it, so it is not kept.
    EXPECT_EQ(cache.status(&source,
                           [&] {
                               ++reads;
                               cache.invalidate();
                               return Status::denied;
                           }),
              Status::denied);
    EXPECT_EQ(cache.status(&source,
                           [&] {
                               ++reads;
                               return Status::allowed;
                           }),
              Status::allowed);
    EXPECT_EQ(reads, 3);
}

TEST(ScreenRecordingSystemReaderTest, AnAnnouncedChangeIsSeenAtOnceDespiteTheCache)
{
    auto desktop = std::make_shared<platform::SimulatedDesktop>();
    const platform::Platform platform = desktop->platform();
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    EXPECT_EQ(ScreenRecordingSystemReader::currentStatus(platform.permissions.get()), Status::denied);
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, PermissionStatus::Allowed);
    EXPECT_EQ(ScreenRecordingSystemReader::currentStatus(platform.permissions.get()), Status::allowed);
    EXPECT_EQ(ScreenRecordingSystemReader::currentStatus(nullptr), Status::unknown);
}

// Permissions that are the process's own static, as a platform kept in one would be.
class StaticPermissions final : public platform::Permissions {
public:
    PermissionStatus status(platform::PrivacyPermission) const override { return PermissionStatus::Allowed; }
    PermissionStatus automationStatus(const QString&) const override { return PermissionStatus::Allowed; }
};

// Permissions that go only after main returned, after what the reader keeps: their going (the
// reader follows it) touches nothing already destroyed, and the process ends cleanly.
TEST(ScreenRecordingSystemReaderTest, PermissionsThatGoAfterMainReturnedEndTheProcessCleanly)
{
    // The child runs this test alone in a fresh copy of the program, with folders of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Made before the reader first follows it, so destroyed after the reader's statics.
            static StaticPermissions permissions;
            const bool allowed = ScreenRecordingSystemReader::currentStatus(&permissions) == Status::allowed;
            std::exit(allowed ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
