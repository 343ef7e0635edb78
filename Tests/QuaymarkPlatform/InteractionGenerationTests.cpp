#include "Foundation/GenerationSerialExecutor.hpp"
#include "Foundation/InteractionGenerationGate.hpp"

#include <gtest/gtest.h>

#include <QList>

#include <mutex>

using namespace quaymark;

TEST(InteractionGenerationGate, OnlyTheNewestGenerationIsCurrentAndItNeverGoesBack)
{
    InteractionGenerationGate gate;
    EXPECT_TRUE(gate.isCurrent(0));
    gate.advance(4);
    gate.advance(2); // older: ignored
    EXPECT_EQ(gate.latestGeneration(), 4u);
    EXPECT_FALSE(gate.isCurrent(2));
    EXPECT_TRUE(gate.isCurrent(4));
}

TEST(InteractionGenerationGate, ASingleStepRunsOnlyForTheCurrentGeneration)
{
    InteractionGenerationGate gate;
    gate.advance(3);
    int steps = 0;
    EXPECT_EQ(gate.performIfCurrent(3, [&] { return ++steps; }), std::optional<int>(1));
    EXPECT_EQ(gate.performIfCurrent(2, [&] { return ++steps; }), std::nullopt);
    gate.advance(5);
    EXPECT_EQ(gate.performIfCurrent(3, [&] { return ++steps; }), std::nullopt);
    EXPECT_EQ(steps, 1);
}

TEST(GenerationSerialExecutor, DropsOperationsOlderThanTheNewestItAccepted)
{
    GenerationSerialExecutor executor(QStringLiteral("test"));
    struct Case {
        quint64 generation;
        bool runs;
    };
    // 7 raises the bar; 5 is dropped; 7 again runs (equal generations run); 8 raises it further.
    const QList<Case> cases{{7, true}, {5, false}, {7, true}, {8, true}, {7, false}};
    int ran = 0;
    for (const Case& c : cases) {
        const auto result = executor.perform(c.generation, [&] { return ++ran; }).result();
        EXPECT_EQ(result.has_value(), c.runs) << "generation " << c.generation;
    }
    EXPECT_EQ(ran, 3);
}

TEST(GenerationSerialExecutor, InvalidationStopsOlderWorkQueuedAfterItAndKeepsArrivalOrder)
{
    GenerationSerialExecutor executor(QStringLiteral("test"));
    std::mutex mutex;
    QList<int> order;
    const auto record = [&](int value) {
        return [&, value] {
            const std::lock_guard lock(mutex);
            order.append(value);
            return value;
        };
    };
    auto first = executor.perform(1, record(1));
    auto second = executor.perform(1, record(2));
    (void)executor.invalidate(2);
    auto stale = executor.perform(1, record(3));
    auto fresh = executor.perform(2, record(4));
    executor.waitUntilIdle();
    EXPECT_EQ(first.result(), std::optional(1));
    EXPECT_EQ(second.result(), std::optional(2));
    EXPECT_EQ(stale.result(), std::nullopt);
    EXPECT_EQ(fresh.result(), std::optional(4));
    EXPECT_EQ(order, (QList<int>{1, 2, 4}));
}

