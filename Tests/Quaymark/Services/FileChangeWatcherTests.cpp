#include "Services/FileChangeWatcher.hpp"

#include "EventLoopWait.hpp"
#include "FakeFileEvents.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Files/InotifyFileEvents.hpp"
#include "Support/InotifyQueueFilling.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>

namespace quaymark {
namespace {

bool watcherWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

struct FileChangeWatcherFixture : ::testing::Test {
    QTemporaryDir temporary;
    QString root = QDir::cleanPath(temporary.path());
    std::shared_ptr<FakeFileEvents> events = std::make_shared<FakeFileEvents>();
    ManualScheduler scheduler;
    int calls = 0;

    QString path(const QString& relative) const { return root + u'/' + relative; }
    QString folder(const QString& relative) const
    {
        QDir(root).mkpath(relative);
        return path(relative);
    }
    std::unique_ptr<FileChangeWatcher> makeWatcher(FileChangeWatcher::Filter filter)
    {
        auto watcher = FileChangeWatcher::create(events, scheduler, {root}, std::move(filter), [this] { ++calls; });
        settle();
        return watcher;
    }
    // The shared queue has run what it had and its reports reached this thread.
    static void settle()
    {
        FileChangeWatcher::sharedQueue().waitUntilIdle();
        QCoreApplication::processEvents();
    }
};

bool watcherEndsWithJson(const QString& path)
{
    return path.endsWith(QLatin1String(".json"));
}

TEST_F(FileChangeWatcherFixture, WatchesEveryFolderAndNoFile)
{
    folder(QStringLiteral("a/b"));
    folder(QStringLiteral(".hidden"));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/keep.json")), "{}"));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/b/skip.txt")), "x"));

    auto watcher = makeWatcher(watcherEndsWithJson);
    ASSERT_NE(watcher, nullptr);
    const QStringList expected{root, path(QStringLiteral(".hidden")), path(QStringLiteral("a")), path(QStringLiteral("a/b"))};
    EXPECT_EQ(watcher->watchedPaths(), expected);
    EXPECT_EQ(events->watchedPaths(), expected);
    EXPECT_EQ(watcher->coverage(), (FileWatchCoverage{expected, {}}));
    EXPECT_EQ(scheduler.pendingCount(), 0); // nothing to poll
}

TEST_F(FileChangeWatcherFixture, TheFirstRelevantEventIsReportedAtOnceAndTheRestOfItsLatencyInOneCall)
{
    folder(QStringLiteral("a/b"));
    auto watcher = makeWatcher(watcherEndsWithJson);
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/x.json")), "1"));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/y.json")), "2"));
    events->fire(path(QStringLiteral("a")));
    settle();
    EXPECT_EQ(calls, 1); // after a quiet spell: at once
    events->fire(path(QStringLiteral("a")));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/x.json")), "more"));
    events->fire(path(QStringLiteral("a")));
    settle();
    scheduler.advance(FileChangeWatcher::latency - Duration(1));
    EXPECT_EQ(calls, 1);
    // The events of the batch make one call when it ends, and that call opens the next batch.
    scheduler.advance(Duration(1));
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/x.json")), "again"));
    events->fire(path(QStringLiteral("a")));
    settle();
    EXPECT_EQ(calls, 2);
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(calls, 3);
    // A batch without events ends quietly; the next event is reported at once again.
    scheduler.advance(seconds(5));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/y.json")), "3"));
    events->fire(path(QStringLiteral("a")));
    settle();
    EXPECT_EQ(calls, 4);
}

TEST_F(FileChangeWatcherFixture, AFileInANewSubfolderIsReportedOncePerBatch)
{
    auto watcher = makeWatcher(watcherEndsWithJson);
    scheduler.advance(seconds(1));
    folder(QStringLiteral("day/session"));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("day/session/s.json")), "{}"));
    events->fire(root);
    settle();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(watcher->watchedPaths().contains(path(QStringLiteral("day/session"))));
    // Five writes of the file within one batch: one call when it ends.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(watcherWrite(path(QStringLiteral("day/session/s.json")), "+"));
        events->fire(path(QStringLiteral("day/session")));
    }
    settle();
    EXPECT_EQ(calls, 1);
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(calls, 2);
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(calls, 2);
}

