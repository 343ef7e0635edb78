#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"
#include "Services/Finder/Operations/FinderDrawerUndoHistory.hpp"

#include "Files/NoReplaceFiles.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Platform/System/FileRecycler.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Support/TestFileContents.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace quaymark {
namespace file_operator_tests {

using test_files::contentsOf;
using test_files::writeFile;

using Kind = FinderDrawerFileChange::Kind;
using Direction = FinderDrawerUndoDirection;
namespace Operator = FinderDrawerFileOperator;

QStringList names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QUrl url(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

class FinderDrawerFileOperatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        trash = root + "/Trash";
        recycler = std::make_unique<platform::FreedesktopTrash>(platform::FreedesktopTrash::Locations{trash, ::getuid()});
        QDir().mkpath(root + "/a");
        QDir().mkpath(root + "/b");
    }
    QString path(const QString& relative) const { return root + "/" + relative; }

    QTemporaryDir dir;
    QString root;
    QString trash;
    std::unique_ptr<platform::FreedesktopTrash> recycler;
};

// ---- Replay: every kind, both directions, the destination there or not -------------------------

struct ReplayCase {
    const char* name;
    Kind kind;
    Direction direction;
    bool sourceExists;
    bool destinationExists;
    bool done;
    // What is left: the source's and the destination's contents ("<missing>" for nothing).
    const char* sourceAfter;
    const char* destinationAfter;
    bool trashedCopy = false;
};

class FinderDrawerReplayTable : public FinderDrawerFileOperatorTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(FinderDrawerReplayTable, ActsOnlyWhereItsTestsAllow)
{
    const ReplayCase& row = GetParam();
    const bool folder = row.kind == Kind::createDirectory;
    const QString source = folder ? path("b/made") : path("a/item.txt");
    const QString destination = folder ? path("b/made") : path("b/item.txt");
    if (folder) {
        if (row.destinationExists)
            QDir().mkpath(destination);
    } else {
        if (row.sourceExists)
            writeFile(source, "source");
        if (row.destinationExists)
            writeFile(destination, row.kind == Kind::copy && row.direction == Direction::undo ? "source" : "other");
    }
    FinderDrawerFileChange change{row.kind, url(source), url(destination), std::nullopt};
    if (row.kind == Kind::copy)
        change.copyIdentity = platform::NoReplaceFiles::identity(destination);

    const Operator::Result result = Operator::apply({change}, row.direction, recycler.get());

