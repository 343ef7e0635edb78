// Put Back never reaches its destination through a link planted after the item was trashed, and
// never makes a folder that went missing.
#include "Files/HeldFolders.hpp"
#include "Files/NoFollowPaths.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {
namespace freedesktop_put_back_path_tests {

// A user other than root: the owner of a link that no root made.
constexpr uid_t kOtherUser = 65534;

void writeText(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A link made by the test, owned by a user other than root (as a planted link would be).
void plantLink(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kOtherUser, kOtherUser), 0);
    }
}

class PutBackPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeText(path(QStringLiteral("mounts")), "rootfs / ext4 rw 0 0\n");
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    FreedesktopTrash trash() const
    {
        return FreedesktopTrash({path(QStringLiteral("home/.local/share/Trash")), ::getuid(), path(QStringLiteral("mounts"))});
    }
    QString trashed(const QString& item)
    {
        const RecycleOutcome outcome = trash().recycle({item});
        EXPECT_EQ(outcome.trashed.size(), 1);
        return outcome.trashed.isEmpty() ? QString() : outcome.trashed[0].second;
    }
    QString infoOf(const QString& inTrash) const
    {
        return path(QStringLiteral("home/.local/share/Trash/info/")) + QFileInfo(inTrash).fileName() + QStringLiteral(".trashinfo");
    }
    QTemporaryDir root;
};

TEST_F(PutBackPath, ALinkPlantedInTheRecordedPathLeavesTheItemInTheTrashAndNothingOutside)
{
    const QString item = path(QStringLiteral("home/Documents/reports/q4.txt"));
    writeText(item, "q4");
    const QString inTrash = trashed(item);
    ASSERT_FALSE(inTrash.isEmpty());
    // After the listing: the folder is swapped for a link to a place outside.
    const QString outside = path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir(path(QStringLiteral("home/Documents"))).rename(QStringLiteral("reports"), QStringLiteral("reports.old")));
    plantLink(outside, path(QStringLiteral("home/Documents/reports")));

    const PutBackOutcome back = trash().putBack(inTrash);

    EXPECT_NE(back.error, 0);
    EXPECT_TRUE(back.restoredPath.isEmpty());
    EXPECT_TRUE(QDir(outside).isEmpty()) << "nothing moved through the link";
    EXPECT_EQ(readText(inTrash), "q4") << "the item stays in the Trash";
    EXPECT_TRUE(QFileInfo::exists(infoOf(inTrash))) << "and keeps its information";
}

