// Trash and Put Back on the home Trash and on a second top folder that an injected mount table
// makes a volume of its own, and Put Back to a folder of another file system (the home Trash on
// the temporary folder's file system, the original folder on the memory file system /dev/shm).
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {
namespace freedesktop_put_back_tests {

const QDateTime kPutBackDate(QDate(2026, 12, 19), QTime(21, 5, 0));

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

// A home and a "volume" folder beside it; the mount table names "/" and the volume only.
class TrashPutBack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("volume"))));
        QByteArray table = "rootfs / ext4 rw 0 0\n";
        // The mount table escapes a space as \040.
        table += "/dev/sdb1 " + QFile::encodeName(path(QStringLiteral("volume"))).replace(" ", "\\040") + " ext4 rw 0 0\n";
        writeText(path(QStringLiteral("mounts")), table);
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    FreedesktopTrash trash() const
    {
        FreedesktopTrash::Locations locations{path(QStringLiteral("home/.local/share/Trash")), ::getuid(), path(QStringLiteral("mounts"))};
        return FreedesktopTrash(locations, [] { return kPutBackDate; });
    }
    QTemporaryDir root;
};

TEST_F(TrashPutBack, AHomeItemGoesToTheHomeTrashAndComesBackWithoutItsInformation)
{
    const QString item = path(QStringLiteral("home/Documents/Plan 100%.txt"));
    writeText(item, "plan");
    FreedesktopTrash recycler = trash();

    const RecycleOutcome outcome = recycler.recycle({item});
    ASSERT_EQ(outcome.trashed.size(), 1);
    const QString inTrash = path(QStringLiteral("home/.local/share/Trash/files/Plan 100%.txt"));
    const QString info = path(QStringLiteral("home/.local/share/Trash/info/Plan 100%.txt.trashinfo"));
    EXPECT_EQ(outcome.trashed[0], std::make_pair(item, inTrash));
    ASSERT_TRUE(QFileInfo::exists(info));

    const PutBackOutcome back = recycler.putBack(inTrash);

    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.restoredPath, item);
    EXPECT_EQ(readText(item), "plan");
    EXPECT_FALSE(QFileInfo::exists(inTrash));
    EXPECT_FALSE(QFileInfo::exists(info)) << "the information file goes with the item";
}

TEST_F(TrashPutBack, AHomeItemRecordedRelativeComesBackBelowTheDataFolder)
{
    // Another tool wrote the path relative to the folder the home Trash lies in.
    const QString inTrash = path(QStringLiteral("home/.local/share/Trash/files/list.txt"));
    writeText(inTrash, "list");
    writeText(path(QStringLiteral("home/.local/share/Trash/info/list.txt.trashinfo")),
              "[Trash Info]\nPath=notes/list.txt\nDeletionDate=2026-12-19T21:05:00\n");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("home/.local/share/notes"))));

    const PutBackOutcome back = trash().putBack(inTrash);

    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.restoredPath, path(QStringLiteral("home/.local/share/notes/list.txt")));
    EXPECT_EQ(readText(path(QStringLiteral("home/.local/share/notes/list.txt"))), "list");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/notes/list.txt"))));
}

// How the volume's shared ".Trash" looks, and the Trash folder the item must reach.
struct VolumeTrashCase {
    const char* what;
    enum class Shared { none, sticky, notSticky, linkToSticky } shared;
    const char* expectedTrash; // relative to the volume
};

void PrintTo(const VolumeTrashCase& test, std::ostream* out) { *out << test.what; }

class TrashPutBackVolume : public TrashPutBack, public ::testing::WithParamInterface<VolumeTrashCase> {};

