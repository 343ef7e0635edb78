#include "Foundation/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <mutex>

using namespace quaymark;

TEST(SerialQueue, RunsJobsOneAtATimeInQueueOrder)
{
    SerialQueue queue("test");
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            const int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    queue.waitUntilIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_EQ(maxRunning.load(), 1);
}

TEST(SerialQueue, SubmitResumesTheAwaitingCoroutineOnItsOwnThread)
{
    SerialQueue queue("test");
    QThread* jobThread = nullptr;
    auto task = [&]() -> QCoro::Task<std::pair<int, QThread*>> {
        const int value = co_await queue.submit([&] {
            jobThread = QThread::currentThread();
            return 41 + 1;
        });
        co_return std::pair{value, QThread::currentThread()};
    }();
    const auto [value, resumedOn] = QCoro::waitFor(task);
    EXPECT_EQ(value, 42);
    EXPECT_NE(jobThread, QThread::currentThread());
    EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST(SerialQueue, DestructionRunsWhatWasQueued)
{
    std::atomic<int> ran{0};
    {
        SerialQueue queue("test");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
}
