#include "Files/InotifyFileEvents.hpp"

#include "Support/InotifyQueueFilling.hpp"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace quaymark::platform;

namespace {

// The events one watch reported, from the backend's thread.
struct InotifyEventsLog {
    QMutex lock;
    QList<FileEvents::Event> events;

    FileEvents::Handler handler()
    {
        return [this](const FileEvents::Event& event) {
            const QMutexLocker locker(&lock);
            events.append(event);
        };
    }
    QList<FileEvents::Event> taken()
    {
        const QMutexLocker locker(&lock);
        return events;
    }
    bool waitFor(const std::function<bool(const QList<FileEvents::Event>&)>& condition, int milliseconds = 20000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!condition(taken())) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(5);
        }
        return true;
    }
};

bool inotifyEventsWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

bool inotifyEventsRename(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A watched file whose writes, seen twice, show that everything the kernel queued before was
// handed out (one wake-up hands out what it read together).
struct InotifySentinel {
    QString path;
    InotifyEventsLog log;
    std::unique_ptr<FileEvents::Watch> watch;

    bool flush()
    {
        for (int round = 0; round < 2; ++round) {
            const qsizetype before = log.taken().size();
            if (!inotifyEventsWrite(path, "s") || !log.waitFor([before](const auto& e) { return e.size() > before; }))
                return false;
        }
        return true;
    }
};

struct InotifyEventCase {
    const char* name;
    bool isFolder;
    std::function<bool(const QString& watched, const QString& dir)> act;
    bool isGone;
};

class InotifyFileEventsCases : public ::testing::TestWithParam<InotifyEventCase> {};

} // namespace

TEST_P(InotifyFileEventsCases, ReportTheWatchedPathAndEndTheWatchWhenThePathNoLongerLeadsToIt)
{
    const InotifyEventCase& c = GetParam();
    QTemporaryDir dir;
    const QString watched = dir.filePath(QStringLiteral("watched"));
    if (c.isFolder) {
        ASSERT_TRUE(QDir().mkdir(watched));
        ASSERT_TRUE(inotifyEventsWrite(watched + QStringLiteral("/inner"), "a"));
    } else {
        ASSERT_TRUE(inotifyEventsWrite(watched, "a"));
    }
    InotifyFileEvents events;
    InotifySentinel sentinel;
    sentinel.path = dir.filePath(QStringLiteral("sentinel"));
    ASSERT_TRUE(inotifyEventsWrite(sentinel.path, "s"));
    sentinel.watch = events.watch(sentinel.path, sentinel.log.handler());
    InotifyEventsLog log;
    auto watch = events.watch(watched, log.handler());
    ASSERT_TRUE(watch && sentinel.watch);

    ASSERT_TRUE(c.act(watched, dir.path()));
    ASSERT_TRUE(log.waitFor([&](const auto& e) { return !e.isEmpty() && e.last().isGone == c.isGone; }));
    ASSERT_TRUE(sentinel.flush());
    const QList<FileEvents::Event> seen = log.taken();
    for (const FileEvents::Event& event : seen) {
        EXPECT_EQ(event.path, watched);
        EXPECT_FALSE(event.isOverflow);
    }
    EXPECT_EQ(seen.last().isGone, c.isGone);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const auto& e) { return e.isGone; }), c.isGone ? 1 : 0);
    EXPECT_EQ(events.kernelWatchCount(), c.isGone ? 1 : 2) << "a gone path gives up its kernel watch";
    if (!c.isGone)
        return;
    // Something new at the path is not what was watched: it reports nothing.
    if (c.isFolder) {
        ASSERT_TRUE(QDir().mkpath(watched));
        ASSERT_TRUE(inotifyEventsWrite(watched + QStringLiteral("/later"), "b"));
    } else {
        ASSERT_TRUE(inotifyEventsWrite(watched, "b"));
    }
    ASSERT_TRUE(sentinel.flush());
    EXPECT_EQ(log.taken().size(), seen.size());
}

