#include "Foundation/RefreshGate.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

TEST(RefreshGate, RequestsDuringARunBecomeExactlyOneMoreRun)
{
    RefreshGate gate;
    ASSERT_TRUE(gate.begin());
    EXPECT_FALSE(gate.begin());
    EXPECT_FALSE(gate.begin());
    EXPECT_TRUE(gate.hasPendingRun());
    EXPECT_TRUE(gate.finish()); // one follow-up, however many requests came
    ASSERT_TRUE(gate.begin());
    EXPECT_FALSE(gate.finish());
    EXPECT_FALSE(gate.isRunning());
}

TEST(RefreshGate, DroppingPolicyForgetsRequestsWhileRunning)
{
    RefreshGate gate(RefreshGate::WhileRunning::DropsRequest);
    ASSERT_TRUE(gate.begin());
    EXPECT_FALSE(gate.begin());
    EXPECT_FALSE(gate.finish());
}

TEST(RefreshGate, GenerationMarksLateResults)
{
    RefreshGate gate;
    const quint64 started = gate.generation();
    EXPECT_TRUE(gate.isCurrent(started));
    gate.advanceGeneration();
    EXPECT_FALSE(gate.isCurrent(started));
}

TEST(TaskSlot, NewTaskCancelsThePreviousOne)
{
    TaskSlot slot;
    EXPECT_TRUE(slot.isEmpty());
    const auto first = slot.start();
    EXPECT_FALSE(first.isCancelled());
    const auto second = slot.start();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(second.isCancelled());

    slot.clear(first); // a stale task cannot clear the newer handle
    EXPECT_FALSE(slot.isEmpty());
    slot.clear(second);
    EXPECT_TRUE(slot.isEmpty());
    EXPECT_FALSE(second.isCancelled()); // cleared, not cancelled

    const auto third = slot.start();
    slot.cancel();
    EXPECT_TRUE(third.isCancelled());
    EXPECT_TRUE(TaskSlot::Token().isCancelled());
}
