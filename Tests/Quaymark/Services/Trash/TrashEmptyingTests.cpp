#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"
#include "Services/Trash/TrashService.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace quaymark;

namespace trash_emptying_test {


void write(const QString& path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

void writeInfo(const QString& trash, const QString& item)
{
    write(trash + "/info/" + item + ".trashinfo", 0);
    QFile file(trash + "/info/" + item + ".trashinfo");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Trash Info]\nPath=/somewhere/" + item.toUtf8() + "\nDeletionDate=2026-01-01T12:00:00\n");
}

// Every path below the folder, relative to it, sorted.
QStringList contents(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(folder).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

// A clock that moves a step each time it is read, as a slow disk would let time pass.
class SteppingClock final : public Clock {
public:
    explicit SteppingClock(Duration step = Duration(1)) : m_step(step) {}
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
    Duration monotonic() const override { return m_step * ++m_reads; }

private:
    Duration m_step;
    mutable qint64 m_reads = 0;
};

// A home folder with a Trash holding files, folders, a link to a file outside and a read-only
// folder, and files of the user's beside the Trash.
class TrashHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        trash = home.filePath(".local/share/Trash");
        files = trash + "/files";
        outside = home.filePath("Documents");
        write(outside + "/keep.txt", 42);
        write(outside + "/linked.txt", 7);
        write(home.filePath(".local/share/other-app/data.db"), 9);

        write(files + "/report.pdf", 1000);
        writeInfo(trash, "report.pdf");
        write(files + "/project/src/main.cpp", 300);
        write(files + "/project/src/deep/notes.txt", 200);
        writeInfo(trash, "project");
        ASSERT_TRUE(QFile::link(outside + "/linked.txt", files + "/link-to-outside"));
        writeInfo(trash, "link-to-outside");
        ASSERT_TRUE(QFile::link(outside, files + "/link-to-folder"));
        writeInfo(trash, "link-to-folder");
        write(files + "/locked/inner.txt", 5);
        ::chmod(QFile::encodeName(files + "/locked").constData(), 0555);
        writeInfo(trash, "locked");
        writeInfo(trash, "already-gone"); // an info entry whose item is missing
        write(trash + "/directorysizes", 3); // the Trash's own cache, not an item
    }
    void TearDown() override
    {
        ::chmod(QFile::encodeName(files + "/locked").constData(), 0755);
    }

    QTemporaryDir home;
    QString trash;
    QString files;
    QString outside;
};

TEST_F(TrashHome, TheSummaryCountsTheItemsAndTheirSizesWithoutFollowingLinks)
{
    const auto summary = TrashFileSystemSnapshotReader::info({files}, seconds(5), SystemClock::shared());
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->itemCount, 5);
    // The links count with their own size (the length of the path they hold).
    const qint64 links = (outside + "/linked.txt").toUtf8().size() + outside.toUtf8().size();
    EXPECT_EQ(summary->totalBytes, 1000 + 300 + 200 + 5 + links);
}

TEST_F(TrashHome, EmptyingDeletesTheItemsAndTheirInfoAndNothingElse)
{
    const QStringList outsideBefore = contents(outside);
    ASSERT_EQ(TrashService::empty({files}, seconds(5), SystemClock::shared()), TrashCommandResult::succeeded);

    EXPECT_TRUE(contents(files).isEmpty());
    EXPECT_TRUE(contents(trash + "/info").isEmpty()) << contents(trash + "/info").join(", ").toStdString();
    EXPECT_TRUE(QFileInfo(files).isDir()) << "the Trash folders themselves stay";
    EXPECT_TRUE(QFileInfo::exists(trash + "/directorysizes")) << "only files and info entries are deleted";
    EXPECT_EQ(contents(outside), outsideBefore) << "linked files and folders are never followed";
    QFile kept(outside + "/linked.txt");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().size(), 7);
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".local/share/other-app/data.db")));

    const auto after = TrashFileSystemSnapshotReader::info({files}, seconds(5), SystemClock::shared());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->itemCount, 0);
    EXPECT_EQ(after->totalBytes, 0);
}