INSTANTIATE_TEST_SUITE_P(
    InotifyFileEvents, InotifyFileEventsCases,
    ::testing::Values(
        InotifyEventCase{"FileWritten", false, [](const QString& w, const QString&) { return inotifyEventsWrite(w, "more"); }, false},
        InotifyEventCase{"FileAttributesChanged", false,
                         [](const QString& w, const QString&) { return ::chmod(QFile::encodeName(w).constData(), 0640) == 0; }, false},
        InotifyEventCase{"FileRemoved", false, [](const QString& w, const QString&) { return QFile::remove(w); }, true},
        InotifyEventCase{"FileRenamedAway", false,
                         [](const QString& w, const QString& d) { return inotifyEventsRename(w, d + QStringLiteral("/elsewhere")); }, true},
        InotifyEventCase{"FileReplacedByARenameOntoIt", false,
                         [](const QString& w, const QString&) {
                             return inotifyEventsWrite(w + QStringLiteral(".new"), "b") && inotifyEventsRename(w + QStringLiteral(".new"), w);
                         },
                         true},
        InotifyEventCase{"FolderEntryAdded", true,
                         [](const QString& w, const QString&) { return inotifyEventsWrite(w + QStringLiteral("/added"), "x"); }, false},
        InotifyEventCase{"FolderEntryRemoved", true,
                         [](const QString& w, const QString&) { return QFile::remove(w + QStringLiteral("/inner")); }, false},
        InotifyEventCase{"FolderEntryRenamed", true,
                         [](const QString& w, const QString&) {
                             return inotifyEventsRename(w + QStringLiteral("/inner"), w + QStringLiteral("/renamed"));
                         },
                         false},
        InotifyEventCase{"FolderRemoved", true, [](const QString& w, const QString&) { return QDir(w).removeRecursively(); }, true},
        InotifyEventCase{"FolderRenamedAway", true,
                         [](const QString& w, const QString& d) { return inotifyEventsRename(w, d + QStringLiteral("/moved")); }, true}),
    [](const ::testing::TestParamInfo<InotifyEventCase>& info) { return std::string(info.param.name); });

TEST(InotifyFileEvents, AMissingPathIsNotWatchedAndAnEndedWatchReportsNothing)
{
    QTemporaryDir dir;
    InotifyFileEvents events;
    InotifyEventsLog log;
    EXPECT_EQ(events.watch(dir.filePath(QStringLiteral("absent")), log.handler()), nullptr);

    // Two watches of one folder, one through a link: they share one kernel watch, and ending
    // one leaves the other.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("real"))));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("real"))).constData(), QFile::encodeName(link).constData()), 0);
    InotifyEventsLog kept;
    auto first = events.watch(link, log.handler());
    auto second = events.watch(dir.filePath(QStringLiteral("real")), kept.handler());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(events.kernelWatchCount(), 1);
    first.reset();
    EXPECT_EQ(events.kernelWatchCount(), 1);
    ASSERT_TRUE(inotifyEventsWrite(dir.filePath(QStringLiteral("real/new-entry")), "x"));
    ASSERT_TRUE(kept.waitFor([](const auto& e) { return !e.isEmpty(); }));
    EXPECT_EQ(kept.taken().first().path, dir.filePath(QStringLiteral("real")));
    EXPECT_FALSE(kept.taken().first().isGone);
    EXPECT_TRUE(log.taken().isEmpty());
    second.reset();
    EXPECT_EQ(events.kernelWatchCount(), 0);
}

