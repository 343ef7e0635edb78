#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"

#include "Files/NoReplaceFiles.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Localization/QuaymarkResources.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Support/TestFileContents.hpp"

#include <unistd.h>

namespace quaymark {
namespace file_operation_flow_tests {

using test_files::contentsOf;
using test_files::writeFile;
using Kind = FinderDrawerFileChange::Kind;
using Direction = FinderDrawerUndoDirection;
using Flow = FinderDrawerFileOperationFlow;
namespace Operator = FinderDrawerFileOperator;

QUrl fileURL(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

void drain()
{
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

// A flow over a temporary folder whose file work runs at once (or waits, when held) and whose
// host records what the drawer was asked to do.
class FlowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir().mkpath(root + "/a");
        QDir().mkpath(root + "/b");
        Flow::Host host;
        host.requestPermission = [this](PermissionActionRequest request) { requests.append(std::move(request)); };
        host.handleFailure = [this](bool denied, const Flow::Context&, const QString& feature) { failures.append({denied, feature}); };
        host.rememberRecentAccess = [this](const QUrl& folder, bool) { remembered.append(folder); };
        host.refreshChangedFolders = [this](const QList<QUrl>& folders, const Flow::SelectionMap& selecting, const QList<QUrl>& clear) {
            refreshes.append({folders, selecting, clear});
            return showsChangedFolders;
        };
        host.refreshAll = [this] { ++fullRefreshes; };
        host.refreshTrashInfoSoon = [this] { ++trashRefreshes; };
        flow = std::make_unique<Flow>(history, std::move(host));
        flow->trash = std::make_shared<platform::FreedesktopTrash>(platform::FreedesktopTrash::Locations{root + "/Trash", ::getuid()});
        flow->runner = [this](std::function<void()> job) {
            ++jobsStarted;
            if (holdsJobs)
                held.append(std::move(job));
            else
                job();
        };
    }
    QString path(const QString& relative) const { return root + "/" + relative; }
    FinderDrawerFileChange movedFile(const QString& name)
    {
        writeFile(path("b/" + name), name.toUtf8());
        return {Kind::move, fileURL(path("a/" + name)), fileURL(path("b/" + name)), std::nullopt};
    }

    struct Refresh {
        QList<QUrl> folders;
        Flow::SelectionMap selecting;
        QList<QUrl> clear;
    };
    struct Failure {
        bool denied;
        QString feature;
    };

    QTemporaryDir dir;
    QString root;
    FinderDrawerUndoHistory history;
    std::unique_ptr<Flow> flow;
    QList<PermissionActionRequest> requests;
    QList<Failure> failures;
    QList<QUrl> remembered;
    QList<Refresh> refreshes;
    bool showsChangedFolders = true;
    int fullRefreshes = 0;
    int trashRefreshes = 0;
    int jobsStarted = 0;
    bool holdsJobs = false;
    QList<std::function<void()>> held;
};

// ---- How the stacks move --------------------------------------------------------------------------

struct StackCase {
    const char* name;
    Direction direction;
    QList<bool> fails; // per change of the two-change entry
    QList<qsizetype> undoSizes;
    QList<qsizetype> redoSizes;
};

class FinderDrawerUndoStackTable : public FlowFixture, public ::testing::WithParamInterface<StackCase> {};

QList<qsizetype> sizes(const QList<FinderDrawerUndoEntry>& stack)
{
    QList<qsizetype> out;
    for (const FinderDrawerUndoEntry& entry : stack)
        out.append(entry.changes.size());
    return out;
}

TEST_P(FinderDrawerUndoStackTable, FilesEachPartOfTheReplayWhereItBelongs)
{
    const StackCase& row = GetParam();
    const QList<FinderDrawerFileChange> changes{movedFile("one.txt"), movedFile("two.txt")};
    history.push(changes, FinderDrawerUndoOperation::move);
    const QUuid original = history.undoStack().last().id;
    if (row.direction == Direction::redo) {
        flow->undoLastFileOperation();
        drain();
        ASSERT_EQ(sizes(history.redoStack()), QList<qsizetype>{2});
        ASSERT_TRUE(history.undoStack().isEmpty());
    }
    // Undo fails where the moved item is gone; redo where its destination was taken.
    for (int index = 0; index < 2; ++index) {
        if (!row.fails[index])
            continue;
        const QString destination = changes[index].destination.toLocalFile();
        if (row.direction == Direction::undo)
            ASSERT_TRUE(QFile::remove(destination));
        else
            writeFile(destination, "taken");
    }
    failures.clear();

    row.direction == Direction::undo ? flow->undoLastFileOperation() : flow->redoLastFileOperation();
    drain();

    EXPECT_EQ(sizes(history.undoStack()), row.undoSizes);
    EXPECT_EQ(sizes(history.redoStack()), row.redoSizes);
    EXPECT_FALSE(history.isApplyingUndoRedo);
    const bool anyFailed = row.fails.contains(true);
    ASSERT_EQ(failures.size(), anyFailed ? 1 : 0) << "one report per replay";
    if (anyFailed) {
        EXPECT_EQ(failures[0].feature, Flow::replayFeatureName(row.direction));
    }
    // Every new entry has its own id and keeps the order in which the changes were made.
    for (const auto* stack : {&history.undoStack(), &history.redoStack()}) {
        for (const FinderDrawerUndoEntry& entry : *stack) {
            EXPECT_NE(entry.id, original);
            EXPECT_EQ(entry.operation, FinderDrawerUndoOperation::move);
            QList<FinderDrawerFileChange> expected;
            for (const FinderDrawerFileChange& change : changes) {
                if (entry.changes.contains(change))
                    expected.append(change);
            }
            EXPECT_EQ(entry.changes, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, FinderDrawerUndoStackTable,
    ::testing::Values(StackCase{"undoAll", Direction::undo, {false, false}, {}, {2}},
                      StackCase{"undoNothing", Direction::undo, {true, true}, {2}, {}},
                      StackCase{"undoPart", Direction::undo, {false, true}, {1}, {1}},
                      StackCase{"redoAll", Direction::redo, {false, false}, {2}, {}},
                      StackCase{"redoNothing", Direction::redo, {true, true}, {}, {2}},
                      StackCase{"redoPart", Direction::redo, {true, false}, {1}, {1}}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

TEST_F(FlowFixture, UndoThenRedoPutsTheFilesBackAndForth)
{
    history.push({movedFile("one.txt")}, FinderDrawerUndoOperation::move);
    flow->undoLastFileOperation();
    drain();
    EXPECT_EQ(contentsOf(path("a/one.txt")), "one.txt");
    EXPECT_FALSE(QFileInfo::exists(path("b/one.txt")));
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_TRUE(refreshes[0].selecting.isEmpty()) << "nothing is selected after a replay";
    EXPECT_EQ(refreshes[0].clear, QList<QUrl>{fileURL(path("b/one.txt"))});
    flow->redoLastFileOperation();
    drain();
    EXPECT_EQ(contentsOf(path("b/one.txt")), "one.txt");
    EXPECT_EQ(refreshes.last().clear, QList<QUrl>{fileURL(path("a/one.txt"))});
    EXPECT_EQ(sizes(history.undoStack()), QList<qsizetype>{1});
    EXPECT_TRUE(history.redoStack().isEmpty());
    EXPECT_EQ(trashRefreshes, 0);
}

TEST_F(FlowFixture, OneReplayAtATime)
{
    history.push({movedFile("one.txt")}, FinderDrawerUndoOperation::move);
    history.push({movedFile("two.txt")}, FinderDrawerUndoOperation::moveToTrash);
    holdsJobs = true;
    flow->undoLastFileOperation();
    EXPECT_FALSE(flow->canUndo());
    EXPECT_FALSE(flow->canRedo());
    flow->undoLastFileOperation();
    flow->redoLastFileOperation();
    ASSERT_EQ(held.size(), 1) << "requests during a replay are ignored";
    held.takeFirst()();
    drain();
    EXPECT_TRUE(flow->canUndo());
    EXPECT_TRUE(flow->canRedo());
    EXPECT_EQ(sizes(history.undoStack()), QList<qsizetype>{1});
    EXPECT_EQ(trashRefreshes, 1) << "a replayed Trash entry refreshes the Trash summary";
}

// ---- A replay waiting for permission -------------------------------------------------------------

TEST_F(FlowFixture, AResumedUndoUnderANewerEntryIsDropped)
{
    const FinderDrawerFileChange application{Kind::move, fileURL("/Applications/Tool.app"), fileURL(path("b/Tool.app")), std::nullopt};
    history.push({application}, FinderDrawerUndoOperation::move);
    flow->undoLastFileOperation();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].featureName, QStringLiteral("Undo File Operation"));
    EXPECT_EQ(history.undoStack().size(), 1) << "nothing leaves the stack before the grant";
    EXPECT_EQ(jobsStarted, 0);

    // The user moves another file before granting access.
    const FinderDrawerFileChange newer = movedFile("newer.txt");
    history.push({newer}, FinderDrawerUndoOperation::move);
    EXPECT_FALSE(requests[0].isStillValid());
    requests[0].action();
    drain();

    EXPECT_EQ(jobsStarted, 0) << "the newer operation is not undone in its place";
    ASSERT_EQ(history.undoStack().size(), 2);
    EXPECT_EQ(history.undoStack().last().changes, QList<FinderDrawerFileChange>{newer});
    EXPECT_EQ(contentsOf(path("b/newer.txt")), "newer.txt");
}

TEST_F(FlowFixture, AResumedUndoReplaysItsOwnEntry)
{
    const FinderDrawerFileChange application{Kind::move, fileURL("/Applications/Tool.app"), fileURL(path("b/Tool.app")), std::nullopt};
    history.push({application}, FinderDrawerUndoOperation::move);
    flow->redoLastFileOperation();
    EXPECT_TRUE(requests.isEmpty()) << "an empty redo stack asks nothing";
    flow->undoLastFileOperation();
    ASSERT_EQ(requests.size(), 1);
    ASSERT_TRUE(requests[0].isStillValid());
    requests[0].action();
    drain();
    EXPECT_EQ(jobsStarted, 1);
    ASSERT_EQ(failures.size(), 1) << "the bundle is not there to move back";
    EXPECT_EQ(requests.size(), 1) << "the resumed replay asks no second time";
}

// ---- Copy or move into a folder -------------------------------------------------------------------

TEST_F(FlowFixture, NoItemsDoNothing)
{
    flow->performFileOperation({}, fileURL(path("b")), Operator::kCopyOperation, true);
    drain();
    EXPECT_EQ(jobsStarted, 0);
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_EQ(fullRefreshes, 0);
}

TEST_F(FlowFixture, APasteSelectsItsCopiesAndEmptiesRedo)
{
    history.push({movedFile("old.txt")}, FinderDrawerUndoOperation::move);
    flow->undoLastFileOperation();
    drain();
    ASSERT_FALSE(history.redoStack().isEmpty());
    refreshes.clear();
    QList<QUrl> items;
    for (const char* name : {"x.txt", "y.txt", "z"}) {
        writeFile(path(QStringLiteral("a/") + name), name);
        items.append(fileURL(path(QStringLiteral("a/") + name)));
    }

    flow->performFileOperation(items, fileURL(path("b")), Operator::kCopyOperation, true);
    drain();

    EXPECT_TRUE(history.redoStack().isEmpty());
    ASSERT_EQ(history.undoStack().size(), 1);
    EXPECT_EQ(history.undoStack().last().operation, FinderDrawerUndoOperation::copy);
    EXPECT_EQ(remembered, QList<QUrl>{fileURL(path("b"))});
    ASSERT_EQ(refreshes.size(), 1);
    const QList<QUrl> copies{fileURL(path("b/x.txt")), fileURL(path("b/y.txt")), fileURL(path("b/z"))};
    EXPECT_EQ(refreshes[0].selecting, (Flow::SelectionMap{{path("b"), copies}}));
    EXPECT_TRUE(refreshes[0].clear.isEmpty());
    EXPECT_EQ(fullRefreshes, 0);
}

TEST_F(FlowFixture, AMoveSelectsNothingAndClearsItsSources)
{
    writeFile(path("a/m.txt"), "m");
    flow->performFileOperation({fileURL(path("a/m.txt"))}, fileURL(path("b")), Operator::kMoveOperation, false);
    drain();
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_TRUE(refreshes[0].selecting.isEmpty());
    EXPECT_EQ(refreshes[0].clear, QList<QUrl>{fileURL(path("a/m.txt"))});
    EXPECT_EQ(history.undoStack().last().operation, FinderDrawerUndoOperation::move);
}

TEST_F(FlowFixture, WhenEveryItemFailsNoEntryIsMadeAndTheTargetIsStillReloaded)
{
    showsChangedFolders = false;
    flow->performFileOperation({fileURL(path("a"))}, fileURL(path("a")), Operator::kMoveOperation, false);
    drain();
    EXPECT_TRUE(history.undoStack().isEmpty());
    EXPECT_TRUE(remembered.isEmpty());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures[0].denied);
    EXPECT_EQ(failures[0].feature, QStringLiteral("Move App"));
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].folders, QList<QUrl>{fileURL(path("a"))});
    EXPECT_EQ(fullRefreshes, 1) << "with none of the folders shown the whole drawer is reloaded";
}

TEST_F(FlowFixture, AnApplicationMoveWaitsForPermissionAndRunsUnchangedOnceLetThrough)
{
    const QList<QUrl> items{fileURL("/Applications/Tool.app")};
    flow->performFileOperation(items, fileURL(path("b")), Operator::kMoveOperation, false);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].featureName, QStringLiteral("Move App"));
    EXPECT_EQ(requests[0].resumePolicy, PermissionResumePolicy::manualRetry);
    EXPECT_EQ(jobsStarted, 0);
    EXPECT_FALSE(requests[0].isStillValid()) << "the bundle does not exist here";
    requests[0].action();
    drain();
    EXPECT_EQ(jobsStarted, 1);
    EXPECT_EQ(requests.size(), 1);
}