    EXPECT_EQ(result.didFail, !row.done);
    EXPECT_EQ(result.changes.size(), row.done ? 1 : 0);
    EXPECT_EQ(result.failedChanges.size(), row.done ? 0 : 1);
    EXPECT_FALSE(result.encounteredPOSIXPermissionError);
    QStringList folders;
    for (const QUrl& changed : result.changedFolders)
        folders << changed.toLocalFile();
    folders.sort();
    EXPECT_EQ(folders, folder ? QStringList{path("b")} : (QStringList{path("a"), path("b")}));
    if (folder) {
        EXPECT_EQ(QFileInfo(destination).isDir(), QString::fromLatin1(row.destinationAfter) == "dir");
    } else {
        EXPECT_EQ(contentsOf(source), QByteArray(row.sourceAfter));
        EXPECT_EQ(contentsOf(destination), QByteArray(row.destinationAfter));
    }
    EXPECT_EQ(QFileInfo::exists(trash + "/files/item.txt"), row.trashedCopy);
    EXPECT_EQ(QFileInfo::exists(trash + "/info/item.txt.trashinfo"), row.trashedCopy);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FinderDrawerReplayTable,
    ::testing::Values(
        ReplayCase{"copyRedoFree", Kind::copy, Direction::redo, true, false, true, "source", "source"},
        ReplayCase{"copyRedoTaken", Kind::copy, Direction::redo, true, true, false, "source", "other"},
        ReplayCase{"copyRedoNoSource", Kind::copy, Direction::redo, false, false, false, "<missing>", "<missing>"},
        ReplayCase{"copyUndoPresent", Kind::copy, Direction::undo, true, true, true, "source", "<missing>", true},
        ReplayCase{"copyUndoGone", Kind::copy, Direction::undo, true, false, true, "source", "<missing>"},
        ReplayCase{"moveRedoFree", Kind::move, Direction::redo, true, false, true, "<missing>", "source"},
        ReplayCase{"moveRedoTaken", Kind::move, Direction::redo, true, true, false, "source", "other"},
        ReplayCase{"moveRedoNoSource", Kind::move, Direction::redo, false, false, false, "<missing>", "<missing>"},
        ReplayCase{"moveUndoBack", Kind::move, Direction::undo, false, true, true, "other", "<missing>"},
        ReplayCase{"moveUndoPlaceTaken", Kind::move, Direction::undo, true, true, false, "source", "other"},
        ReplayCase{"moveUndoGone", Kind::move, Direction::undo, false, false, false, "<missing>", "<missing>"},
        ReplayCase{"folderRedoMissing", Kind::createDirectory, Direction::redo, false, false, true, "", "dir"},
        ReplayCase{"folderRedoThere", Kind::createDirectory, Direction::redo, false, true, true, "", "dir"},
        ReplayCase{"folderUndoEmpty", Kind::createDirectory, Direction::undo, false, true, true, "", "none"},
        ReplayCase{"folderUndoMissing", Kind::createDirectory, Direction::undo, false, false, true, "", "none"}),
    [](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

TEST_F(FinderDrawerFileOperatorTest, AFolderThatGainedAFileIsKeptOnUndo)
{
    QDir().mkpath(path("b/made"));
    writeFile(path("b/made/new.txt"), "new");
    const FinderDrawerFileChange change{Kind::createDirectory, url(path("b/made")), url(path("b/made")), std::nullopt};
    const auto result = Operator::apply({change}, Direction::undo, recycler.get());
    EXPECT_TRUE(result.didFail);
    EXPECT_EQ(result.failedChanges, QList<FinderDrawerFileChange>{change});
    EXPECT_EQ(contentsOf(path("b/made/new.txt")), "new");
}

TEST_F(FinderDrawerFileOperatorTest, AnEmptyReplayIsAnEmptyResult)
{
    const auto result = Operator::apply({}, Direction::undo, recycler.get());
    EXPECT_FALSE(result.didFail);
    EXPECT_TRUE(result.changes.isEmpty());
    EXPECT_TRUE(result.failedChanges.isEmpty());
    EXPECT_TRUE(result.changedFolders.isEmpty());
}

// ---- Undoing a copy: only the copy as it was made goes, and to the Trash ----------------------

struct AlteredCopyCase {
    const char* name;
    std::function<void(const QString& copy)> alter;
};

class FinderDrawerAlteredCopy : public FinderDrawerFileOperatorTest, public ::testing::WithParamInterface<AlteredCopyCase> {};

TEST_P(FinderDrawerAlteredCopy, IsKeptAndTheUndoFails)
{
    writeFile(path("a/report.txt"), "report");
    const auto made = Operator::perform({url(path("a/report.txt"))}, url(path("b")), 1);
    ASSERT_EQ(made.changes.size(), 1);
    ASSERT_TRUE(made.changes[0].copyIdentity);
    const QString copy = path("b/report.txt");
    GetParam().alter(copy);
    const QByteArray before = contentsOf(copy);

    const auto result = Operator::apply(made.changes, Direction::undo, recycler.get());

    EXPECT_TRUE(result.didFail);
    EXPECT_FALSE(result.encounteredPOSIXPermissionError);
    EXPECT_EQ(result.failedChanges.size(), 1);
    EXPECT_EQ(contentsOf(copy), before);
    EXPECT_TRUE(names(trash + "/files").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Alterations, FinderDrawerAlteredCopy,
    ::testing::Values(
        AlteredCopyCase{"edited", [](const QString& copy) {
                            QFile file(copy);
                            ASSERT_TRUE(file.open(QIODevice::Append));
                            file.write(" and more");
                        }},
        AlteredCopyCase{"replacedBySameBytes", [](const QString& copy) {
                            struct stat old {};
                            ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &old), 0);
                            // A different file of the same size and time under the name: only its inode differs.
                            const QString other = copy + ".new";
                            writeFile(other, contentsOf(copy));
                            const struct timespec times[2] = {old.st_atim, old.st_mtim};
                            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
                            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(copy).constData()), 0);
                        }},
        AlteredCopyCase{"touched", [](const QString& copy) {
                            struct utimbuf later{1'000'000'000, 1'000'000'000};
                            ASSERT_EQ(::utime(QFile::encodeName(copy).constData(), &later), 0);
                        }}),
    [](const ::testing::TestParamInfo<AlteredCopyCase>& info) { return std::string(info.param.name); });

