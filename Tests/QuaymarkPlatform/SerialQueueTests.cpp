#include "Foundation/SerialQueue.hpp"

#include "Foundation/ConcurrentWork.hpp"
#include "Foundation/SharedPoolJobs.hpp"
#include "Support/ProcessThreads.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <mutex>
#include <vector>

using namespace quaymark;

namespace {

int threadsOfThisProcess()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Polls until the condition holds or a generous deadline passes.
bool eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

// Four threads made busy at once, then a steady trickle of one small job at a time: the trickle
// needs one thread, and the other three, left waiting, retire (a pool that hands each job to its
// longest-waiting thread keeps all four awake forever).
// (First of the suite: it starts from a pool without threads, which the later cases leave behind.)
TEST(SerialQueue, UnderASteadyTrickleOfWorkTheSharedPoolShrinksToOneThread)
{
    ASSERT_TRUE(eventually([] { return SerialQueue::sharedPoolThreads() == 0; }));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    for (int i = 0; i < 4; ++i)
        SerialQueue::runConcurrently([&started, released] {
            ++started;
            released.wait();
        });
    ASSERT_TRUE(eventually([&] { return started.load() == 4; }));
    EXPECT_EQ(SerialQueue::sharedPoolThreads(), 4);
    release.set_value();
    ASSERT_TRUE(SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30)));

    // Three retirement periods of trickle at most; the count is read between jobs.
    const auto deadline = std::chrono::steady_clock::now() + 3 * SerialQueue::idleThreadRetirement + std::chrono::seconds(30);
    int threads = SerialQueue::sharedPoolThreads();
    while (threads > 1 && std::chrono::steady_clock::now() < deadline) {
        std::promise<void> done;
        SerialQueue::runConcurrently([&done] { done.set_value(); });
        done.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        threads = SerialQueue::sharedPoolThreads();
    }
    EXPECT_EQ(threads, 1) << "idle threads kept awake by work another thread could have done";
}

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