TEST(FinderDrawerFileOperationPreflight, GuardsApplicationsComingOutOfOrGoingIntoTheApplicationsFolder)
{
    struct Row {
        const char* item;
        const char* target;
        int operation;
        bool required;
    };
    const Row rows[] = {
        {"/Applications/Safari.app", "/home/me/Desktop", Operator::kCopyOperation, false},
        {"/Applications/Safari.app", "/home/me/Desktop", Operator::kMoveOperation, true},
        {"/home/me/Tool.app", "/Applications/Utilities", Operator::kCopyOperation, true},
        {"/home/me/Tool.app", "/Applications", Operator::kMoveOperation, true},
        {"/home/me/Tool.APP", "/Applications", Operator::kCopyOperation, true},
        {"/home/me/Tool.app", "/ApplicationsOld", Operator::kCopyOperation, false},
        {"/home/me/notes.txt", "/Applications", Operator::kCopyOperation, false},
        {"/Applications/notes.txt", "/home/me", Operator::kMoveOperation, false},
        {"/Applications/Safari.app", "/home/me", 0, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FinderDrawerFileOperationRules::requiresFullDiskAccessPermission({QUrl::fromLocalFile(row.item)},
                                                                                 QUrl::fromLocalFile(row.target), row.operation),
                  row.required)
            << row.item << " -> " << row.target << " (" << row.operation << ")";
}

// ---- What a result selects, clears and reloads ------------------------------------------------------

TEST(FinderDrawerFileOperationResults, RemovedItemsFollowTheKindAndDirection)
{
    const FinderDrawerFileChange made{Kind::createDirectory, fileURL("/w/New"), fileURL("/w/New"), std::nullopt};
    const FinderDrawerFileChange copied{Kind::copy, fileURL("/w/a"), fileURL("/x/a"), std::nullopt};
    const FinderDrawerFileChange moved{Kind::move, fileURL("/w/b"), fileURL("/x/b"), std::nullopt};
    const QList<FinderDrawerFileChange> all{made, copied, moved};
    EXPECT_EQ(Flow::removedURLs(all, Direction::undo), (QList<QUrl>{fileURL("/w/New"), fileURL("/x/a"), fileURL("/x/b")}));
    EXPECT_EQ(Flow::removedURLs(all, Direction::redo), QList<QUrl>{fileURL("/w/b")});
    EXPECT_EQ(Flow::selectDestinationURLs(all), (QList<QUrl>{fileURL("/x/a"), fileURL("/x/b")}));
    EXPECT_EQ(Flow::movedSourceURLs(all), QList<QUrl>{fileURL("/w/b")});
    EXPECT_EQ(Flow::selectedURLsByFolder({fileURL("/x/./b"), fileURL("/w/a"), fileURL("/x//a")}),
              (Flow::SelectionMap{{"/x", {fileURL("/x/b"), fileURL("/x/a")}}, {"/w", {fileURL("/w/a")}}}));
}

TEST(FinderDrawerFileOperationResults, EveryPlaceThatShowsAChangedFolderIsReloadedOnce)
{
    const auto folder = [](const char* id, const char* path) {
        FinderDrawerFolder value;
        value.id = QString::fromLatin1(id);
        value.url = QUrl::fromLocalFile(QString::fromLatin1(path));
        return value;
    };
    const FinderDrawerFolder home = folder("home", "/h");
    const FinderDrawerFolder docs = folder("docs", "/d");
    const FinderDrawerFolder other = folder("other", "/o");
    const FinderDrawerFolder sub = folder("/h/sub", "/h/sub");
    const QHash<QString, QList<FinderDrawerFolder>> stacks{{"home", {sub, sub}}, {"docs", {folder("/h", "/h")}}};

    const auto reloads = Flow::foldersToReload({fileURL("/h/"), fileURL("/h/sub"), fileURL("/elsewhere")}, {home, docs, other}, stacks);

    QStringList seen;
    for (const auto& reload : reloads)
        seen.append(reload.rootID + ":" + reload.folder.id);
    EXPECT_EQ(seen, (QStringList{"home:home", "home:/h/sub", "docs:/h"}));
    EXPECT_TRUE(Flow::foldersToReload({}, {home}, stacks).isEmpty());
}

TEST(FinderDrawerFileOperationTexts, TheNewFolderAndTheFeaturesAreNamedInTheInterfaceLanguage)
{
    const QString resources = QuaymarkResources::directory();
    const QuaymarkL10nTable english = QuaymarkL10nTable::load(QuaymarkLanguage::english, resources);
    const QuaymarkL10nTable chinese = QuaymarkL10nTable::load(QuaymarkLanguage::simplifiedChinese, resources);
    const QString folderKey = QStringLiteral("finder.newFolderWithSelection.name");
    EXPECT_EQ(english.string(folderKey, QString()), QStringLiteral("New Folder With Items"));
    EXPECT_EQ(chinese.string(folderKey, QString()), QStringLiteral("用所选项目新建的文件夹"));
    EXPECT_EQ(Operator::newFolderBaseName(), english.string(folderKey, QString())) << "the tests run in English";
    const struct {
        const char* key;
        QString shown;
    } features[] = {{"permission.feature.moveApp", Flow::operationFeatureName(Operator::kMoveOperation)},
                    {"permission.feature.copyApp", Flow::operationFeatureName(Operator::kCopyOperation)},
                    {"permission.feature.undoFileOperation", Flow::replayFeatureName(Direction::undo)},
                    {"permission.feature.redoFileOperation", Flow::replayFeatureName(Direction::redo)}};
    for (const auto& feature : features) {
        const QString key = QString::fromLatin1(feature.key);
        EXPECT_EQ(english.string(key, QString()), feature.shown) << feature.key;
        EXPECT_FALSE(chinese.string(key, QString()).isEmpty()) << feature.key;
        EXPECT_NE(chinese.string(key, QString()), feature.shown) << feature.key;
    }
}

} // namespace file_operation_flow_tests
} // namespace quaymark
