#include "Services/Browsers/Favicons/BrowserFaviconDirectoryMonitor.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Files/InotifyFileEvents.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <cstdio>

using namespace quaymark;

namespace {

// The folders the handler was called with, from the monitor's queue.
class FaviconMonitorCalls {
public:
    BrowserFaviconDirectoryMonitor::ChangeHandler handler()
    {
        return [this](const QString& folder) {
            const QMutexLocker locker(&m_lock);
            m_folders.append(folder);
        };
    }
    QStringList folders() const
    {
        const QMutexLocker locker(&m_lock);
        return m_folders;
    }
    void clear()
    {
        const QMutexLocker locker(&m_lock);
        m_folders.clear();
    }

private:
    mutable QMutex m_lock;
    QStringList m_folders;
};

bool faviconMonitorWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return file.write(bytes) == bytes.size();
}

struct FaviconMonitorFixture : ::testing::Test {
    QTemporaryDir root;
    std::shared_ptr<platform::InotifyFileEvents> events = std::make_shared<platform::InotifyFileEvents>();
    FaviconMonitorCalls calls;
    std::unique_ptr<BrowserFaviconDirectoryMonitor> monitor = std::make_unique<BrowserFaviconDirectoryMonitor>(events);

    QString folder(const QString& name)
    {
        QDir(root.path()).mkpath(name);
        return QDir::cleanPath(root.filePath(name));
    }
};

} // namespace

TEST_F(FaviconMonitorFixture, WatchesEachFolderAndOnlyTheFaviconFilesItHolds)
{
    const QString chrome = folder(QStringLiteral("chrome/Default"));
    const QString firefox = folder(QStringLiteral("firefox/abcd.default"));
    ASSERT_TRUE(faviconMonitorWrite(chrome + "/Favicons", "db"));
    ASSERT_TRUE(faviconMonitorWrite(chrome + "/Favicons-wal", "wal"));
    ASSERT_TRUE(faviconMonitorWrite(chrome + "/History", "not a favicon file"));
    ASSERT_TRUE(faviconMonitorWrite(firefox + "/favicons.sqlite", "db"));

    monitor->update({firefox, chrome + "/", chrome}, calls.handler());
    const QStringList expected{chrome, chrome + "/Favicons", chrome + "/Favicons-wal", firefox, firefox + "/favicons.sqlite"};
    EXPECT_EQ(monitor->watchedPaths(), expected);

    // A write of a watched file reports the folder it is in.
    ASSERT_TRUE(faviconMonitorWrite(firefox + "/favicons.sqlite", "more"));
    EXPECT_TRUE(waitUntil([&] { return calls.folders().contains(firefox); })) << calls.folders().join(", ").toStdString();
    EXPECT_FALSE(calls.folders().contains(chrome));
}

TEST_F(FaviconMonitorFixture, AFileCreatedLaterIsReportedAndThenWatched)
{
    const QString profile = folder(QStringLiteral("Default"));
    monitor->update({profile}, calls.handler());
    ASSERT_EQ(monitor->watchedPaths(), QStringList{profile});

    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons", "db"));
    ASSERT_TRUE(waitUntil([&] { return calls.folders().contains(profile); }));
    ASSERT_TRUE(waitUntil([&] { return monitor->watchedPaths().contains(profile + "/Favicons"); }))
        << monitor->watchedPaths().join(", ").toStdString();

    // Writes to the new file (which do not touch the folder's entries) now report too.
    calls.clear();
    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons", "page icon"));
    EXPECT_TRUE(waitUntil([&] { return calls.folders().contains(profile); }));
}

TEST_F(FaviconMonitorFixture, AFileReplacedByARenameIsWatchedAgain)
{
    const QString profile = folder(QStringLiteral("Default"));
    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons", "old"));
    monitor->update({profile}, calls.handler());
    ASSERT_EQ(monitor->watchedPaths().size(), 2);
    const int rebuilds = monitor->rebuildCount();

    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons.partial", "new"));
    // Moved over the old file in one step, as a database writer replaces its file.
    ASSERT_EQ(std::rename(QFile::encodeName(profile + "/Favicons.partial").constData(),
                          QFile::encodeName(profile + "/Favicons").constData()),
              0);
    ASSERT_TRUE(waitUntil([&] { return monitor->rebuildCount() > rebuilds && !calls.folders().isEmpty(); }));
    // Settled: the replacement is the file now watched, and its writes report.
    ASSERT_TRUE(waitUntil([&] { return monitor->watchedPaths() == QStringList({profile, profile + "/Favicons"}); }));
    QCoreApplication::processEvents();
    calls.clear();
    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons", "icon of a new page"));
    EXPECT_TRUE(waitUntil([&] { return calls.folders().contains(profile); }));
}

TEST_F(FaviconMonitorFixture, TheSameFoldersInAnotherOrderKeepTheWatchesAndTakeTheNewHandler)
{
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    FaviconMonitorCalls first;
    monitor->update({a, b}, first.handler());
    const QStringList watched = monitor->watchedPaths();
    const int rebuilds = monitor->rebuildCount();

    monitor->update({b, a, b}, calls.handler());
    EXPECT_EQ(monitor->watchedPaths(), watched);
    EXPECT_EQ(monitor->rebuildCount(), rebuilds);

    ASSERT_TRUE(faviconMonitorWrite(b + "/Favicons", "db"));
    EXPECT_TRUE(waitUntil([&] { return calls.folders().contains(b); }));
    EXPECT_TRUE(first.folders().isEmpty()) << "the replaced handler is not called";
}

TEST_F(FaviconMonitorFixture, AfterStopNothingIsWatchedOrReported)
{
    const QString profile = folder(QStringLiteral("Default"));
    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons", "db"));
    monitor->update({profile, folder(QStringLiteral("missing-later"))}, calls.handler());
    ASSERT_EQ(monitor->watchedPaths().size(), 3);

    monitor->stop();
    EXPECT_TRUE(monitor->watchedPaths().isEmpty());
    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons", "written after the stop"));
    ASSERT_TRUE(faviconMonitorWrite(profile + "/Favicons-wal", "new file after the stop"));
    // Events take a moment through the kernel; give them the chance to (wrongly) arrive.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(calls.folders().isEmpty()) << calls.folders().join(", ").toStdString();
}

TEST_F(FaviconMonitorFixture, AMissingFolderIsSkippedAndTheOthersAreWatched)
{
    const QString present = folder(QStringLiteral("present"));
    monitor->update({root.filePath(QStringLiteral("absent")), present}, calls.handler());
    EXPECT_EQ(monitor->watchedPaths(), QStringList{present});
}