TEST_F(FinderDrawerFileOperatorTest, UndoingACopyMovesItToTheTrashWithItsInfo)
{
    writeFile(path("a/report.txt"), "report");
    const auto made = Operator::perform({url(path("a/report.txt"))}, url(path("b")), 1);
    const auto undone = Operator::apply(made.changes, Direction::undo, recycler.get());
    EXPECT_FALSE(undone.didFail);
    EXPECT_FALSE(QFileInfo::exists(path("b/report.txt")));
    EXPECT_EQ(contentsOf(trash + "/files/report.txt"), "report");
    EXPECT_TRUE(contentsOf(trash + "/info/report.txt.trashinfo").contains("Path=" + QFile::encodeName(path("b/report.txt"))));
    EXPECT_EQ(contentsOf(path("a/report.txt")), "report");

    // Redo makes the copy anew and records the new copy, which a second undo removes again.
    const auto redone = Operator::apply(undone.changes, Direction::redo, recycler.get());
    ASSERT_EQ(redone.changes.size(), 1);
    EXPECT_EQ(contentsOf(path("b/report.txt")), "report");
    EXPECT_EQ(redone.changes[0].copyIdentity, platform::NoReplaceFiles::identity(path("b/report.txt")));
    EXPECT_FALSE(Operator::apply(redone.changes, Direction::undo, recycler.get()).didFail);
    EXPECT_FALSE(QFileInfo::exists(path("b/report.txt")));
}

TEST_F(FinderDrawerFileOperatorTest, UndoingAMoveOutOfTheTrashRemovesItsInfo)
{
    writeFile(trash + "/files/old.txt", "old");
    writeFile(trash + "/info/old.txt.trashinfo", "[Trash Info]\nPath=x\n");
    const FinderDrawerFileChange toTrash{Kind::move, url(path("a/old.txt")), url(trash + "/files/old.txt"), std::nullopt};
    EXPECT_FALSE(Operator::apply({toTrash}, Direction::undo, recycler.get()).didFail);
    EXPECT_EQ(contentsOf(path("a/old.txt")), "old");
    EXPECT_FALSE(QFileInfo::exists(trash + "/info/old.txt.trashinfo"));
}

// ---- A folder never goes into itself --------------------------------------------------------------

struct ContainmentCase {
    const char* name;
    int operation;
    const char* target; // relative to the root; the item is "a/sub"
    bool refused;
};

class FinderDrawerSelfContainment : public FinderDrawerFileOperatorTest, public ::testing::WithParamInterface<ContainmentCase> {};

TEST_P(FinderDrawerSelfContainment, RefusesOnlyTheFolderItselfAndItsSubfolders)
{
    const ContainmentCase& row = GetParam();
    QDir().mkpath(path("a/sub/inner"));
    QDir().mkpath(path("a/subway"));
    writeFile(path("a/sub/file.txt"), "f");
    writeFile(path("b/other.txt"), "o");

    const auto result = Operator::perform({url(path("a/sub")), url(path("b/other.txt"))}, url(path(row.target)), row.operation);

    EXPECT_EQ(result.didFail, row.refused);
    EXPECT_FALSE(result.encounteredPOSIXPermissionError);
    EXPECT_EQ(result.changes.size(), row.refused ? 1 : 2) << "the other item goes through either way";
    EXPECT_EQ(contentsOf(path("a/sub/file.txt")), row.refused || row.operation != Operator::kMoveOperation ? "f" : "<missing>");
    EXPECT_EQ(QFileInfo::exists(path(row.target) + "/other.txt"), true);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FinderDrawerSelfContainment,
    ::testing::Values(ContainmentCase{"copyOntoItself", Operator::kCopyOperation, "a/sub", true},
                      ContainmentCase{"copyIntoItsSubfolder", Operator::kCopyOperation, "a/sub/inner", true},
                      ContainmentCase{"moveOntoItself", Operator::kMoveOperation, "a/sub", true},
                      ContainmentCase{"moveIntoItsSubfolder", Operator::kMoveOperation, "a/sub/inner", true},
                      ContainmentCase{"copyIntoAFolderOfTheSamePrefix", Operator::kCopyOperation, "a/subway", false},
                      ContainmentCase{"moveIntoAFolderOfTheSamePrefix", Operator::kMoveOperation, "a/subway", false}),
    [](const ::testing::TestParamInfo<ContainmentCase>& info) { return std::string(info.param.name); });