// A job that lets the last reference to its queue go (a service whose state owns the queue, read
// for the last time): the queue does not wait for itself, the jobs after it still run in order, and
// a dedicated queue's thread ends.
TEST(SerialQueue, AJobThatEndsItsOwnQueueFinishesAndWhatFollowsItRuns)
{
    for (const SerialQueue::Kind kind : {SerialQueue::Kind::pooled, SerialQueue::Kind::dedicated}) {
        const bool dedicated = kind == SerialQueue::Kind::dedicated;
        const QString label = dedicated ? QStringLiteral("endsItself.ded") : QStringLiteral("endsItself.pool");
        SCOPED_TRACE(label.toStdString());
        // Shared with the jobs: a queue stuck in its own destruction outlives this test.
        struct Seen {
            std::mutex mutex;
            std::vector<std::string> order;
            std::promise<void> release;
            std::promise<void> followed;
        };
        const auto seen = std::make_shared<Seen>();
        const std::shared_future<void> released = seen->release.get_future().share();
        std::future<void> followed = seen->followed.get_future();

        auto queue = std::make_shared<SerialQueue>(label, kind);
        const std::weak_ptr<SerialQueue> watched = queue;
        // Holds the queue back until the test has let its own reference go.
        queue->async([released] { released.wait(); });
        queue->async([seen, last = queue]() mutable {
            last.reset();
            std::lock_guard lock(seen->mutex);
            seen->order.push_back("ended its queue");
        });
        queue->async([seen] {
            {
                std::lock_guard lock(seen->mutex);
                seen->order.push_back("followed");
            }
            seen->followed.set_value();
        });
        queue.reset();
        seen->release.set_value();

        ASSERT_EQ(followed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        {
            std::lock_guard lock(seen->mutex);
            EXPECT_EQ(seen->order, (std::vector<std::string>{"ended its queue", "followed"}));
        }
        EXPECT_TRUE(watched.expired());
        if (dedicated) {
            EXPECT_EQ(quaymark::testing::threadsNamedOnceGone(SerialQueue::threadName(label)), 0);
        }
    }
}

TEST(SerialQueue, StrandsShareThePoolAndEachKeepsItsOrder)
{
    constexpr int queueCount = 12;
    constexpr int jobsEach = 2 * SerialQueue::jobsPerTurn + 1;
    std::vector<std::unique_ptr<SerialQueue>> queues;
    std::mutex mutex;
    std::vector<std::vector<int>> orders(queueCount);
    std::vector<int> runningIn(queueCount, 0);
    int running = 0;
    int maxRunning = 0;
    int maxRunningInOne = 0;
    int maxPoolThreads = 0;
    for (int q = 0; q < queueCount; ++q)
        queues.push_back(std::make_unique<SerialQueue>(QStringLiteral("strand.%1").arg(q)));
    for (int i = 0; i < jobsEach; ++i) {
        for (int q = 0; q < queueCount; ++q) {
            queues[size_t(q)]->async([&, q, i] {
                {
                    std::lock_guard lock(mutex);
                    maxRunning = std::max(maxRunning, ++running);
                    maxRunningInOne = std::max(maxRunningInOne, ++runningIn[size_t(q)]);
                    maxPoolThreads = std::max(maxPoolThreads, SerialQueue::sharedPoolThreads());
                    orders[size_t(q)].push_back(i);
                }
                std::this_thread::yield();
                std::lock_guard lock(mutex);
                --running;
                --runningIn[size_t(q)];
            });
        }
    }
    for (auto& queue : queues)
        queue->waitUntilIdle();
    for (int q = 0; q < queueCount; ++q) {
        ASSERT_EQ(orders[size_t(q)].size(), size_t(jobsEach));
        for (int i = 0; i < jobsEach; ++i)
            EXPECT_EQ(orders[size_t(q)][size_t(i)], i) << "queue " << q;
    }
    EXPECT_EQ(maxRunningInOne, 1);
    EXPECT_LE(maxRunning, queueCount);
    EXPECT_LE(maxPoolThreads, SerialQueue::sharedPoolThreadLimit);
}

// Jobs on more queues than a small fixed pool has threads each wait for a job on one more queue,
// queued after them: the pool lends that queue a thread too.
TEST(SerialQueue, AJobWaitingForAnotherQueuesJobFinishesWhileManyQueuesAreBusy)
{
    constexpr int waitingQueues = 8;
    std::promise<void> targetRan;
    const std::shared_future<void> targetDone = targetRan.get_future().share();
    std::vector<std::unique_ptr<SerialQueue>> waiting;
    std::vector<QFuture<bool>> sawTarget;
    for (int q = 0; q < waitingQueues; ++q) {
        waiting.push_back(std::make_unique<SerialQueue>(QStringLiteral("waiting.%1").arg(q)));
        sawTarget.push_back(waiting.back()->submit(
            [targetDone] { return targetDone.wait_for(std::chrono::seconds(60)) == std::future_status::ready; }));
    }
    SerialQueue target(QStringLiteral("target"));
    target.async([&] { targetRan.set_value(); });
    target.waitUntilIdle();
    for (int q = 0; q < waitingQueues; ++q) {
        sawTarget[size_t(q)].waitForFinished();
        EXPECT_TRUE(sawTarget[size_t(q)].result()) << "queue " << q;
    }
}

// The shared pool's idle threads, in a process of their own (a suite is one): each case starts
// with no pool thread, and these run where the one before left none, so none waits out another's
// idle threads. The burst comes last: it leaves its threads to retire.
TEST(SerialQueueIdleThreads, AQueueHoldsNoThreadWithoutWorkAndThePoolsThreadsRetireWhenIdle)
{
    ASSERT_TRUE(eventually([] { return SerialQueue::sharedPoolThreads() == 0; }));
    const int atRest = threadsOfThisProcess();
    std::vector<std::unique_ptr<SerialQueue>> queues;
    for (int q = 0; q < 40; ++q)
        queues.push_back(std::make_unique<SerialQueue>(QStringLiteral("idle.%1").arg(q)));
    // Threads of earlier tests (Qt's, the bus's) may retire meanwhile: the count never rises.
    EXPECT_LE(threadsOfThisProcess(), atRest);

    std::atomic<int> ran{0};
    for (auto& queue : queues)
        queue->async([&] { ++ran; });
    for (auto& queue : queues)
        queue->waitUntilIdle();
    EXPECT_EQ(ran.load(), 40);
    EXPECT_GE(SerialQueue::sharedPoolThreads(), 1);
    EXPECT_LE(threadsOfThisProcess(), atRest + SerialQueue::sharedPoolThreadLimit);

    EXPECT_TRUE(eventually([] { return SerialQueue::sharedPoolThreads() == 0; }));
    EXPECT_TRUE(eventually([&] { return threadsOfThisProcess() <= atRest; }));
}

// A job every few seconds: the pool's only thread, the shared pool's or a dedicated queue's,
// outlives the usual retirement and takes the next job (its thread-local mark is still set), and
// the shared pool's still ends once no job comes for long.
TEST(SerialQueueIdleThreads, ThePoolsOnlyThreadWaitsForTheNextJobLongerAndStillRetires)
{
    static thread_local bool marked = false;
    for (const auto kind : {SerialQueue::Kind::dedicated, SerialQueue::Kind::pooled}) {
        SCOPED_TRACE(kind == SerialQueue::Kind::pooled ? "pooled" : "dedicated");
        ASSERT_TRUE(eventually([] { return SerialQueue::sharedPoolThreads() == 0; }));
        SerialQueue queue(QStringLiteral("seldom"), kind);
        QFuture<bool> first = queue.submit([] {
            const bool was = marked;
            marked = true;
            return was;
        });
        first.waitForFinished();
        EXPECT_FALSE(first.result());
        std::this_thread::sleep_for(SerialQueue::idleThreadRetirement + std::chrono::seconds(2));
        if (kind == SerialQueue::Kind::pooled) {
            EXPECT_EQ(SerialQueue::sharedPoolThreads(), 1);
        }
        QFuture<bool> second = queue.submit([] { return marked; });
        second.waitForFinished();
        EXPECT_TRUE(second.result()) << "a new thread was started for the next job";
    }
    EXPECT_TRUE(eventually([] { return SerialQueue::sharedPoolThreads() == 0; }));
}

// A burst of jobs each of which waits until every one of them has started: the pool, which wakes
// one thread a burst and lets each woken thread wake the next, still runs them all side by side,
// from a pool without a thread (each one started) and from one whose threads all idle (each woken).
TEST(SerialQueueIdleThreads, ABurstOfJobsThatWaitForEachOtherAllRunAtOnce)
{
    constexpr int burst = 12;
    ASSERT_TRUE(eventually([] { return SerialQueue::sharedPoolThreads() == 0; }));
    for (const char* pool : {"without a thread", "with idle threads"}) {
        SCOPED_TRACE(pool);
        const auto started = std::make_shared<std::atomic<int>>(0);
        const auto sawEveryOne = std::make_shared<std::atomic<int>>(0);
        const auto finished = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < burst; ++i)
            SerialQueue::runConcurrently([started, sawEveryOne, finished] {
                ++*started;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (started->load() < burst && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (started->load() == burst)
                    ++*sawEveryOne;
                ++*finished;
            });
        ASSERT_TRUE(eventually([&] { return finished->load() == burst; }));
        EXPECT_EQ(sawEveryOne->load(), burst);
        EXPECT_GE(SerialQueue::sharedPoolThreads(), burst);
    }
}

namespace {
QByteArray nameOfThisThread()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QByteArray(name);
}
} // namespace