TEST_P(TrashPutBackVolume, AnItemOfTheSecondTopFolderUsesItsVolumeTrashAndComesBack)
{
    const VolumeTrashCase test = GetParam();
    const QString volume = path(QStringLiteral("volume"));
    const QString shared = volume + QStringLiteral("/.Trash");
    const QByteArray sharedName = QFile::encodeName(shared);
    switch (test.shared) {
    case VolumeTrashCase::Shared::none:
        break;
    case VolumeTrashCase::Shared::sticky:
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(sharedName.constData(), 01777), 0);
        break;
    case VolumeTrashCase::Shared::notSticky:
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(sharedName.constData(), 0777), 0);
        break;
    case VolumeTrashCase::Shared::linkToSticky: {
        const QString elsewhere = path(QStringLiteral("elsewhere"));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 01777), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), sharedName.constData()), 0);
        break;
    }
    }
    const QString item = volume + QStringLiteral("/photos/beach.jpg");
    writeText(item, "beach");
    FreedesktopTrash recycler = trash();

    const RecycleOutcome outcome = recycler.recycle({item});

    ASSERT_EQ(outcome.trashed.size(), 1) << test.what << (outcome.error ? outcome.error->toStdString() : std::string());
    const QString trashFolder = volume + QLatin1Char('/') + QString::fromUtf8(test.expectedTrash).arg(::getuid());
    EXPECT_EQ(outcome.trashed[0].second, trashFolder + QStringLiteral("/files/beach.jpg")) << test.what;
    const auto info = FreedesktopTrashInfo::parse(readText(trashFolder + QStringLiteral("/info/beach.jpg.trashinfo")));
    ASSERT_TRUE(info.has_value()) << test.what;
    EXPECT_EQ(info->path, QStringLiteral("photos/beach.jpg")) << "relative to the top folder";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.local/share/Trash/files/beach.jpg"))));
    EXPECT_TRUE(FreedesktopTrash::volumeTrashes(volume, ::getuid()).contains(trashFolder)) << "the Trash drawer reads this folder";
    if (test.shared == VolumeTrashCase::Shared::linkToSticky) {
        EXPECT_TRUE(QDir(path(QStringLiteral("elsewhere"))).isEmpty()) << "nothing goes through the link";
    }

    const PutBackOutcome back = recycler.putBack(outcome.trashed[0].second);

    EXPECT_EQ(back.error, 0) << test.what;
    EXPECT_EQ(back.restoredPath, item);
    EXPECT_EQ(readText(item), "beach");
    EXPECT_FALSE(QFileInfo::exists(trashFolder + QStringLiteral("/info/beach.jpg.trashinfo")));
}

INSTANTIATE_TEST_SUITE_P(
    SharedTrash, TrashPutBackVolume,
    ::testing::Values(VolumeTrashCase{"no shared Trash", VolumeTrashCase::Shared::none, ".Trash-%1"},
                      VolumeTrashCase{"sticky shared Trash", VolumeTrashCase::Shared::sticky, ".Trash/%1"},
                      VolumeTrashCase{"shared Trash without the sticky bit", VolumeTrashCase::Shared::notSticky, ".Trash-%1"},
                      VolumeTrashCase{"shared Trash that is a link", VolumeTrashCase::Shared::linkToSticky, ".Trash-%1"}));

TEST_F(TrashPutBack, ATakenNameIsLeftAloneAndNothingIsLost)
{
    const QString item = path(QStringLiteral("volume/notes.txt"));
    writeText(item, "old notes");
    FreedesktopTrash recycler = trash();
    const RecycleOutcome outcome = recycler.recycle({item});
    ASSERT_EQ(outcome.trashed.size(), 1);
    const QString inTrash = outcome.trashed[0].second;
    writeText(item, "new notes");

    const PutBackOutcome back = recycler.putBack(inTrash);

    EXPECT_EQ(back.error, EEXIST);
    EXPECT_TRUE(back.restoredPath.isEmpty());
    EXPECT_EQ(readText(item), "new notes") << "the new file is not replaced";
    EXPECT_EQ(readText(inTrash), "old notes") << "the trashed file stays in the Trash";
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(QFileInfo(inTrash).path()).path() + QStringLiteral("/info/notes.txt.trashinfo")));
}

TEST_F(TrashPutBack, AnItemWithoutItsInformationStaysInTheTrash)
{
    const QString inTrash = path(QStringLiteral("home/.local/share/Trash/files/stray"));
    writeText(inTrash, "stray");
    EXPECT_EQ(trash().putBack(inTrash).error, ENOENT);
    EXPECT_EQ(trash().putBack(path(QStringLiteral("home/notInATrash"))).error, EINVAL);
    EXPECT_EQ(readText(inTrash), "stray");
}