TEST_F(FinderDrawerFileOperatorTest, ANewFolderCannotTakeInTheFolderItIsMadeIn)
{
    writeFile(path("a/x.txt"), "x");
    writeFile(path("a/y.txt"), "y");
    const auto first = Operator::createFolderWithSelectedItems({url(path("a/x.txt"))}, url(path("a")));
    ASSERT_FALSE(first.didFail);
    const QString created = first.changes.first().destination.toLocalFile();

    // Made inside `created`, the new folder would hold its own parent.
    const auto again = Operator::createFolderWithSelectedItems({url(created), url(path("a/y.txt"))}, url(created));

    EXPECT_TRUE(again.didFail);
    EXPECT_FALSE(again.encounteredPOSIXPermissionError);
    ASSERT_EQ(again.changes.size(), 2);
    EXPECT_EQ(again.changes[0].kind, Kind::createDirectory);
    EXPECT_EQ(again.changes[1].source, url(path("a/y.txt")));
    EXPECT_EQ(contentsOf(created + "/x.txt"), "x");
}

TEST_F(FinderDrawerFileOperatorTest, UndoingATrashOfAFolderAndItsNeighboursPutsEachBackInOneReplay)
{
    writeFile(path("a/dir/inner.txt"), "inner");
    writeFile(path("a/one.txt"), "one");
    writeFile(path("b/two.txt"), "two");
    const QList<QUrl> items{url(path("a/dir")), url(path("a/one.txt")), url(path("b/two.txt"))};
    QStringList paths;
    for (const QUrl& item : items)
        paths.append(item.toLocalFile());
    const platform::RecycleOutcome outcome = recycler->recycle(paths);
    ASSERT_EQ(outcome.trashed.size(), 3);
    QHash<QString, QUrl> answer;
    for (const auto& [original, inTrash] : outcome.trashed)
        answer.insert(original, url(inTrash));
    // An item of the same name came meanwhile: its put back is skipped, the others go on.
    writeFile(path("a/one.txt"), "newer");

    const auto undone = Operator::apply(Operator::recycleChanges(items, answer), Direction::undo, recycler.get());

    EXPECT_EQ(undone.changes.size(), 2);
    EXPECT_EQ(undone.failedChanges.size(), 1);
    EXPECT_EQ(contentsOf(path("a/dir/inner.txt")), "inner");
    EXPECT_EQ(contentsOf(path("a/one.txt")), "newer");
    EXPECT_EQ(contentsOf(path("b/two.txt")), "two");
    EXPECT_EQ(names(trash + "/files"), QStringList{"one.txt"});
    EXPECT_EQ(names(trash + "/info"), QStringList{"one.txt.trashinfo"});
}