TEST(SerialQueue, ARunningJobsThreadCarriesItsQueuesName)
{
    for (const auto kind : {SerialQueue::Kind::pooled, SerialQueue::Kind::dedicated}) {
        SerialQueue queue(QStringLiteral("com.quaymark.volumes"), kind);
        SerialQueue other(QStringLiteral("other"));
        const auto seen = queue.submit([&] { return std::pair{nameOfThisThread(), std::pair{queue.isCurrent(), other.isCurrent()}}; });
        EXPECT_EQ(seen.result().first, QByteArray("volumes"));
        EXPECT_EQ(seen.result().second, std::pair(true, false));
        EXPECT_FALSE(queue.isCurrent());
    }

    const std::pair<const char*, const char*> cases[] = {
        {"com.quaymark.activeWindow", "activeWindow"},
        {"com.quaymark.Quaymark.recentActivityFavicons", "recentActivityF"},
        {"Quaymark.NowPlayingService.Chrome", "NowPlayingServi"},
        {"BrowserTabPreviewCache", "BrowserTabPrevi"},
        {"com.quaymark.", "com.quaymark."},
        {"tab \xc3\xa9t\xc3\xa9", "tab__t_"},
    };
    for (const auto& [label, name] : cases)
        EXPECT_EQ(SerialQueue::threadName(QString::fromUtf8(label)), QByteArray(name)) << label;
}

