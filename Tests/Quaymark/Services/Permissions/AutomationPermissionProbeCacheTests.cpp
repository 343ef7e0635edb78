#include "Services/Permissions/AutomationPermissionProbeCache.hpp"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>
#include <vector>

using namespace quaymark;

namespace {

const QString finder = QStringLiteral("com.apple.finder");
const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

using S = TCCPermissionStatus;

// One call of a scenario: at `atMs` after the start, with probing allowed or not. `probeAnswer`
// empty: the probe must not run.
struct Call {
    qint64 atMs;
    bool allowsProbe;
    std::optional<S> probeAnswer;
    S expected;
};

struct Scenario {
    const char* name;
    std::vector<Call> calls;
};

TEST(AutomationPermissionProbeCache, TimeLimitsDecideWhenToProbeAndWhatToTrust)
{
    const Scenario scenarios[] = {
        {"an answer holds back probes for 2 s, then a new probe runs",
         {{0, true, S::allowed, S::allowed}, {1999, true, std::nullopt, S::allowed}, {2000, true, S::denied, S::denied}}},
        {"an unknown answer with nothing confirmed is kept for 2 s",
         {{0, true, S::unknown, S::unknown}, {1500, true, std::nullopt, S::unknown}, {2000, true, S::notDetermined, S::notDetermined}}},
        {"an unknown answer keeps the older confirmed one until 10 s after it",
         {{0, true, S::allowed, S::allowed},
          {5000, true, S::unknown, S::allowed},
          {9999, true, S::unknown, S::allowed},
          {10000, true, std::nullopt, S::unknown}}},
        {"without probing nothing runs: no answer is unknown",
         {{0, false, std::nullopt, S::unknown}, {100, true, S::denied, S::denied}}},
        {"without probing a confirmed answer is served until 10 s",
         {{0, true, S::allowed, S::allowed}, {3000, false, std::nullopt, S::allowed}, {10000, false, std::nullopt, S::unknown}}},
        {"a confirmed answer at 10 s no longer counts even when the probe fails",
         {{0, true, S::denied, S::denied}, {10000, true, S::unknown, S::unknown}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        AutomationPermissionProbeCache cache;
        for (const Call& call : scenario.calls) {
            SCOPED_TRACE(call.atMs);
            int probes = 0;
            const S result = cache.status(finder, start.addMSecs(call.atMs), call.allowsProbe, [&] {
                ++probes;
                return call.probeAnswer.value_or(S::unknown);
            });
            EXPECT_EQ(result, call.expected);
            EXPECT_EQ(probes, call.probeAnswer ? 1 : 0);
        }
    }
}

TEST(AutomationPermissionProbeCache, RecordAndInvalidateDuringAProbeWinOverItsAnswer)
{
    struct Case {
        const char* name;
        std::function<void(AutomationPermissionProbeCache&)> meanwhile;
        S expected;
        bool probesAgainAfterASecond;
    };
    const Case cases[] = {
        {"a recorded denial", [](AutomationPermissionProbeCache& c) { c.record(S::denied, finder, start); }, S::denied, false},
        {"a dropped entry", [](AutomationPermissionProbeCache& c) { c.invalidate(finder); }, S::unknown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutomationPermissionProbeCache cache;
        EXPECT_EQ(cache.status(finder, start, true,
                               [&] {
                                   c.meanwhile(cache);
                                   return S::allowed;
                               }),
                  c.expected);
        int probes = 0;
        cache.status(finder, start.addSecs(1), true, [&] {
            ++probes;
            return S::allowed;
        });
        EXPECT_EQ(probes, c.probesAgainAfterASecond ? 1 : 0);
    }
}

TEST(AutomationPermissionProbeCache, InvalidateDropsAnAnswerAndRecordReplacesIt)
{
    AutomationPermissionProbeCache cache;
    cache.record(S::allowed, finder, start);
    EXPECT_EQ(cache.status(finder, start.addSecs(1), false, {}), S::allowed);
    cache.invalidate(finder);
    EXPECT_EQ(cache.status(finder, start.addSecs(1), false, {}), S::unknown);
    cache.record(S::notDetermined, finder, start.addSecs(2));
    EXPECT_EQ(cache.status(finder, start.addSecs(3), true, [] { return S::allowed; }), S::notDetermined);
}

// A probe that runs until released.
struct HeldProbe {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls = 0;
    S answer = S::allowed;
    S operator()()
    {
        if (++calls == 1)
            started.set_value();
        released.wait();
        return answer;
    }
};

TEST(AutomationPermissionProbeCache, ConcurrentReadersShareOneProbe)
{
    AutomationPermissionProbeCache cache;
    HeldProbe held;
    auto first = std::async(std::launch::async, [&] { return cache.status(finder, start, true, std::ref(held)); });
    held.started.get_future().wait();
    ASSERT_TRUE(cache.isProbing(finder));
    auto second = std::async(std::launch::async, [&] { return cache.status(finder, start, true, std::ref(held)); });
    // The second reader either waits on the running probe or, arriving after it, finds its answer.
    held.release.set_value();
    EXPECT_EQ(first.get(), S::allowed);
    EXPECT_EQ(second.get(), S::allowed);
    EXPECT_EQ(cache.status(finder, start.addMSecs(1500), true, std::ref(held)), S::allowed);
    EXPECT_EQ(held.calls.load(), 1);
    EXPECT_FALSE(cache.isProbing(finder));
}

TEST(AutomationPermissionProbeCache, AReaderWithAConfirmedAnswerDoesNotWaitForARunningProbe)
{
    AutomationPermissionProbeCache cache;
    cache.record(S::allowed, finder, start);
    HeldProbe held;
    held.answer = S::denied;
    const QDateTime later = start.addSecs(3);
    auto prober = std::async(std::launch::async, [&] { return cache.status(finder, later, true, std::ref(held)); });
    held.started.get_future().wait();
    // Answered while the probe is still held.
    EXPECT_EQ(cache.status(finder, later, true, std::ref(held)), S::allowed);
    held.release.set_value();
    EXPECT_EQ(prober.get(), S::denied);
    EXPECT_EQ(held.calls.load(), 1);
}

TEST(AutomationPermissionProbeCache, AWaitingReaderGivesUpAfterItsLimit)
{
    AutomationPermissionProbeCache cache;
    HeldProbe held;
    auto prober = std::async(std::launch::async, [&] { return cache.status(finder, start, true, std::ref(held)); });
    held.started.get_future().wait();
    // The probe is held until this reader is back: it can only come back by giving up.
    EXPECT_EQ(cache.status(finder, start, true, std::ref(held)), S::unknown);
    held.release.set_value();
    EXPECT_EQ(prober.get(), S::allowed);
    EXPECT_EQ(held.calls.load(), 1);
}

TEST(AutomationPermissionProbeCache, ProbesOfDifferentTargetsRunSideBySide)
{
    AutomationPermissionProbeCache cache;
    HeldProbe held;
    auto prober = std::async(std::launch::async, [&] { return cache.status(finder, start, true, std::ref(held)); });
    held.started.get_future().wait();
    EXPECT_EQ(cache.status(QStringLiteral("com.apple.systemevents"), start, true, [] { return S::denied; }), S::denied);
    held.release.set_value();
    EXPECT_EQ(prober.get(), S::allowed);
}

TEST(AutomationPermissionProbeCache, RemembersABoundedNumberOfTargets)
{
    AutomationPermissionProbeCache cache;
    const qsizetype count = AutomationPermissionProbeCache::maximumEntries + 10;
    for (qsizetype i = 0; i < count; ++i)
        cache.record(S::allowed, QStringLiteral("app.%1").arg(i), start.addMSecs(i));
    // The oldest went first; the newest are kept.
    EXPECT_EQ(cache.status(QStringLiteral("app.0"), start.addSecs(1), false, {}), S::unknown);
    EXPECT_EQ(cache.status(QStringLiteral("app.%1").arg(count - 1), start.addSecs(1), false, {}), S::allowed);
}

} // namespace