// A run large enough for the Trash to put its items back side by side keeps each item's own rules.
TEST_F(FinderDrawerFileOperatorTest, AnUndoneTrashOfManyItemsChecksEachItem)
{
    QList<QUrl> items;
    QStringList paths;
    for (int i = 0; i < platform::FreedesktopTrash::concurrentBatch + 4; ++i) {
        const QString item = path(QStringLiteral("%1/file-%2.txt").arg(QLatin1String(i % 2 ? "a" : "b")).arg(i));
        writeFile(item, QByteArray::number(i));
        items.append(url(item));
        paths.append(item);
    }
    const platform::RecycleOutcome outcome = recycler->recycle(paths);
    ASSERT_EQ(outcome.trashed.size(), paths.size());
    QHash<QString, QUrl> answer;
    for (const auto& [original, inTrash] : outcome.trashed)
        answer.insert(original, url(inTrash));
    writeFile(path("b/file-2.txt"), "newer");                      // its name is taken: skipped
    QFile::remove(trash + "/info/file-3.txt.trashinfo");          // no information: moved by hand
    QFile::remove(trash + "/files/file-4.txt");                   // gone from the Trash: skipped

    const auto undone = Operator::apply(Operator::recycleChanges(items, answer), Direction::undo, recycler.get());

    EXPECT_EQ(undone.changes.size(), paths.size() - 2);
    EXPECT_EQ(undone.failedChanges.size(), 2);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i != 2 && i != 4) {
            EXPECT_EQ(contentsOf(paths[i]), QByteArray::number(i)) << i;
        }
    }
    EXPECT_EQ(contentsOf(path("b/file-2.txt")), "newer");
    EXPECT_EQ(names(trash + "/files"), QStringList{"file-2.txt"});
    EXPECT_EQ(names(trash + "/info"), (QStringList{"file-2.txt.trashinfo", "file-4.txt.trashinfo"}));
}

TEST_F(FinderDrawerFileOperatorTest, AnUndoneRunWhoseItemsLieInsideEachOtherGoesInItsOrder)
{
    writeFile(path("a/dir/inner.txt"), "inner");
    const platform::RecycleOutcome first = recycler->recycle({path("a/dir/inner.txt")});
    const platform::RecycleOutcome second = recycler->recycle({path("a/dir")});
    ASSERT_EQ(first.trashed.size(), 1);
    ASSERT_EQ(second.trashed.size(), 1);
    const QList<FinderDrawerFileChange> changes{
        {Kind::move, url(path("a/dir/inner.txt")), url(first.trashed[0].second), std::nullopt, true},
        {Kind::move, url(path("a/dir")), url(second.trashed[0].second), std::nullopt, true}};

    const auto undone = Operator::apply(changes, Direction::undo, recycler.get());

    // The file's folder is still in the Trash when its turn comes.
    ASSERT_EQ(undone.changes.size(), 1);
    EXPECT_EQ(undone.changes[0].source, url(path("a/dir")));
    EXPECT_EQ(undone.failedChanges.size(), 1);
    EXPECT_TRUE(QFileInfo(path("a/dir")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("a/dir/inner.txt")));
    EXPECT_EQ(contentsOf(first.trashed[0].second), "inner");
}

// A Trash that refuses every item as the system would refuse a write.
class RefusingTrash final : public platform::FileRecycler {
public:
    platform::RecycleOutcome recycle(const QStringList& paths) override
    {
        calls += paths.size();
        return {{}, QStringLiteral("Permission denied"), true};
    }
    platform::PutBackOutcome putBack(const QString&) override { return {{}, EACCES}; }
    int calls = 0;
};

TEST_F(FinderDrawerFileOperatorTest, ATrashThatRefusesTheUndoneCopyIsAPermissionDenial)
{
    writeFile(path("a/report.txt"), "report");
    const auto made = Operator::perform({url(path("a/report.txt"))}, url(path("b")), Operator::kCopyOperation);
    RefusingTrash refusing;
    const auto undone = Operator::apply(made.changes, Direction::undo, &refusing);
    EXPECT_EQ(refusing.calls, 1);
    EXPECT_TRUE(undone.didFail);
    EXPECT_TRUE(undone.encounteredPOSIXPermissionError) << "the Trash's denial lies beneath the failed step";
    EXPECT_EQ(contentsOf(path("b/report.txt")), "report") << "a copy the Trash did not take stays";
}