// The home Trash under the temporary folder; the original folder on another file system.
class TrashPutBackAcross : public TrashPutBack {
protected:
    void SetUp() override
    {
        TrashPutBack::SetUp();
        struct stat here {};
        struct stat there {};
        ASSERT_TRUE(other.isValid()) << "no writable /dev/shm for a second file system";
        ASSERT_EQ(::stat(QFile::encodeName(root.path()).constData(), &here), 0);
        ASSERT_EQ(::stat(QFile::encodeName(other.path()).constData(), &there), 0);
        ASSERT_NE(here.st_dev, there.st_dev) << "the temporary folder and /dev/shm share a file system";
    }
    // An item of the home Trash whose information records `original`.
    QString trashed(const QString& name, const QString& original)
    {
        const QString trashFolder = path(QStringLiteral("home/.local/share/Trash"));
        QDir().mkpath(trashFolder + QStringLiteral("/files"));
        writeText(trashFolder + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
                  "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original, "/") + "\nDeletionDate=2026-12-19T21:05:00\n");
        return trashFolder + QStringLiteral("/files/") + name;
    }
    QString info(const QString& name) const { return path(QStringLiteral("home/.local/share/Trash/info/") + name + QStringLiteral(".trashinfo")); }
    // The names in a folder, hidden ones included, comma-separated.
    static std::string entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name).join(u',').toStdString();
    }
    QTemporaryDir other{QStringLiteral("/dev/shm/quaymark-putback-XXXXXX")};
};

TEST_F(TrashPutBackAcross, AnItemComesBackCopiedWithItsModeTimesAndLinksThenLeavesTheTrash)
{
    const QString target = other.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(target));
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const QString& at)> make;
        std::function<void(const QString& at)> check;
    };
    const Case cases[] = {
        {"a file", "plan.txt",
         [](const QString& at) {
             writeText(at, "plan");
             ASSERT_EQ(::chmod(QFile::encodeName(at).constData(), 0640), 0);
             const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at).constData(), times, 0), 0);
         },
         [](const QString& at) {
             EXPECT_EQ(readText(at), "plan");
             struct stat info {};
             ASSERT_EQ(::stat(QFile::encodeName(at).constData(), &info), 0);
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             EXPECT_EQ(info.st_mtim.tv_sec, 1700000000);
         }},
        {"a folder with a file, a subfolder and a link that points nowhere", "project",
         [](const QString& at) {
             writeText(at + QStringLiteral("/src/main.cpp"), "int main() {}");
             writeText(at + QStringLiteral("/README"), "read me");
             ASSERT_EQ(::symlink("../elsewhere/missing", QFile::encodeName(at + QStringLiteral("/link")).constData()), 0);
         },
         [](const QString& at) {
             EXPECT_EQ(readText(at + QStringLiteral("/src/main.cpp")), "int main() {}");
             EXPECT_EQ(readText(at + QStringLiteral("/README")), "read me");
             EXPECT_EQ(QFileInfo(at + QStringLiteral("/link")).symLinkTarget().isEmpty(), false);
             char target[64] = {};
             ASSERT_EQ(::readlink(QFile::encodeName(at + QStringLiteral("/link")).constData(), target, sizeof target - 1), 20);
             EXPECT_STREQ(target, "../elsewhere/missing") << "the link stays a link, its target as it was";
         }},
        {"a link", "shortcut",
         [](const QString& at) { ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(at).constData()), 0); },
         [](const QString& at) {
             struct stat info {};
             ASSERT_EQ(::lstat(QFile::encodeName(at).constData(), &info), 0);
             EXPECT_TRUE(S_ISLNK(info.st_mode)) << "not a copy of what it points to";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromUtf8(c.name);
        const QString original = target + QLatin1Char('/') + name;
        const QString inTrash = trashed(name, original);
        ASSERT_NO_FATAL_FAILURE(c.make(inTrash));

        const PutBackOutcome back = trash().putBack(inTrash);

        EXPECT_EQ(back.error, 0) << std::strerror(back.error);
        EXPECT_EQ(back.failure, PutBackFailure::none);
        EXPECT_EQ(back.restoredPath, original);
        ASSERT_NO_FATAL_FAILURE(c.check(original));
        struct stat gone {};
        EXPECT_NE(::lstat(QFile::encodeName(inTrash).constData(), &gone), 0) << "the item left the Trash";
        EXPECT_FALSE(QFileInfo::exists(info(name))) << "and its information with it";
    }
    EXPECT_EQ(entries(target), "plan.txt,project,shortcut") << "no copy under another name is left beside them";
}