// A caller that waits for a job anyway runs it itself while the queue is idle: no thread is woken
// or started, and the job still sees its queue as current and carries its name.
TEST(SerialQueue, SyncRunsOnTheWaitingThreadWhileTheQueueIsIdle)
{
    for (const auto kind : {SerialQueue::Kind::pooled, SerialQueue::Kind::dedicated}) {
        SerialQueue queue(QStringLiteral("com.quaymark.volumes"), kind);
        SerialQueue outer(QStringLiteral("outer"));
        const QByteArray callerName = nameOfThisThread();
        const quint64 posted = SharedPoolJobs::posted();
        const auto seen = queue.sync([&] { return std::tuple{std::this_thread::get_id(), nameOfThisThread(), queue.isCurrent()}; });
        EXPECT_EQ(SharedPoolJobs::posted(), posted) << "a thread was asked for";
        EXPECT_EQ(std::get<0>(seen), std::this_thread::get_id());
        EXPECT_EQ(std::get<1>(seen), QByteArray("volumes"));
        EXPECT_TRUE(std::get<2>(seen));
        EXPECT_FALSE(queue.isCurrent());
        EXPECT_EQ(nameOfThisThread(), callerName);

        // From another queue's job: that queue is current again afterwards, under its own name.
        auto after = outer.submit([&] {
            queue.sync([] {});
            return std::pair{outer.isCurrent() && !queue.isCurrent(), nameOfThisThread()};
        });
        after.waitForFinished();
        EXPECT_TRUE(after.result().first);
        EXPECT_EQ(after.result().second, QByteArray("outer"));
        // From the queue's own job it runs at once.
        EXPECT_EQ(queue.submit([&] { return queue.sync([] { return 7; }); }).result(), 7);
    }
}

TEST(SerialQueue, SyncKeepsTheQueuesOrder)
{
    for (const auto kind : {SerialQueue::Kind::pooled, SerialQueue::Kind::dedicated}) {
        SerialQueue queue(QStringLiteral("ordered"), kind);
        std::mutex mutex;
        std::vector<int> order;
        const auto note = [&](int step) {
            std::lock_guard lock(mutex);
            order.push_back(step);
        };
        // Behind a busy queue it waits for the jobs queued before it.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        queue.async([&, released] {
            released.wait();
            note(0);
        });
        queue.async([&] { note(1); });
        std::future<int> result = std::async(std::launch::async, [&] {
            return queue.sync([&] {
                note(2);
                return 42;
            });
        });
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        release.set_value();
        EXPECT_EQ(result.get(), 42);
        // Jobs queued while it runs on the caller's thread run after it, on a turn of their own.
        queue.sync([&] {
            queue.async([&] { note(4); });
            note(3);
        });
        queue.async([&] { note(5); });
        queue.waitUntilIdle();
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5})) << int(kind);
    }
}

TEST(SerialQueue, DedicatedQueuesThatBlockLeaveThePoolFree)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::unique_ptr<SerialQueue>> blocking;
    for (int q = 0; q <= SerialQueue::sharedPoolThreadLimit; ++q) {
        blocking.push_back(std::make_unique<SerialQueue>(QStringLiteral("blocking.%1").arg(q), SerialQueue::Kind::dedicated));
        blocking.back()->async([released] { released.wait(); });
    }
    SerialQueue pooled(QStringLiteral("pooled"));
    std::promise<void> ran;
    auto pooledRan = ran.get_future();
    pooled.async([&] { ran.set_value(); });
    const bool pooledJobRan = pooledRan.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(pooledJobRan);
}

// Every index runs once, whatever the number of helpers; with none all run on the caller's thread.
TEST(ConcurrentWork, ForEachConcurrentlyRunsEachIndexOnce)
{
    const std::vector<std::pair<int, int>> cases{{0, 3}, {1, 3}, {5, 0}, {7, 3}, {500, 3}, {64, 64}};
    for (const auto& [count, helpers] : cases) {
        std::vector<std::atomic<int>> runs(size_t(std::max(count, 1)));
        std::atomic<int> offCaller{0};
        const std::thread::id caller = std::this_thread::get_id();
        forEachConcurrently(
            count,
            [&](int index) {
                ++runs[size_t(index)];
                if (std::this_thread::get_id() != caller)
                    ++offCaller;
            },
            helpers);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(runs[size_t(i)].load(), 1) << "index " << i << " of " << count;
        if (helpers == 0) {
            EXPECT_EQ(offCaller.load(), 0);
        }
    }
}

// The caller's first index holds it until an index ran on a pool thread: the helpers work beside
// the caller, and the call returns only once every index ran.
TEST(ConcurrentWork, ForEachConcurrentlyHelpersWorkBesideTheCaller)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> ranElsewhere{0};
    std::atomic<int> ran{0};
    bool callerWaited = false;
    bool sawHelper = false;
    forEachConcurrently(
        8,
        [&](int) {
            if (std::this_thread::get_id() != caller) {
                ++ranElsewhere;
            } else if (!callerWaited) {
                callerWaited = true;
                sawHelper = eventually([&] { return ranElsewhere.load() > 0; });
            }
            ++ran;
        },
        2);
    EXPECT_TRUE(callerWaited ? sawHelper : ranElsewhere.load() == 8);
    EXPECT_EQ(ran.load(), 8);
}
