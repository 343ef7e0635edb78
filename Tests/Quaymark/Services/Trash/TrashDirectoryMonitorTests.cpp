#include "Services/Trash/TrashDirectoryMonitor.hpp"
#include "Services/Trash/TrashService.hpp"

#include "Files/InotifyFileEvents.hpp"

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

// The program's file events, counting the watches alive.
class MonitorCountingFileEvents final : public platform::FileEvents {
public:
    std::unique_ptr<Watch> watch(const QString& path, Handler handler) override
    {
        std::unique_ptr<Watch> inner = m_inner.watch(path, std::move(handler));
        if (!inner)
            return nullptr;
        ++made;
        return std::make_unique<Counted>(std::move(inner), live);
    }
    std::atomic<int> live{0};
    std::atomic<int> made{0};

private:
    class Counted final : public Watch {
    public:
        Counted(std::unique_ptr<Watch> inner, std::atomic<int>& live) : m_inner(std::move(inner)), m_live(live) { ++m_live; }
        ~Counted() override
        {
            m_inner.reset();
            --m_live;
        }

    private:
        std::unique_ptr<Watch> m_inner;
        std::atomic<int>& m_live;
    };
    platform::InotifyFileEvents m_inner;
};

// Waits until the changes stop coming for a while, then answers how many came.
int monitorQuietChanges(const std::atomic<int>& changes)
{
    int seen = -1;
    while (seen != changes) {
        seen = changes;
        waitUntil([] { return false; }, 150);
    }
    return seen;
}

} // namespace

TEST(TrashDirectoryMonitor, WatchesEachDistinctFolderOffTheCallersThreadAndFollowsTheLastStart)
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
    EXPECT_FALSE(onMainThread) << "the handler runs on the monitor's queue";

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

TEST(TrashService, TheTrashOfAMountPointOutsideTheListedVolumesIsListedToo)
{
    // A tmpfs or a disk mounted elsewhere than the volume folders: the recycler writes its Trash.
    QTemporaryDir mounted;
    QTemporaryDir tables;
    const QString volumeTrash = mounted.filePath(QStringLiteral(".Trash-%1/files").arg(::getuid()));
    QDir().mkpath(volumeTrash);
    const QString table = tables.filePath(QStringLiteral("mounts"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("tmpfs " + mounted.path().toUtf8() + " tmpfs rw,nosuid 0 0\n");
    file.close();
    const QString user = QStringLiteral("/home/someone/.local/share/Trash/files");

    EXPECT_EQ(TrashService::directories(true, {}, user, table), (QStringList{user, volumeTrash}));
    EXPECT_EQ(TrashService::directories(true, {mounted.path()}, user, table), (QStringList{user, volumeTrash})) << "listed once";
    EXPECT_EQ(TrashService::directories(false, {}, user, table), QStringList{user});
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

TEST(TrashDirectoryMonitor, ATrashMadeAfterTheStartIsWatchedAsItAppears)
{
    for (const bool dataHomeExists : {true, false}) {
        QTemporaryDir home;
        const QString dataHome = home.filePath(QStringLiteral(".local/share"));
        // Without the data folder only the folder above it exists.
        QDir().mkpath(dataHomeExists ? dataHome : home.filePath(QStringLiteral(".local")));
        const QString files = dataHome + QStringLiteral("/Trash/files");
        const auto events = std::make_shared<MonitorCountingFileEvents>();
        TrashDirectoryMonitor monitor(events);
        std::atomic<int> changes{0};
        monitor.start(QStringList{files}, [&] { ++changes; });
        ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 1; }));
        EXPECT_TRUE(monitor.watchedDirectories().isEmpty());
        EXPECT_EQ(monitor.watchedPaths(), QStringList{dataHomeExists ? dataHome : home.filePath(QStringLiteral(".local"))})
            << "the nearest parent that exists stands in";

        // The first trashing makes the Trash with both its folders.
        ASSERT_TRUE(QDir().mkpath(files));
        ASSERT_TRUE(QDir().mkpath(dataHome + QStringLiteral("/Trash/info")));
        // The two folders may be seen one at a time: the watches settle on both.
        const QStringList settled{dataHome + QStringLiteral("/Trash"), files, dataHome + QStringLiteral("/Trash/info")};
        ASSERT_TRUE(waitUntil([&] { return monitor.watchedDirectories() == QStringList{files} && monitor.watchedPaths() == settled; }))
            << "data home " << dataHomeExists << ": " << monitor.watchedPaths().join(u' ').toStdString();
        EXPECT_GT(changes.load(), 0) << "the Trash appearing is a change";

        const int before = monitorQuietChanges(changes);
        touch(files + QStringLiteral("/report.pdf"));
        EXPECT_TRUE(waitUntil([&] { return changes > before; })) << "an item put in the new Trash is seen";
        const int afterItem = monitorQuietChanges(changes);
        touch(dataHome + QStringLiteral("/Trash/info/report.pdf.trashinfo"));
        EXPECT_TRUE(waitUntil([&] { return changes > afterItem; })) << "its information file too";
    }
}