TEST_F(FinderDrawerFileOperatorTest, ARedoneTrashMoveGoesBackThroughTheTrashWithItsInformation)
{
    writeFile(path("a/old.txt"), "old");
    const platform::RecycleOutcome outcome = recycler->recycle({path("a/old.txt")});
    ASSERT_EQ(outcome.trashed.size(), 1);
    QHash<QString, QUrl> answer;
    for (const auto& [original, inTrash] : outcome.trashed)
        answer.insert(original, url(inTrash));
    const auto changes = Operator::recycleChanges({url(path("a/old.txt"))}, answer);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_TRUE(changes[0].throughTrash);

    const auto undone = Operator::apply(changes, Direction::undo, recycler.get());
    ASSERT_FALSE(undone.didFail);
    EXPECT_EQ(contentsOf(path("a/old.txt")), "old");
    EXPECT_TRUE(names(trash + "/info").isEmpty()) << "put back removes the information file";

    // Meanwhile another item of the same name went to the Trash: redo takes a free name there.
    writeFile(path("b/old.txt"), "other");
    ASSERT_EQ(recycler->recycle({path("b/old.txt")}).trashed.size(), 1);
    const auto redone = Operator::apply(undone.changes, Direction::redo, recycler.get());
    ASSERT_FALSE(redone.didFail);
    ASSERT_EQ(redone.changes.size(), 1);
    const QString again = redone.changes[0].destination.toLocalFile();
    EXPECT_NE(again, trash + "/files/old.txt");
    EXPECT_EQ(contentsOf(again), "old");
    EXPECT_EQ(contentsOf(trash + "/files/old.txt"), "other") << "the other trashed item is left alone";
    const QString info = trash + "/info/" + QFileInfo(again).fileName() + ".trashinfo";
    EXPECT_TRUE(contentsOf(info).contains("Path=" + QFile::encodeName(path("a/old.txt"))));
    EXPECT_TRUE(redone.changedFolders.contains(url(trash + "/files")));

    // And undo of that redo brings it back again.
    EXPECT_FALSE(Operator::apply(redone.changes, Direction::undo, recycler.get()).didFail);
    EXPECT_EQ(contentsOf(path("a/old.txt")), "old");
    EXPECT_FALSE(QFileInfo::exists(info));
}

// ---- Copy and move -----------------------------------------------------------------------------

struct NumberedNameCase {
    const char* name;
    QStringList existing;
    QString expected;
};

class FinderDrawerNumberedNames : public FinderDrawerFileOperatorTest, public ::testing::WithParamInterface<NumberedNameCase> {};

TEST_P(FinderDrawerNumberedNames, DuplicatesBesideTheItem)
{
    const NumberedNameCase& row = GetParam();
    for (const QString& name : row.existing)
        writeFile(path("a/" + name), name.toUtf8());
    const QString item = path("a/" + row.existing.first());
    const auto result = Operator::perform({url(item)}, url(path("a")), 1);
    ASSERT_EQ(result.changes.size(), 1);
    EXPECT_FALSE(result.didFail);
    EXPECT_EQ(result.changes[0].destination.toLocalFile(), path("a/" + row.expected));
    EXPECT_EQ(contentsOf(path("a/" + row.expected)), row.existing.first().toUtf8());
    for (const QString& name : row.existing)
        EXPECT_EQ(contentsOf(path("a/" + name)), name.toUtf8()) << "never replaced";
}

INSTANTIATE_TEST_SUITE_P(
    Names, FinderDrawerNumberedNames,
    ::testing::Values(NumberedNameCase{"extension", {"Report.pdf"}, "Report 2.pdf"},
                      NumberedNameCase{"next", {"Report.pdf", "Report 2.pdf"}, "Report 3.pdf"},
                      NumberedNameCase{"noExtension", {"Notes"}, "Notes 2"},
                      NumberedNameCase{"lastExtension", {"archive.tar.gz"}, "archive.tar 2.gz"},
                      NumberedNameCase{"dotFile", {".profile"}, ".profile 2"}),
    [](const ::testing::TestParamInfo<NumberedNameCase>& info) { return std::string(info.param.name); });

