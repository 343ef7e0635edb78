// Pool work handed back to the main thread: only the newest start under a key is delivered.
#include "Foundation/PoolResult.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

void poolResultSpinUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000) {
        SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds(50));
        QCoreApplication::processEvents();
    }
}

TEST(PoolResult, WorkRunsOffTheMainThreadAndDeliversOnIt)
{
    QObject context;
    PoolResult results(&context);
    QThread* workThread = nullptr;
    QThread* deliverThread = nullptr;
    int delivered = -1;
    results.start<int>(
        QStringLiteral("k"),
        [&workThread] {
            workThread = QThread::currentThread();
            return 7;
        },
        [&](int value) {
            deliverThread = QThread::currentThread();
            delivered = value;
        });
    poolResultSpinUntil([&] { return delivered >= 0; });
    EXPECT_EQ(delivered, 7);
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(deliverThread, QThread::currentThread());
}

TEST(PoolResult, AStaleStartIsDroppedAndOtherKeysAreNot)
{
    QObject context;
    PoolResult results(&context);
    QList<std::function<void()>> jobs;
    results.runner = [&jobs](std::function<void()> job) { jobs.append(std::move(job)); };
    QStringList delivered;
    auto record = [&delivered](QString value) { delivered.append(value); };
    results.start<QString>(QStringLiteral("column"), [] { return QStringLiteral("old"); }, record);
    results.start<QString>(QStringLiteral("column"), [] { return QStringLiteral("new"); }, record);
    results.start<QString>(QStringLiteral("height"), [] { return QStringLiteral("other key"); }, record);
    results.start<QString>(QStringLiteral("cancelled"), [] { return QStringLiteral("cancelled"); }, record);
    results.cancel(QStringLiteral("cancelled"));
    // The older start finishes last: it must not win.
    for (qsizetype i = jobs.size() - 1; i >= 0; --i)
        jobs.at(i)();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, QStringList({"other key", "new"}));
}

TEST(PoolResult, NothingIsDeliveredOnceTheContextIsGone)
{
    auto context = std::make_unique<QObject>();
    auto results = std::make_unique<PoolResult>(context.get());
    std::function<void()> job;
    results->runner = [&job](std::function<void()> queued) { job = std::move(queued); };
    bool delivered = false;
    results->start<int>(QStringLiteral("k"), [] { return 1; }, [&delivered](int) { delivered = true; });
    job();
    // The result is queued for the context, which goes before the queue runs.
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace quaymark