TEST_F(FileChangeWatcherFixture, LostEventsReportTheRootAndWatchWhatAppearedMeanwhile)
{
    QStringList filtered;
    auto watcher = makeWatcher([&filtered](const QString& changed) {
        filtered.append(changed);
        return watcherEndsWithJson(changed);
    });
    // Made while the kernel's queue had overflowed: no event of them arrives.
    folder(QStringLiteral("missed/deeper"));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("missed/deeper/m.json")), "{}"));
    filtered.clear();
    events->fireOverflow();
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(filtered.contains(root)); // the root counts as changed
    EXPECT_TRUE(watcher->watchedPaths().contains(path(QStringLiteral("missed/deeper"))));
    // Every watch heard of the loss, yet one listing answered them all.
    EXPECT_EQ(filtered.count(root), 1);
    // The new folder is watched like any other.
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("missed/deeper/n.json")), "{}"));
    scheduler.advance(FileChangeWatcher::latency);
    events->fire(path(QStringLiteral("missed/deeper")));
    settle();
    EXPECT_EQ(calls, 2);
}

TEST_F(FileChangeWatcherFixture, BatchesWithoutARelevantPathCallNothing)
{
    folder(QStringLiteral("a"));
    auto watcher = makeWatcher(watcherEndsWithJson);
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/notes.txt")), "x"));
    events->fire(path(QStringLiteral("a")));
    // A folder event with nothing changed in it names no path at all.
    events->fire(root);
    settle();
    scheduler.advance(seconds(1));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(FileChangeWatcherFixture, FoldersCreatedLaterAreWatchedAndWhatTheyHoldCounts)
{
    auto watcher = makeWatcher(watcherEndsWithJson);
    folder(QStringLiteral("new/deeper"));
    // Written before any watch on the new folders existed.
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("new/deeper/w.json")), "{}"));
    events->fire(root);
    settle();
    EXPECT_TRUE(watcher->watchedPaths().contains(path(QStringLiteral("new/deeper"))));
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(calls, 1);

    // A removed folder takes its watches along.
    ASSERT_TRUE(QDir(path(QStringLiteral("new"))).removeRecursively());
    events->fire(root);
    settle();
    EXPECT_EQ(watcher->watchedPaths(), QStringList{root});
    scheduler.advance(FileChangeWatcher::latency);
    EXPECT_EQ(calls, 2); // the removed file was relevant
}

TEST_F(FileChangeWatcherFixture, FoldersPastTheCapArePolledAndTakeTheWatchesThatEnd)
{
    for (const char* name : {"f1", "f2", "f3", "f4", "f5"})
        folder(QString::fromLatin1(name));
    const FileWatchLimits limits{3, seconds(3)};
    auto watcher = FileChangeWatcher::create(events, scheduler, {root}, watcherEndsWithJson, [this] { ++calls; }, limits);
    ASSERT_NE(watcher, nullptr);
    settle();
    // Read in name order: the first folders take the watches, the ones read last are polled.
    EXPECT_EQ(watcher->coverage(), (FileWatchCoverage{{root, path(QStringLiteral("f1")), path(QStringLiteral("f2"))},
                                                      {path(QStringLiteral("f3")), path(QStringLiteral("f4")),
                                                       path(QStringLiteral("f5"))}}));
    EXPECT_EQ(events->watchedPaths(), watcher->watchedPaths());

    // A file written in a polled folder is seen at the next poll, with no event at all.
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("f5/n.json")), "{}"));
    scheduler.advance(limits.pollInterval - Duration(1));
    settle();
    EXPECT_EQ(calls, 0);
    scheduler.advance(Duration(1));
    settle();
    EXPECT_EQ(calls, 1);
    scheduler.advance(limits.pollInterval);
    settle();
    EXPECT_EQ(calls, 1); // unchanged since

    // A folder made in a polled one is found by the poll, and polled itself past the cap.
    folder(QStringLiteral("f4/inner"));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("f4/inner/m.json")), "{}"));
    scheduler.advance(limits.pollInterval);
    settle();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(watcher->coverage().polled.contains(path(QStringLiteral("f4/inner"))));

    // A watched folder removed frees its watch: the next poll gives it to a polled folder.
    ASSERT_TRUE(QDir(path(QStringLiteral("f1"))).removeRecursively());
    events->fire(root);
    settle();
    EXPECT_FALSE(watcher->coverage().watched.contains(path(QStringLiteral("f1"))));
    scheduler.advance(limits.pollInterval);
    settle();
    EXPECT_EQ(watcher->coverage().watched, (QStringList{root, path(QStringLiteral("f2")), path(QStringLiteral("f3"))}));
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("f3/w.json")), "{}"));
    scheduler.advance(FileChangeWatcher::latency);
    events->fire(path(QStringLiteral("f3")));
    settle();
    EXPECT_EQ(calls, 3); // through the watch it took

    // With every folder watched again, polling ends.
    for (const char* name : {"f4", "f5"})
        ASSERT_TRUE(QDir(path(QString::fromLatin1(name))).removeRecursively());
    events->fire(root);
    settle();
    EXPECT_TRUE(watcher->coverage().isWhole());
    scheduler.advance(seconds(10));
    settle();
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(FileChangeWatcherFixture, AFolderTheBackendRefusesIsPolled)
{
    const QString refused = folder(QStringLiteral("refused"));
    events->refuse(refused);
    auto watcher = makeWatcher(watcherEndsWithJson);
    EXPECT_EQ(watcher->coverage(), (FileWatchCoverage{{root}, {refused}}));
    ASSERT_TRUE(watcherWrite(refused + QStringLiteral("/r.json"), "{}"));
    scheduler.advance(FileWatchLimits().pollInterval);
    settle();
    EXPECT_EQ(calls, 1);
}