TEST_F(FinderDrawerFileOperatorTest, AFullNumberedSequenceFallsBackToAUUIDName)
{
    writeFile(path("a/x.txt"), "x");
    for (int number = 2; number <= Operator::kMaximumNumberedName; ++number)
        writeFile(path(QStringLiteral("a/x %1.txt").arg(number)), "");
    const auto made = Operator::perform({url(path("a/x.txt"))}, url(path("a")), Operator::kCopyOperation);
    ASSERT_EQ(made.changes.size(), 1);
    const QString name = made.changes.first().destination.fileName();
    EXPECT_EQ(name.size(), 36 + 1 + 5);
    EXPECT_TRUE(name.endsWith("-x.txt"));
}

TEST_F(FinderDrawerFileOperatorTest, MovesSkipTheirOwnFolderAndRefuseTheirSubfolders)
{
    writeFile(path("a/one.txt"), "1");
    QDir().mkpath(path("a/sub/inner"));
    writeFile(path("b/two.txt"), "2");
    const auto same = Operator::perform({url(path("a/one.txt"))}, url(path("a")), Operator::kMoveOperation);
    EXPECT_FALSE(same.didFail);
    EXPECT_TRUE(same.changes.isEmpty());
    EXPECT_EQ(same.changedFolders, QList<QUrl>{url(path("a"))});

    const auto into = Operator::perform({url(path("a/sub")), url(path("b/two.txt"))}, url(path("a/sub/inner")),
                                        Operator::kMoveOperation);
    EXPECT_TRUE(into.didFail);
    EXPECT_FALSE(into.encounteredPOSIXPermissionError);
    ASSERT_EQ(into.changes.size(), 1);
    EXPECT_EQ(into.changes[0].destination, url(path("a/sub/inner/two.txt")));
    EXPECT_TRUE(QFileInfo(path("a/sub/inner")).isDir());
}

TEST_F(FinderDrawerFileOperatorTest, CopiesTreesWithLinksAsLinks)
{
    writeFile(path("a/tree/file.txt"), "file");
    ASSERT_TRUE(QFile::link("file.txt", path("a/tree/link")));
    const auto result = Operator::perform({url(path("a/tree"))}, url(path("b")), 1);
    ASSERT_FALSE(result.didFail);
    EXPECT_EQ(contentsOf(path("b/tree/file.txt")), "file");
    EXPECT_EQ(QFileInfo(path("b/tree/link")).symLinkTarget(), path("b/tree/file.txt"));
}

TEST_F(FinderDrawerFileOperatorTest, ANewFolderWithTheSelectionUndoesInReverse)
{
    writeFile(path("a/one.txt"), "1");
    writeFile(path("a/two.txt"), "2");
    const auto made = Operator::createFolderWithSelectedItems({url(path("a/one.txt")), url(path("a/two.txt"))}, url(path("a")));
    ASSERT_FALSE(made.didFail);
    ASSERT_EQ(made.changes.size(), 3);
    EXPECT_EQ(made.changes[0].kind, Kind::createDirectory);
    const QString folder = path("a/" + Operator::newFolderBaseName());
    EXPECT_EQ(names(folder), (QStringList{"one.txt", "two.txt"}));

    FinderDrawerUndoHistory history;
    history.push(made.changes, FinderDrawerUndoOperation::createFolderWithSelectedItems);
    const auto entry = history.take(Direction::undo);
    ASSERT_TRUE(entry);
    const auto undone = Operator::apply(FinderDrawerUndoHistory::replayOrder(*entry, Direction::undo), Direction::undo, recycler.get());
    EXPECT_FALSE(undone.didFail);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(names(path("a")), (QStringList{"one.txt", "two.txt"}));
    history.finish(*entry, Direction::undo, undone);
    ASSERT_EQ(history.redoStack().size(), 1);
    EXPECT_EQ(history.redoStack()[0].changes, made.changes) << "kept in the order they were made";
    EXPECT_TRUE(history.undoStack().isEmpty());
}

