#include "Files/QtFileEvents.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace quaymark::platform;

namespace {

// The events one watch reported, from the backend's thread.
struct QtFileEventsLog {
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
    bool waitFor(const std::function<bool(const QList<FileEvents::Event>&)>& condition, int milliseconds = 5000)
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

bool qtFileEventsWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(QtFileEvents, WritesReportTheFileAndARemovalOrReplacementEndsIt)
{
    QTemporaryDir dir;
    const QString removed = dir.filePath(QStringLiteral("removed.db"));
    const QString replaced = dir.filePath(QStringLiteral("replaced.db"));
    ASSERT_TRUE(qtFileEventsWrite(removed, "a"));
    ASSERT_TRUE(qtFileEventsWrite(replaced, "a"));
    QtFileEvents events;
    QtFileEventsLog removedLog;
    QtFileEventsLog replacedLog;
    auto removedWatch = events.watch(removed, removedLog.handler());
    auto replacedWatch = events.watch(replaced, replacedLog.handler());
    ASSERT_TRUE(removedWatch && replacedWatch);

    ASSERT_TRUE(qtFileEventsWrite(removed, "more"));
    ASSERT_TRUE(removedLog.waitFor([](const auto& e) { return !e.isEmpty(); }));
    EXPECT_EQ(removedLog.taken().first().path, removed);
    EXPECT_FALSE(removedLog.taken().first().isGone) << "a write keeps the watch";

    ASSERT_TRUE(QFile::remove(removed));
    EXPECT_TRUE(removedLog.waitFor([](const auto& e) { return e.last().isGone; }));

    ASSERT_TRUE(qtFileEventsWrite(replaced + ".new", "b"));
    ASSERT_EQ(std::rename(QFile::encodeName(replaced + ".new").constData(), QFile::encodeName(replaced).constData()), 0);
    EXPECT_TRUE(replacedLog.waitFor([](const auto& e) { return !e.isEmpty() && e.last().isGone; }))
        << "the path leads to another file now";
}

TEST(QtFileEvents, AMissingPathIsNotWatchedAndAnEndedWatchReportsNothing)
{
    QTemporaryDir dir;
    QtFileEvents events;
    QtFileEventsLog log;
    EXPECT_EQ(events.watch(dir.filePath(QStringLiteral("absent")), log.handler()), nullptr);

    // Two watches of one folder: ending one leaves the other.
    QtFileEventsLog kept;
    auto first = events.watch(dir.path(), log.handler());
    auto second = events.watch(dir.path(), kept.handler());
    ASSERT_TRUE(first && second);
    first.reset();
    ASSERT_TRUE(qtFileEventsWrite(dir.filePath(QStringLiteral("new-entry")), "x"));
    ASSERT_TRUE(kept.waitFor([](const auto& e) { return !e.isEmpty(); }));
    EXPECT_FALSE(kept.taken().first().isGone);
    EXPECT_TRUE(log.taken().isEmpty());
}
