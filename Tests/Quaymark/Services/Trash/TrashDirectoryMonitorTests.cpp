#include "Services/Trash/TrashDirectoryMonitor.hpp"
#include "Services/Trash/TrashService.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace quaymark;

namespace {

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write("x");
}

} // namespace

TEST(TrashDirectoryMonitor, WatchesEachDistinctFolderOnItsOwnThreadAndFollowsTheLastStart)
{
    QTemporaryDir root;
    const QString user = root.filePath(QStringLiteral("user"));
    const QString volume = root.filePath(QStringLiteral("volume"));
    QDir().mkpath(user);
    QDir().mkpath(volume);

    TrashDirectoryMonitor monitor;
    std::atomic<int> changes{0};
    std::atomic<bool> onMainThread{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    const auto onChange = [&] {
        onMainThread = onMainThread || std::this_thread::get_id() == mainThread;
        ++changes;
    };
    monitor.start({user, user + QStringLiteral("/../user/"), root.filePath(QStringLiteral("missing"))}, onChange);
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 1; }));
    EXPECT_EQ(monitor.watchedDirectories(), QStringList{user}) << "one watch per folder; a missing one is skipped";

    touch(QDir(user).filePath(QStringLiteral("a")));
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }));
    EXPECT_FALSE(onMainThread) << "the handler runs on the monitor's thread";

    // Re-targeting drops the earlier watch.
    monitor.start({volume}, onChange);
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 2; }));
    EXPECT_EQ(monitor.watchedDirectories(), QStringList{volume});
    waitUntil([] { return false; }, 100); // late events of the first burst
    const int before = changes;
    touch(QDir(user).filePath(QStringLiteral("b")));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(changes, before) << "the user folder is no longer watched";
    touch(QDir(volume).filePath(QStringLiteral("c")));
    EXPECT_TRUE(waitUntil([&] { return changes > before; }));

    monitor.stop();
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 3; }));
    EXPECT_TRUE(monitor.watchedDirectories().isEmpty());
}

TEST(TrashService, TheUsersTrashAndTheVolumeTrashesThatExist)
{
    QTemporaryDir withTrash;
    QTemporaryDir withoutTrash;
    const QString volumeTrash = withTrash.filePath(QStringLiteral(".Trash-%1/files").arg(::getuid()));
    QDir().mkpath(volumeTrash);
    QDir().mkpath(withoutTrash.filePath(QStringLiteral(".Trash-%1/files").arg(::getuid() + 1))); // another user's
    const QString user = QStringLiteral("/home/someone/.local/share/Trash/files");
    const QStringList roots{withTrash.path(), withoutTrash.path(), QString()};

    EXPECT_EQ(TrashService::directories(false, roots, user), QStringList{user});
    EXPECT_EQ(TrashService::directories(true, roots, user), (QStringList{user, volumeTrash}));
    EXPECT_TRUE(TrashService::userTrashDirectory().endsWith(QStringLiteral("/Trash/files")));
}

TEST(TrashService, AStickySharedVolumeTrashIsReadBesideTheUsersOwn)
{
    for (const bool sticky : {true, false}) {
        QTemporaryDir volume;
        const QString shared = volume.filePath(QStringLiteral(".Trash"));
        const QString sharedFiles = shared + QStringLiteral("/%1/files").arg(::getuid());
        const QString single = volume.filePath(QStringLiteral(".Trash-%1/files").arg(::getuid()));
        QDir().mkpath(sharedFiles);
        QDir().mkpath(single);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), sticky ? 01777 : 0777), 0);
        const QString user = QStringLiteral("/home/someone/.local/share/Trash/files");

        const QStringList expected = sticky ? QStringList{user, sharedFiles, single} : QStringList{user, single};
        EXPECT_EQ(TrashService::directories(true, {volume.path()}, user), expected)
            << "sticky " << sticky << ": the folders the recycler fills";
    }
}