TEST_F(FinderDrawerFileOperatorTest, ANewFolderThatGainedAFileStaysOnUndo)
{
    writeFile(path("a/one.txt"), "1");
    const auto made = Operator::createFolderWithSelectedItems({url(path("a/one.txt"))}, url(path("a")));
    const QString folder = path("a/" + Operator::newFolderBaseName());
    writeFile(folder + "/mine.txt", "mine");
    QList<FinderDrawerFileChange> reversed(made.changes.crbegin(), made.changes.crend());
    const auto undone = Operator::apply(reversed, Direction::undo, recycler.get());
    EXPECT_TRUE(undone.didFail);
    EXPECT_EQ(undone.failedChanges.size(), 1);
    EXPECT_EQ(undone.failedChanges[0].kind, Kind::createDirectory);
    EXPECT_EQ(contentsOf(path("a/one.txt")), "1");
    EXPECT_EQ(names(folder), QStringList{"mine.txt"});
}

TEST_F(FinderDrawerFileOperatorTest, ANewFolderNeedsItems)
{
    const auto made = Operator::createFolderWithSelectedItems({}, url(path("a")));
    EXPECT_TRUE(made.didFail);
    EXPECT_TRUE(made.changes.isEmpty());
    EXPECT_TRUE(names(path("a")).isEmpty());
}

TEST_F(FinderDrawerFileOperatorTest, TrashRecordsFollowTheOriginalsAndSkipUnreported)
{
    const QHash<QString, QUrl> answer{{path("a/one"), url(trash + "/files/one")}, {path("a/three"), url(trash + "/files/three")}};
    const auto changes = Operator::recycleChanges({url(path("a/three")), url(path("a/two")), url(path("a/one"))}, answer);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0], (FinderDrawerFileChange{Kind::move, url(path("a/three")), url(trash + "/files/three"), std::nullopt}));
    EXPECT_EQ(changes[1], (FinderDrawerFileChange{Kind::move, url(path("a/one")), url(trash + "/files/one"), std::nullopt}));
    EXPECT_TRUE(Operator::recycleChanges({url(path("a/one"))}, std::nullopt).isEmpty());
}

// ---- Shared rules ------------------------------------------------------------------------------

TEST(FinderDrawerFileOperationRules, TheFullDiskAccessPreflightIsForApplicationsInApplications)
{
    struct Row {
        QStringList paths;
        bool required;
    };
    const Row rows[] = {{{"/Applications/Safari.app"}, true},
                        {{"/Applications/Utilities/Terminal.APP"}, true},
                        {{"/home/me/Downloads/a.pdf", "/Applications/Tool.app"}, true},
                        {{"/applications/Safari.app"}, false},
                        {{"/Applications/readme.txt"}, false},
                        {{"/home/me/Apps/Safari.app"}, false},
                        {{}, false}};
    for (const Row& row : rows) {
        QList<QUrl> urls;
        for (const QString& path : row.paths)
            urls << QUrl::fromLocalFile(path);
        EXPECT_EQ(FinderDrawerFileOperationRules::requiresFullDiskAccessPermission(urls), row.required) << row.paths.join(",").toStdString();
    }
}

TEST(FinderDrawerUndoHistory, APushEmptiesRedoAndTheStacksAreBounded)
{
    FinderDrawerUndoHistory history;
    const FinderDrawerFileChange change{Kind::copy, QUrl::fromLocalFile("/a/x"), QUrl::fromLocalFile("/b/x"), std::nullopt};
    history.push({change}, FinderDrawerUndoOperation::copy);
    const auto entry = history.take(Direction::undo);
    ASSERT_TRUE(entry);
    history.finish(*entry, Direction::undo, {{}, false, {change}, {}, false});
    ASSERT_EQ(history.redoStack().size(), 1);
    history.push({change}, FinderDrawerUndoOperation::duplicate);
    EXPECT_TRUE(history.redoStack().isEmpty());
    history.push({}, FinderDrawerUndoOperation::move);
    EXPECT_EQ(history.undoStack().size(), 1) << "nothing recorded for no changes";
    for (int index = 0; index < FinderDrawerUndoHistory::kMaximumEntries + 5; ++index)
        history.push({change}, FinderDrawerUndoOperation::copy);
    EXPECT_EQ(history.undoStack().size(), FinderDrawerUndoHistory::kMaximumEntries);
}

} // namespace file_operator_tests
} // namespace quaymark