TEST_F(TrashHome, AnItemThatCannotBeDeletedFailsAndKeepsItsInfo)
{
    // A folder below the item that may not even be opened: the walk cannot list it.
    write(files + "/sealed/inside/file.txt", 1);
    writeInfo(trash, "sealed");
    ::chmod(QFile::encodeName(files + "/sealed/inside").constData(), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser deletes regardless of rights";

    EXPECT_EQ(TrashService::empty({files}, seconds(5), SystemClock::shared()), TrashCommandResult::failed);
    ::chmod(QFile::encodeName(files + "/sealed/inside").constData(), 0755);
    EXPECT_TRUE(QFileInfo::exists(files + "/sealed/inside/file.txt"));
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/sealed.trashinfo")) << "its info stays with it";
    EXPECT_FALSE(QFileInfo::exists(files + "/report.pdf")) << "the others are deleted all the same";
    EXPECT_FALSE(QFileInfo::exists(trash + "/info/report.pdf.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
}

TEST_F(TrashHome, ARemovalThatStopsForItsTimeOutFailsAndStopsThere)
{
    // Every look at the clock finds more time gone than the time-out: nothing is removed in time.
    SteppingClock clock(Duration(10));
    EXPECT_EQ(TrashService::empty({files}, Duration(4), clock), TrashCommandResult::failed);
    EXPECT_FALSE(contents(files).isEmpty()) << "the deletion stopped at the deadline";
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
}

// A slow disk: 2,000 items, each taking a few of the clock's 20 ms steps, take far longer than the
// 1 s time-out in all; the emptying goes on while it removes and tells how far it got.
TEST(TrashEmptying, ALongEmptyingThatGoesOnIsNotCutShortAndCountsEachItem)
{
    QTemporaryDir root;
    const QString trash = root.filePath("home/.local/share/Trash");
    constexpr int count = 2'000;
    for (int i = 0; i < count; ++i) {
        write(trash + QStringLiteral("/files/item-%1.txt").arg(i), 1);
        writeInfo(trash, QStringLiteral("item-%1.txt").arg(i));
    }
    write(trash + "/files/folder/inner.txt", 1);
    writeInfo(trash, "folder");
    SteppingClock clock(Duration(20));
    QList<TrashEmptyProgress> heard;
    const TrashCommandResult result =
        TrashService::empty({trash + "/files"}, seconds(1), clock, [&](const TrashEmptyProgress& p) { heard.append(p); });
    EXPECT_EQ(result, TrashCommandResult::succeeded);
    EXPECT_GT(clock.monotonic(), seconds(30)) << "the whole emptying took longer than any time-out";
    EXPECT_TRUE(contents(trash + "/files").isEmpty());
    EXPECT_TRUE(contents(trash + "/info").isEmpty());
    ASSERT_EQ(heard.size(), count + 2) << "the count found, then each item";
    EXPECT_EQ(heard.first(), (TrashEmptyProgress{0, count + 1}));
    EXPECT_EQ(heard.last(), (TrashEmptyProgress{count + 1, count + 1}));
    for (qsizetype i = 1; i < heard.size(); ++i)
        ASSERT_EQ(heard[i].removed, heard[i - 1].removed + 1) << i;
}

TEST(TrashEmptying, MissingTrashFoldersAreAnEmptyTrashAndAZeroTimeOutFails)
{
    QTemporaryDir root;
    const QString missing = root.filePath("no/Trash/files");
    EXPECT_EQ(TrashService::empty({missing}, seconds(1), SystemClock::shared()), TrashCommandResult::succeeded);
    EXPECT_EQ(TrashService::empty({}, seconds(1), SystemClock::shared()), TrashCommandResult::succeeded);
    EXPECT_EQ(TrashService::empty({missing}, Duration(0), SystemClock::shared()), TrashCommandResult::failed);
}

TEST(TrashEmptying, EveryGivenTrashIsEmptied)
{
    QTemporaryDir root;
    const QString user = root.filePath("home/.local/share/Trash/files");
    const QString volume = root.filePath("volume/.Trash-1000/files");
    write(user + "/a.txt", 1);
    write(volume + "/b.txt", 2);
    write(root.filePath("volume/data.bin"), 3);
    ASSERT_EQ(TrashService::empty({user, volume}, seconds(5), SystemClock::shared()), TrashCommandResult::succeeded);
    EXPECT_TRUE(contents(user).isEmpty());
    EXPECT_TRUE(contents(volume).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(root.filePath("volume/data.bin")));
}

} // namespace trash_emptying_test
