#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

void write(const QString& path, qsizetype bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// A clock that moves a millisecond each time it is read, as a long walk would see time pass.
class SteppingClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
    Duration monotonic() const override { return Duration(++m_reads); }

private:
    mutable qint64 m_reads = 0;
};

class TrashSummary : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString folder(const QString& name)
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    std::optional<TrashInfo> read(const QStringList& folders, Duration timeout = seconds(1.5))
    {
        return TrashFileSystemSnapshotReader::info(folders, timeout, SystemClock::shared());
    }

    QTemporaryDir root;
};

TEST_F(TrashSummary, CountsTopLevelItemsAndSumsEverythingBelowThem)
{
    const QString home = folder("home/files");
    const QString volume = folder("volume/files");
    write(home + "/report.pdf", 1000);
    write(home + "/project/src/main.cpp", 300);
    write(home + "/project/src/deep/notes.txt", 200);
    QDir().mkpath(home + "/project/empty");
    write(volume + "/movie.mp4", 5000);
    write(home + "/.DS_Store", 77);
    write(home + "/.localized", 11);

    const auto summary = read({home, volume});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->itemCount, 3);
    EXPECT_EQ(summary->totalBytes, 6500) << "folders add nothing themselves";
}

TEST_F(TrashSummary, ALinkCountsWithItsOwnSizeAndIsNotFollowed)
{
    const QString big = folder("big");
    write(big + "/huge.bin", 100000);
    const QString trash = folder("trash");
    const QString target = big;
    ASSERT_TRUE(QFile::link(target, trash + "/shortcut")); // a trashed link to a large folder
    const auto summary = read({trash});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->itemCount, 1);
    // A link's own size is the length of the path it holds.
    EXPECT_EQ(summary->totalBytes, target.toUtf8().size());

    // Inside a trashed folder too: the walk counts the link, never the file it names.
    const QString project = folder("trash2") + "/project";
    write(project + "/notes.txt", 300);
    const QString file = big + "/huge.bin";
    ASSERT_TRUE(QFile::link(file, project + "/linked-huge.bin"));
    const auto nested = read({folder("trash2")});
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->itemCount, 1);
    EXPECT_EQ(nested->totalBytes, 300 + file.toUtf8().size());
}

TEST_F(TrashSummary, OnlyIgnoredNamesMeanAnEmptyTrash)
{
    const QString trash = folder("trash");
    write(trash + "/.DS_Store", 10);
    const auto summary = read({trash});
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->itemCount, 0);
    EXPECT_EQ(summary->totalBytes, 0);
}

TEST_F(TrashSummary, NothingWhenAFolderCannotBeListedOrTimeIsUp)
{
    const QString trash = folder("trash");
    write(trash + "/a", 10);
    write(root.filePath("plain-file"), 10);
    struct Case {
        const char* name;
        QStringList folders;
        Duration timeout;
    };
    const Case cases[] = {
        {"no folders", {}, seconds(1.5)},
        {"no time", {trash}, Duration(0)},
        {"a missing folder", {trash, root.filePath("missing")}, seconds(1.5)},
        {"a file for a folder", {trash, root.filePath("plain-file")}, seconds(1.5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.folders, c.timeout).has_value(), false) << c.name;
    EXPECT_TRUE(read({trash}).has_value());
}

TEST_F(TrashSummary, ADeadlinePassingDuringTheWalkKeepsTheCountAndMarksTheSizePartial)
{
    const QString trash = folder("trash");
    for (int i = 0; i < 50; ++i)
        write(QStringLiteral("%1/folder/file-%2").arg(trash).arg(i), 1);
    write(trash + "/later.txt", 7);
    const SteppingClock clock;
    // Every item and every entry below it reads the clock: 50 files do not fit in 20 ms.
    const auto cut = TrashFileSystemSnapshotReader::info({trash}, Duration(20), clock);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->itemCount, 2) << "items past the deadline are still counted";
    EXPECT_TRUE(cut->isSizePartial);
    const SteppingClock generous;
    const auto summary = TrashFileSystemSnapshotReader::info({trash}, Duration(1000), generous);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->itemCount, 2);
    EXPECT_EQ(summary->totalBytes, 57);
    EXPECT_FALSE(summary->isSizePartial);
}

TEST_F(TrashSummary, AnUnreadableItemLeavesTheRestOfTheSummary)
{
    const QString trash = folder("trash");
    // A tree deeper than the walk goes cannot be summed, whoever reads it.
    QString deep = trash + "/nested";
    for (int level = 0; level <= TrashFileSystemSnapshotReader::maximumWalkDepth; ++level)
        deep += "/d";
    write(deep + "/secret.bin", 500);
    write(trash + "/report.pdf", 40);
    const auto summary = read({trash});
    ASSERT_TRUE(summary) << "one unreadable item must not lose the whole summary";
    EXPECT_EQ(summary->itemCount, 2);
    EXPECT_EQ(summary->totalBytes, 40);
    EXPECT_TRUE(summary->isSizePartial);
}

} // namespace