TEST(InotifyFileEvents, AFolderWatchedWithItsEntriesHearsAFileWrittenInItAndAPlainWatchOfItDoesNot)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(inotifyEventsWrite(folder + QStringLiteral("/note.md"), "a"));
    InotifyFileEvents events;
    InotifySentinel sentinel;
    sentinel.path = dir.filePath(QStringLiteral("sentinel"));
    ASSERT_TRUE(inotifyEventsWrite(sentinel.path, "s"));
    sentinel.watch = events.watch(sentinel.path, sentinel.log.handler());
    InotifyEventsLog plain;
    InotifyEventsLog withEntries;
    // One kernel watch for both; each hears what it asked for.
    auto plainWatch = events.watch(folder, plain.handler());
    auto entriesWatch = events.watchFolderAndEntries(folder, withEntries.handler());
    ASSERT_TRUE(plainWatch && entriesWatch && sentinel.watch);
    EXPECT_EQ(events.kernelWatchCount(), 2);

    ASSERT_TRUE(inotifyEventsWrite(folder + QStringLiteral("/note.md"), "more"));
    ASSERT_TRUE(withEntries.waitFor([](const auto& e) { return !e.isEmpty(); }));
    ASSERT_TRUE(sentinel.flush());
    EXPECT_EQ(withEntries.taken().first().path, folder);
    EXPECT_FALSE(withEntries.taken().first().isGone);
    EXPECT_TRUE(plain.taken().isEmpty()) << "a plain folder watch heard a write of an entry";

    // An entry added reaches both.
    ASSERT_TRUE(inotifyEventsWrite(folder + QStringLiteral("/added.md"), "x"));
    ASSERT_TRUE(plain.waitFor([](const auto& e) { return !e.isEmpty(); }));
}

TEST(InotifyFileEvents, EndingAWatchWaitsForItsRunningHandler)
{
    QTemporaryDir dir;
    InotifyFileEvents events;
    std::atomic<bool> entered{false};
    std::atomic<bool> mayLeave{false};
    std::atomic<bool> left{false};
    auto watch = events.watch(dir.path(), [&](const FileEvents::Event&) {
        entered.store(true);
        while (!mayLeave.load())
            QThread::msleep(1);
        left.store(true);
    });
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(inotifyEventsWrite(dir.filePath(QStringLiteral("a")), "x"));
    QDeadlineTimer deadline(20000);
    while (!entered.load() && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(entered.load());
    bool leftBeforeEnd = false;
    std::thread ender([&] {
        watch.reset();
        leftBeforeEnd = left.load();
    });
    QThread::msleep(50); // gives the ender its chance to return early, were it to
    mayLeave.store(true);
    ender.join();
    EXPECT_TRUE(leftBeforeEnd) << "the destructor returned while the handler ran";
    EXPECT_EQ(events.kernelWatchCount(), 0);
}

TEST(InotifyFileEvents, AKernelQueueOverflowReachesEveryLiveWatch)
{
    QTemporaryDir dir;
    QTemporaryDir other;
    const QString file = other.filePath(QStringLiteral("quiet.db"));
    ASSERT_TRUE(inotifyEventsWrite(file, "a"));
    InotifyFileEvents events;
    InotifyEventsLog folderLog;
    InotifyEventsLog fileLog;
    InotifyEventsLog endedLog;
    auto folderWatch = events.watch(dir.path(), folderLog.handler());
    auto fileWatch = events.watch(file, fileLog.handler());
    auto endedWatch = events.watch(other.path(), endedLog.handler());
    ASSERT_TRUE(folderWatch && fileWatch && endedWatch);
    endedWatch.reset();

    ASSERT_TRUE(quaymark::test_inotify::overflowQueue(events, dir.path()));
    const auto overflowed = [](const QList<FileEvents::Event>& e) {
        return std::any_of(e.begin(), e.end(), [](const auto& event) { return event.isOverflow; });
    };
    ASSERT_TRUE(folderLog.waitFor(overflowed, 60000));
    ASSERT_TRUE(fileLog.waitFor(overflowed, 60000)) << "a watch that had no events of its own hears of the loss too";
    for (const FileEvents::Event& event : fileLog.taken()) {
        EXPECT_EQ(event.path, file);
        EXPECT_FALSE(event.isGone);
    }
    EXPECT_TRUE(endedLog.taken().isEmpty());
    // Watching goes on after the loss.
    const qsizetype before = fileLog.taken().size();
    ASSERT_TRUE(inotifyEventsWrite(file, "more"));
    EXPECT_TRUE(fileLog.waitFor([before](const auto& e) { return e.size() > before && !e.last().isOverflow; }));
}