TEST(TrashDirectoryMonitor, ATrashRemovedAndMadeAgainIsWatchedAgain)
{
    QTemporaryDir dataHome;
    const QString files = dataHome.filePath(QStringLiteral("Trash/files"));
    QDir().mkpath(files);
    QDir().mkpath(dataHome.filePath(QStringLiteral("Trash/info")));
    const auto events = std::make_shared<MonitorCountingFileEvents>();
    TrashDirectoryMonitor monitor(events);
    std::atomic<int> changes{0};
    monitor.start(QStringList{files}, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 1; }));
    ASSERT_EQ(monitor.watchedDirectories(), QStringList{files});

    ASSERT_TRUE(QDir(dataHome.filePath(QStringLiteral("Trash"))).removeRecursively());
    ASSERT_TRUE(waitUntil([&] { return monitor.watchedPaths() == QStringList{dataHome.path()}; }));
    ASSERT_TRUE(QDir().mkpath(files));
    ASSERT_TRUE(waitUntil([&] { return monitor.watchedDirectories() == QStringList{files}; }));
    const int before = monitorQuietChanges(changes);
    touch(files + QStringLiteral("/again"));
    EXPECT_TRUE(waitUntil([&] { return changes > before; }));
}

TEST(TrashDirectoryMonitor, EachStartEndsEveryWatchOfTheOneBefore)
{
    QTemporaryDir root;
    const QString first = root.filePath(QStringLiteral("a/Trash/files"));
    const QString second = root.filePath(QStringLiteral("b/Trash/files"));
    QDir().mkpath(first);
    QDir().mkpath(second);
    QDir().mkpath(root.filePath(QStringLiteral("b/Trash/info")));
    const auto events = std::make_shared<MonitorCountingFileEvents>();
    TrashDirectoryMonitor monitor(events);
    const auto nothing = [] {};

    monitor.start(QStringList{first, first + QStringLiteral("/"), root.filePath(QStringLiteral("a/Trash/../Trash/files"))}, nothing);
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 1; }));
    EXPECT_EQ(monitor.watchedDirectories(), QStringList{first}) << "one watch for names of one folder";
    EXPECT_EQ(monitor.watchedPaths(), (QStringList{root.filePath(QStringLiteral("a/Trash")), first}));
    EXPECT_EQ(events->live.load(), 2);

    monitor.start(QStringList{second}, nothing);
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 2; }));
    EXPECT_EQ(monitor.watchedDirectories(), QStringList{second});
    EXPECT_EQ(events->live.load(), 3) << "the Trash, its files and its info; none of the first start";

    monitor.start(QStringList{}, nothing);
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 3; }));
    EXPECT_EQ(events->live.load(), 0) << "an empty list leaves no watch";
    EXPECT_TRUE(monitor.watchedPaths().isEmpty());

    monitor.start(QStringList{second}, nothing);
    monitor.stop();
    ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 5; }));
    EXPECT_EQ(events->live.load(), 0);
    EXPECT_EQ(events->made.load(), 8);
}

TEST(TrashDirectoryMonitor, DestroyingItEndsItsWatches)
{
    QTemporaryDir root;
    const QString files = root.filePath(QStringLiteral("Trash/files"));
    QDir().mkpath(files);
    const auto events = std::make_shared<MonitorCountingFileEvents>();
    std::atomic<int> changes{0};
    {
        TrashDirectoryMonitor monitor(events);
        monitor.start(QStringList{files}, [&] { ++changes; });
        ASSERT_TRUE(waitUntil([&] { return monitor.appliedRequests() == 1; }));
        // A burst under way while it goes.
        for (int i = 0; i < 20; ++i)
            touch(files + QStringLiteral("/item-%1").arg(i));
    }
    EXPECT_EQ(events->live.load(), 0);
    const int after = changes;
    touch(files + QStringLiteral("/late"));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(changes.load(), after);
}