TEST_F(PutBackPath, ALinkHigherUpThePathIsRefusedToo)
{
    const QString item = path(QStringLiteral("home/Music/a/b/song.ogg"));
    writeText(item, "song");
    const QString inTrash = trashed(item);
    ASSERT_FALSE(inTrash.isEmpty());
    const QString outside = path(QStringLiteral("outside/a/b"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir(path(QStringLiteral("home/Music"))).removeRecursively());
    plantLink(path(QStringLiteral("outside")), path(QStringLiteral("home/Music")));

    EXPECT_NE(trash().putBack(inTrash).error, 0);
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(readText(inTrash), "song");
}

TEST_F(PutBackPath, AMissingFolderIsNotMadeAgain)
{
    const QString item = path(QStringLiteral("home/Projects/old/notes.md"));
    writeText(item, "notes");
    const QString inTrash = trashed(item);
    ASSERT_FALSE(inTrash.isEmpty());
    ASSERT_TRUE(QDir(path(QStringLiteral("home/Projects/old"))).removeRecursively());

    const PutBackOutcome back = trash().putBack(inTrash);

    EXPECT_EQ(back.error, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/Projects/old"))));
    EXPECT_EQ(readText(inTrash), "notes");
    EXPECT_TRUE(QFileInfo::exists(infoOf(inTrash)));
}

TEST_F(PutBackPath, PutBackMakingFoldersMakesTheMissingOnesButNeverThroughALink)
{
    const QString item = path(QStringLiteral("home/Projects/old/notes.md"));
    writeText(item, "notes");
    const QString inTrash = trashed(item);
    ASSERT_FALSE(inTrash.isEmpty());
    ASSERT_TRUE(QDir(path(QStringLiteral("home/Projects"))).removeRecursively());

    const PutBackOutcome back = trash().putBackMakingFolders(inTrash);

    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(readText(item), "notes");
    EXPECT_FALSE(QFileInfo::exists(infoOf(inTrash)));

    // A folder above the missing ones swapped for a link: nothing is made beyond it.
    const QString song = path(QStringLiteral("home/Music/live/a/song.ogg"));
    writeText(song, "song");
    const QString songInTrash = trashed(song);
    ASSERT_FALSE(songInTrash.isEmpty());
    const QString outside = path(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir(path(QStringLiteral("home/Music"))).removeRecursively());
    plantLink(outside, path(QStringLiteral("home/Music")));

    const PutBackOutcome refused = trash().putBackMakingFolders(songInTrash);

    EXPECT_NE(refused.error, 0);
    EXPECT_EQ(refused.failure, PutBackFailure::destinationFolder);
    EXPECT_TRUE(QDir(outside).isEmpty()) << "no folder made through the link";
    EXPECT_EQ(readText(songInTrash), "song");
}

TEST_F(PutBackPath, ATrashedFolderComesBackWhole)
{
    const QString folder = path(QStringLiteral("home/Pictures/trip"));
    writeText(folder + QStringLiteral("/one.jpg"), "1");
    writeText(folder + QStringLiteral("/day 2/two.jpg"), "2");
    const QString inTrash = trashed(folder);
    ASSERT_FALSE(inTrash.isEmpty());

    const PutBackOutcome back = trash().putBack(inTrash);

    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.restoredPath, folder);
    EXPECT_EQ(readText(folder + QStringLiteral("/day 2/two.jpg")), "2");
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    EXPECT_FALSE(QFileInfo::exists(infoOf(inTrash)));
}

TEST_F(PutBackPath, AnInformationFileThatIsALinkIsNotRead)
{
    const QString item = path(QStringLiteral("home/Documents/a.txt"));
    writeText(item, "a");
    const QString inTrash = trashed(item);
    ASSERT_FALSE(inTrash.isEmpty());
    // The information is swapped for a link to one that names a place outside.
    const QString forged = path(QStringLiteral("forged.trashinfo"));
    writeText(forged, "[Trash Info]\nPath=" + QFile::encodeName(path(QStringLiteral("outside-a.txt"))) + "\nDeletionDate=2026-12-20T08:00:00\n");
    ASSERT_TRUE(QFile::remove(infoOf(inTrash)));
    plantLink(forged, infoOf(inTrash));

    EXPECT_NE(trash().putBack(inTrash).error, 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outside-a.txt"))));
    EXPECT_EQ(readText(inTrash), "a");
}

TEST_F(PutBackPath, ItemsRecordedInsideATrashedFolderStayAndTheFolderStillComesBack)
{
    FreedesktopTrash recycler = trash();
    writeText(path(QStringLiteral("home/w/dir/sub/kept.txt")), "kept");
    writeText(path(QStringLiteral("home/y.txt")), "y");
    writeText(path(QStringLiteral("home/z.txt")), "z");
    const RecycleOutcome outcome = recycler.recycle({path(QStringLiteral("home/w/dir")), path(QStringLiteral("home/y.txt")), path(QStringLiteral("home/z.txt"))});
    ASSERT_EQ(outcome.trashed.size(), 3);
    const QString dir = outcome.trashed[0].second;
    const QString y = outcome.trashed[1].second;
    const QString z = outcome.trashed[2].second;
    // Two items recorded inside the trashed folder.
    for (const QString& item : {y, z}) {
        writeText(infoOf(item), "[Trash Info]\nPath=" + QFile::encodeName(dir + QStringLiteral("/sub/") + QFileInfo(item).fileName())
                                    + "\nDeletionDate=2026-12-20T08:00:00\n");
    }
    HeldFolders run;

    const PutBackOutcome intoTrashedFolder = recycler.putBackWith(y, run);
    EXPECT_EQ(intoTrashedFolder.failure, PutBackFailure::placeInTrash) << "a trashed folder is inside the Trash";
    EXPECT_EQ(recycler.putBackWith(dir, run).error, 0);
    const PutBackOutcome afterIt = recycler.putBackWith(z, run);

    EXPECT_EQ(afterIt.failure, PutBackFailure::placeInTrash) << "the place it names is still inside the Trash";
    for (const QString& item : {y, z}) {
        EXPECT_TRUE(QFileInfo::exists(item)) << "stays in the Trash";
        EXPECT_TRUE(QFileInfo::exists(infoOf(item))) << "with its information";
    }
    EXPECT_EQ(readText(path(QStringLiteral("home/w/dir/sub/kept.txt"))), "kept");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/w/dir/sub/y.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/w/dir/sub/z.txt"))));
}

TEST_F(PutBackPath, ARunReachesAFolderThatAnEarlierPutBackBroughtBack)
{
    FreedesktopTrash recycler = trash();
    writeText(path(QStringLiteral("home/w/d2/x.txt")), "x");
    const RecycleOutcome outcome = recycler.recycle({path(QStringLiteral("home/w/d2/x.txt")), path(QStringLiteral("home/w/d2"))});
    ASSERT_EQ(outcome.trashed.size(), 2);
    HeldFolders run;

    EXPECT_EQ(recycler.putBackWith(outcome.trashed[0].second, run).error, ENOENT) << "its folder is in the Trash";
    EXPECT_EQ(recycler.putBackWith(outcome.trashed[1].second, run).error, 0);
    EXPECT_EQ(recycler.putBackWith(outcome.trashed[0].second, run).error, 0);
    EXPECT_EQ(readText(path(QStringLiteral("home/w/d2/x.txt"))), "x");
}

struct OpenCase {
    const char* what;
    const char* relative; // below the fixture's root; empty: the path is given whole
    const char* whole;
    int expectedError; // 0: opens
};

void PrintTo(const OpenCase& test, std::ostream* out) { *out << test.what; }

class NoFollowOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(NoFollowOpen, OnlyRealFoldersOpen)
{
    const OpenCase test = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("a/b"))));
    writeText(root.filePath(QStringLiteral("a/file")), "x");
    plantLink(root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("link")));
    const QString given = *test.relative ? root.filePath(QString::fromUtf8(test.relative)) : QString::fromUtf8(test.whole);

    const int fd = NoFollowPaths::openDirectory(given);

    if (test.expectedError == 0) {
        ASSERT_GE(fd, 0) << test.what << ": " << std::strerror(-fd);
        struct stat opened {};
        struct stat expected {};
        ASSERT_EQ(::fstat(fd, &opened), 0);
        ASSERT_EQ(::stat(QFile::encodeName(given).constData(), &expected), 0);
        EXPECT_EQ(opened.st_ino, expected.st_ino) << test.what;
        ::close(fd);
    } else {
        EXPECT_EQ(fd, -test.expectedError) << test.what;
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NoFollowOpen,
    ::testing::Values(OpenCase{"a folder", "a/b", "", 0}, OpenCase{"a folder with a trailing slash", "a/b/", "", 0},
                      OpenCase{"the root", "", "/", 0}, OpenCase{"a user's link", "link", "", ELOOP},
                      OpenCase{"through a user's link", "link/b", "", ELOOP}, OpenCase{"a file", "a/file", "", ENOTDIR},
                      OpenCase{"a missing folder", "a/missing", "", ENOENT}, OpenCase{"a parent step", "a/b/../b", "", EINVAL},
                      OpenCase{"a relative path", "", "tmp", EINVAL}));

TEST(NoFollowRootLink, ALinkRootMadeIsFollowed)
{
    // "/bin" is root's link to "usr/bin" on merged systems; elsewhere there is nothing to show.
    struct stat status {};
    if (::lstat("/bin", &status) != 0 || !S_ISLNK(status.st_mode) || status.st_uid != 0)
        GTEST_SKIP() << "no root-made link at /bin";
    const int fd = NoFollowPaths::openDirectory(QStringLiteral("/bin"));
    ASSERT_GE(fd, 0);
    struct stat opened {};
    struct stat expected {};
    ASSERT_EQ(::fstat(fd, &opened), 0);
    ASSERT_EQ(::stat("/bin", &expected), 0);
    EXPECT_EQ(opened.st_ino, expected.st_ino);
    ::close(fd);
}

} // namespace freedesktop_put_back_path_tests
} // namespace quaymark::platform