TEST_F(FileChangeWatcherFixture, NoInstanceWithoutAWatchableRoot)
{
    EXPECT_EQ(FileChangeWatcher::create(events, scheduler, {}, watcherEndsWithJson, [] {}), nullptr);
    EXPECT_EQ(FileChangeWatcher::create(events, scheduler, {path(QStringLiteral("missing"))}, watcherEndsWithJson, [] {}), nullptr);
    events->refuse(root);
    EXPECT_EQ(FileChangeWatcher::create(events, scheduler, {root}, watcherEndsWithJson, [] {}), nullptr);
}

TEST_F(FileChangeWatcherFixture, DestroyingEndsEveryWatchAndDropsAnOpenBatch)
{
    folder(QStringLiteral("a"));
    auto watcher = makeWatcher(watcherEndsWithJson);
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/x.json")), "1"));
    events->fire(path(QStringLiteral("a")));
    settle();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(watcherWrite(path(QStringLiteral("a/x.json")), "2"));
    events->fire(path(QStringLiteral("a")));
    settle();
    ASSERT_EQ(scheduler.pendingCount(), 1);
    watcher.reset();
    settle();
    EXPECT_TRUE(events->watchedPaths().isEmpty());
    scheduler.advance(seconds(1));
    EXPECT_EQ(calls, 1); // the batch under way made no call
}

TEST(FileChangeWatcherKernel, ReportsAFileWrittenInAFolderCreatedAfterTheWatchBegan)
{
    QTemporaryDir temporary;
    const QString root = QDir::cleanPath(temporary.path());
    auto events = std::make_shared<platform::InotifyFileEvents>();
    ManualScheduler scheduler;
    int calls = 0;
    auto watcher = FileChangeWatcher::create(events, scheduler, {root}, watcherEndsWithJson, [&] { ++calls; });
    ASSERT_NE(watcher, nullptr);
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("later")));
    const QString later = root + QStringLiteral("/later");
    ASSERT_TRUE(waitUntil([&] { return watcher->watchedPaths().contains(later); }));
    ASSERT_TRUE(watcherWrite(later + QStringLiteral("/session.json"), "{}"));
    // Reported at once, without the scheduler moving.
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    // The creation and the write may reach the watcher apart; the batch end takes whatever came late.
    scheduler.advance(FileChangeWatcher::latency);
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    QCoreApplication::processEvents();
    scheduler.advance(FileChangeWatcher::latency);
    const int afterCreation = calls;
    ASSERT_LE(afterCreation, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0);

    // A file written in place is reported through its folder's watch.
    EXPECT_EQ(watcher->watchedPaths(), (QStringList{root, later}));
    ASSERT_TRUE(watcherWrite(later + QStringLiteral("/session.json"), "{\"more\":1}"));
    ASSERT_TRUE(waitUntil([&] { return calls == afterCreation + 1; }));
}

TEST(FileChangeWatcherKernel, AKernelQueueOverflowReportsTheRootOnce)
{
    QTemporaryDir temporary;
    const QString root = QDir::cleanPath(temporary.path());
    auto events = std::make_shared<platform::InotifyFileEvents>();
    ManualScheduler scheduler;
    int calls = 0;
    std::atomic<int> rootPassed{0};
    // Only the root counts: none of the files made is relevant by itself.
    auto watcher = FileChangeWatcher::create(
        events, scheduler, {root},
        [&](const QString& changed) {
            if (changed != root)
                return false;
            ++rootPassed;
            return true;
        },
        [&] { ++calls; });
    ASSERT_NE(watcher, nullptr);
    FileChangeWatcher::sharedQueue().waitUntilIdle();

    ASSERT_TRUE(test_inotify::overflowQueue(*events, root));
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }, 60000));
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    QCoreApplication::processEvents();
    scheduler.advance(FileChangeWatcher::latency);
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rootPassed.load(), 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
} // namespace quaymark