TEST_F(TrashPutBackAcross, AFailureLeavesTheItemInTheTrashAndNothingInTheFolder)
{
    const QString target = other.filePath(QStringLiteral("Music"));
    ASSERT_TRUE(QDir().mkpath(target));
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const QString& inTrash, const QString& original)> make;
        int error;
        const char* left; // what the folder holds afterwards
    };
    const Case cases[] = {
        {"the name is taken in the folder", "song.ogg",
         [](const QString& inTrash, const QString& original) {
             writeText(inTrash, "trashed song");
             writeText(original, "new song");
         },
         EEXIST, "song.ogg"},
        {"a folder holding what cannot be copied (a pipe)", "album",
         [](const QString& inTrash, const QString&) {
             writeText(inTrash + QStringLiteral("/01.ogg"), "first");
             ASSERT_EQ(::mkfifo(QFile::encodeName(inTrash + QStringLiteral("/zz-pipe")).constData(), 0600), 0);
         },
         ENOTSUP, "song.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromUtf8(c.name);
        const QString original = target + QLatin1Char('/') + name;
        const QString inTrash = trashed(name, original);
        ASSERT_NO_FATAL_FAILURE(c.make(inTrash, original));

        const PutBackOutcome back = trash().putBack(inTrash);

        EXPECT_EQ(back.error, c.error) << std::strerror(back.error);
        EXPECT_EQ(back.failure, PutBackFailure::move);
        EXPECT_TRUE(back.restoredPath.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(inTrash)) << "the item stays in the Trash";
        EXPECT_TRUE(QFileInfo::exists(info(name))) << "with its information";
        EXPECT_EQ(entries(target), c.left) << "no copy, whole or partial, is left in the folder";
    }
    EXPECT_EQ(readText(target + QStringLiteral("/song.ogg")), "new song") << "the file there is not replaced";
    EXPECT_EQ(readText(path(QStringLiteral("home/.local/share/Trash/files/album/01.ogg"))), "first");
}

TEST_F(TrashPutBackAcross, ALargeItemTellsItsProgressUpToItsSize)
{
    const QString original = other.filePath(QStringLiteral("video.bin"));
    const QString inTrash = trashed(QStringLiteral("video.bin"), original);
    const QByteArray bytes(3 * 1024 * 1024 + 17, 'v');
    writeText(inTrash, bytes);
    FreedesktopTrash recycler = trash();
    std::vector<std::pair<qint64, qint64>> told;
    recycler.copyProgress = [&](qint64 copied, qint64 total) { told.emplace_back(copied, total); };

    const PutBackOutcome back = recycler.putBack(inTrash);

    ASSERT_EQ(back.error, 0) << std::strerror(back.error);
    EXPECT_EQ(readText(original), bytes);
    ASSERT_GE(told.size(), 2u) << "more than one step of a file of several megabytes";
    for (size_t i = 1; i < told.size(); ++i)
        EXPECT_GT(told[i].first, told[i - 1].first) << "each step further";
    EXPECT_EQ(told.back(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
}

struct OriginalPathCase {
    const char* what;
    const char* trash;
    const char* recorded;
    std::optional<QString> expected;
};

void PrintTo(const OriginalPathCase& test, std::ostream* out) { *out << test.what; }

class TrashOriginalPath : public ::testing::TestWithParam<OriginalPathCase> {};

TEST_P(TrashOriginalPath, TheRecordedPathNeverLeavesItsVolume)
{
    const OriginalPathCase test = GetParam();
    EXPECT_EQ(FreedesktopTrash::originalPath(QString::fromUtf8(test.trash), QString::fromUtf8(test.recorded)), test.expected)
        << test.what;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TrashOriginalPath,
    ::testing::Values(
        OriginalPathCase{"absolute in the home Trash", "/h/.local/share/Trash", "/h/a b.txt", QStringLiteral("/h/a b.txt")},
        OriginalPathCase{"relative in the home Trash", "/h/.local/share/Trash", "a.txt", QStringLiteral("/h/.local/share/a.txt")},
        OriginalPathCase{"relative below the home Trash's data folder", "/h/data/Trash", "notes/a.txt", QStringLiteral("/h/data/notes/a.txt")},
        OriginalPathCase{"climbing out of the data folder", "/h/.local/share/Trash", "../../.ssh/id", std::nullopt},
        OriginalPathCase{"the data folder itself", "/h/.local/share/Trash", "notes/..", std::nullopt},
        OriginalPathCase{"relative in a volume Trash", "/media/u/disk/.Trash-1000", "docs/a.txt", QStringLiteral("/media/u/disk/docs/a.txt")},
        OriginalPathCase{"relative in a shared volume Trash", "/media/u/disk/.Trash/1000", "a.txt", QStringLiteral("/media/u/disk/a.txt")},
        OriginalPathCase{"climbing out of the volume", "/media/u/disk/.Trash-1000", "../../etc/passwd", std::nullopt},
        OriginalPathCase{"the volume itself", "/media/u/disk/.Trash-1000", ".", std::nullopt},
        OriginalPathCase{"the root", "/h/.local/share/Trash", "/", std::nullopt}));

} // namespace freedesktop_put_back_tests
} // namespace quaymark::platform
