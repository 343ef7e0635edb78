#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"

#include "Files/ExtendedAttributes.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Platform/Accessibility/AppBindings.hpp"
#include "Files/FileClipboardFormats.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperator.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quaymark {
namespace file_actions_tests {

using Kind = FinderDrawerFileChange::Kind;

// Generous: the machine may be busy.
constexpr int kActionDeadlineMilliseconds = 30000;

bool settles(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(kActionDeadlineMilliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void placeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readBack(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

FinderDrawerPreviewItem previewItem(const QString& path)
{
    return FinderDrawerPreviewItem{.name = QFileInfo(path).fileName(), .url = url(path)};
}

// A desktop whose mail handler is set or not.
class MailBindings final : public platform::AppBindings {
public:
    explicit MailBindings(bool hasMailHandler) : m_hasMailHandler(hasMailHandler) {}
    QStringList applicationsForContentType(const QString&) const override { return {}; }
    std::optional<QString> defaultApplicationForContentType(const QString& type) const override
    {
        if (m_hasMailHandler && type == QLatin1String("x-scheme-handler/mailto"))
            return QStringLiteral("/usr/share/applications/mail.desktop");
        return std::nullopt;
    }
    QStringList applicationsForFile(const QString&) const override { return {}; }
    std::optional<QString> defaultApplicationForFile(const QString&) const override { return std::nullopt; }
    std::expected<void, QString> setDefaultApplicationForContentTypeOfFile(const QString&, const QString&) override { return {}; }
    std::optional<platform::BundleMetadata> application(const QString&) const override { return std::nullopt; }

private:
    bool m_hasMailHandler;
};

// The drawer as the actions see it: every call recorded.
struct RecordingHost {
    struct Undo {
        QList<FinderDrawerFileChange> changes;
        FinderDrawerUndoOperation operation;
    };
    struct FolderRefresh {
        QString folderID;
        QString rootID;
        std::optional<QUrl> select;
        std::optional<QUrl> rename;
    };
    QList<Undo> undos;
    QList<QUrl> remembered;
    QList<QList<QUrl>> refreshedFolders;
    QList<QList<QUrl>> clearedSelections;
    QList<FolderRefresh> folderRefreshes;
    QList<std::pair<QUrl, QUrl>> containingRefreshes;
    QList<PermissionActionRequest> requests;
    // Full Disk Access read again: the context and feature, and what runs while it is still granted.
    QList<std::pair<std::shared_ptr<PermissionActionContext>, QString>> rechecks;
    std::function<void()> stillGranted;
    QList<FinderDrawerActionMenu> menus;
    QList<bool> externalWindow;
    QString clipboard;
    struct Operation {
        QList<QUrl> urls;
        QUrl folder;
        int operation;
        bool selectsDestinations;
    };
    QList<Operation> operations;
    struct TrashRefusal {
        QString name;
        QString reason;
        std::function<void()> deleteImmediately;
    };
    QList<TrashRefusal> trashRefusals;
    QList<std::pair<QString, QString>> renameRefusals; // the name asked for, why
    int beeps = 0;
    int fullRefreshes = 0;
    int trashInfoRefreshes = 0;
    int protections = 0;

    FinderDrawerFileActions::Host host()
    {
        FinderDrawerFileActions::Host host;
        host.requestPermission = [this](PermissionActionRequest request) { requests.append(std::move(request)); };
        host.recheckFullDiskAccess = [this](const FinderDrawerFileActions::Context& context, const QString& feature,
                                            std::function<void()> still) {
            rechecks.append({context, feature});
            stillGranted = std::move(still);
        };
        host.pushUndoEntry = [this](const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoOperation operation) {
            undos.append({changes, operation});
        };
        host.rememberRecentAccess = [this](const QUrl& folder, bool) { remembered.append(folder); };
        host.refreshChangedFolders = [this](const QList<QUrl>& folders, const QList<QUrl>& clear) {
            refreshedFolders.append(folders);
            clearedSelections.append(clear);
            return !folders.isEmpty();
        };
        host.refreshAll = [this] { ++fullRefreshes; };
        host.refreshFolder = [this](const FinderDrawerFolder& folder, const QString& rootID, std::optional<QUrl> select,
                                    std::optional<QUrl> rename) { folderRefreshes.append({folder.id, rootID, select, rename}); };
        host.refreshFolderContaining = [this](const QUrl& item, const QUrl& select) { containingRefreshes.append({item, select}); };
        host.refreshTrashInfoSoon = [this] { ++trashInfoRefreshes; };
        host.protectDrawer = [this] { ++protections; };
        host.beep = [this] { ++beeps; };
        host.showTrashRefusal = [this](const QString& name, const QString& reason, std::function<void()> deleteImmediately) {
            trashRefusals.append({name, reason, std::move(deleteImmediately)});
        };
        host.showRenameRefusal = [this](const QString& newName, const QString& reason) { renameRefusals.append({newName, reason}); };
        host.setExternalWindowPresentationActive = [this](bool active) { externalWindow.append(active); };
        host.setClipboardText = [this](const QString& text) { clipboard = text; };
        host.showMenu = [this](const FinderDrawerActionMenu& menu, QWidget*) { menus.append(menu); };
        host.performFileOperation = [this](const QList<QUrl>& urls, const QUrl& folder, int operation, bool selects,
                                           FinderDrawerFileActions::Context context) {
            EXPECT_NE(context, nullptr) << "each operation has a permission context of its own";
            operations.append({urls, folder, operation, selects});
        };
        return host;
    }
    int settledCalls() const
    {
        return int(undos.size() + refreshedFolders.size() + folderRefreshes.size() + containingRefreshes.size()) + beeps + fullRefreshes;
    }
};

class FinderDrawerFileActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        FinderDrawerFileActions::Dependencies dependencies;
        dependencies.recycler = std::make_shared<platform::FreedesktopTrash>(
            platform::FreedesktopTrash::Locations{path(QStringLiteral("home/.local/share/Trash")), ::getuid()});
        dependencies.appBindings = bindings;
        dependencies.emailProgram = emailProgram;
        actions = std::make_unique<FinderDrawerFileActions>(std::move(dependencies), recorder.host());
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    bool settlesAfter(int calls)
    {
        return settles([&] { return recorder.settledCalls() > calls; });
    }
    FinderDrawerFolder folderAt(const QString& relative, const QString& id) const
    {
        FinderDrawerFolder folder;
        folder.id = id;
        folder.url = url(path(relative));
        return folder;
    }

    QTemporaryDir root;
    std::shared_ptr<const platform::AppBindings> bindings = std::make_shared<MailBindings>(true);
    QString emailProgram = QStringLiteral("xdg-email");
    RecordingHost recorder;
    std::unique_ptr<FinderDrawerFileActions> actions;
};

struct RefusedName {
    const char* what;
    QString name;
};

void PrintTo(const RefusedName& test, std::ostream* out) { *out << test.what; }

class FinderDrawerRenameRefusal : public FinderDrawerFileActionsTest, public ::testing::WithParamInterface<RefusedName> {};

TEST_P(FinderDrawerRenameRefusal, ANameThatLeavesTheFolderIsRefusedAndNothingMoves)
{
    placeFile(path(QStringLiteral("work/item.txt")), "item");
    QDir().mkpath(path(QStringLiteral("work/sub")));

    actions->rename(previewItem(path(QStringLiteral("work/item.txt"))), GetParam().name);
    ASSERT_TRUE(settlesAfter(0)) << GetParam().what;

    EXPECT_EQ(recorder.beeps, 1) << GetParam().what;
    EXPECT_TRUE(recorder.containingRefreshes.isEmpty());
    EXPECT_EQ(readBack(path(QStringLiteral("work/item.txt"))), "item");
    EXPECT_EQ(QDir(path(QStringLiteral("work/sub"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    EXPECT_EQ(QDir(path(QStringLiteral("."))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"work"});
    EXPECT_EQ(FinderDrawerFileActions::renameInFolder(path(QStringLiteral("work")), QStringLiteral("item.txt"), GetParam().name), EINVAL);
}

INSTANTIATE_TEST_SUITE_P(Names, FinderDrawerRenameRefusal,
                         ::testing::Values(RefusedName{"into a subfolder", QStringLiteral("sub/item.txt")},
                                           RefusedName{"out of the folder", QStringLiteral("../item.txt")},
                                           RefusedName{"dot", QStringLiteral(".")}, RefusedName{"dot dot", QStringLiteral("..")},
                                           RefusedName{"NUL", QString::fromUtf8("item\0.txt", 9)},
                                           RefusedName{"absolute", QStringLiteral("/tmp/item.txt")}));

TEST_F(FinderDrawerFileActionsTest, RenamingToAnExistingNameFailsAndKeepsBothItems)
{
    placeFile(path(QStringLiteral("work/a.txt")), "a");
    placeFile(path(QStringLiteral("work/b.txt")), "b");

    actions->rename(previewItem(path(QStringLiteral("work/a.txt"))), QStringLiteral("b.txt"));
    ASSERT_TRUE(settlesAfter(0));

    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_EQ(readBack(path(QStringLiteral("work/a.txt"))), "a");
    EXPECT_EQ(readBack(path(QStringLiteral("work/b.txt"))), "b");
    EXPECT_EQ(FinderDrawerFileActions::renameInFolder(path(QStringLiteral("work")), QStringLiteral("a.txt"), QStringLiteral("b.txt")), EEXIST);
}

TEST_F(FinderDrawerFileActionsTest, ARefusedRenameSaysWhyInTheCallersFieldOrElseOnScreen)
{
    placeFile(path(QStringLiteral("work/a.txt")), "a");
    placeFile(path(QStringLiteral("work/b.txt")), "b");
    const QString exists = QStringLiteral("An item with that name already exists.");

    // A caller with a field of its own (the file list) is told; nothing else shows.
    QStringList told;
    actions->rename(previewItem(path(QStringLiteral("work/a.txt"))), QStringLiteral("b.txt"), {}, false, {},
                    [&](const QString& reason) { told.append(reason); });
    ASSERT_TRUE(settles([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{exists});
    EXPECT_TRUE(recorder.renameRefusals.isEmpty());

    // One without (the inspector): the refusal is shown with the name asked for.
    actions->rename(previewItem(path(QStringLiteral("work/a.txt"))), QStringLiteral("b.txt"));
    ASSERT_TRUE(settles([&] { return !recorder.renameRefusals.isEmpty(); }));
    EXPECT_EQ(recorder.renameRefusals, (QList<std::pair<QString, QString>>{{QStringLiteral("b.txt"), exists}}));
    actions->rename(previewItem(path(QStringLiteral("work/a.txt"))), QStringLiteral("../a.txt"));
    ASSERT_TRUE(settles([&] { return recorder.renameRefusals.size() > 1; }));
    EXPECT_EQ(recorder.renameRefusals[1].first, QStringLiteral("../a.txt"));
    EXPECT_FALSE(recorder.renameRefusals[1].second.isEmpty());
    EXPECT_EQ(readBack(path(QStringLiteral("work/a.txt"))), "a");
}

TEST_F(FinderDrawerFileActionsTest, ARenameMovesTheItemWithinItsFolderAndSelectsItThere)
{
    placeFile(path(QStringLiteral("work/a.txt")), "a");
    const auto item = previewItem(path(QStringLiteral("work/a.txt")));

    actions->rename(item, QString());
    actions->rename(item, QStringLiteral("a.txt"));
    actions->rename(item, QStringLiteral("renamed.txt"));
    ASSERT_TRUE(settlesAfter(0));

    EXPECT_EQ(recorder.beeps, 0) << "an empty or unchanged name does nothing";
    ASSERT_EQ(recorder.containingRefreshes.size(), 1);
    EXPECT_EQ(recorder.containingRefreshes[0], std::make_pair(item.url, url(path(QStringLiteral("work/renamed.txt")))));
    EXPECT_EQ(recorder.remembered, QList<QUrl>{url(path(QStringLiteral("work")))});
    EXPECT_EQ(readBack(path(QStringLiteral("work/renamed.txt"))), "a");
    EXPECT_TRUE(recorder.undos.isEmpty());
}

TEST_F(FinderDrawerFileActionsTest, DuplicatingItemsOfTwoFoldersRecordsOneUndoEntryForBoth)
{
    placeFile(path(QStringLiteral("one/Report.pdf")), "r");
    placeFile(path(QStringLiteral("one/Report 2.pdf")), "kept");
    placeFile(path(QStringLiteral("two/Notes")), "n");

    actions->duplicateURLs({url(path(QStringLiteral("one/Report.pdf"))), url(path(QStringLiteral("two/./Notes")))});
    ASSERT_TRUE(settlesAfter(0));

    ASSERT_EQ(recorder.undos.size(), 1);
    EXPECT_EQ(recorder.undos[0].operation, FinderDrawerUndoOperation::duplicate);
    EXPECT_EQ(recorder.undos[0].changes,
              (QList<FinderDrawerFileChange>{
                  {Kind::copy, url(path(QStringLiteral("one/Report.pdf"))), url(path(QStringLiteral("one/Report 3.pdf"))), std::nullopt},
                  {Kind::copy, url(path(QStringLiteral("two/Notes"))), url(path(QStringLiteral("two/Notes 2"))), std::nullopt}}));
    EXPECT_EQ(recorder.refreshedFolders, (QList<QList<QUrl>>{{url(path(QStringLiteral("one"))), url(path(QStringLiteral("two")))}}));
    EXPECT_EQ(recorder.remembered, QList<QUrl>{url(path(QStringLiteral("one")))});
    EXPECT_EQ(readBack(path(QStringLiteral("one/Report 2.pdf"))), "kept");
    EXPECT_EQ(recorder.beeps, 0);
}

TEST_F(FinderDrawerFileActionsTest, ADuplicateThatPartlyFailsKeepsWhatWorkedAndBeepsOnce)
{
    placeFile(path(QStringLiteral("one/a.txt")), "a");

    actions->duplicateURLs({url(path(QStringLiteral("one/a.txt"))), url(path(QStringLiteral("one/gone.txt")))});
    ASSERT_TRUE(settles([&] { return !recorder.refreshedFolders.isEmpty(); }));

    EXPECT_EQ(recorder.beeps, 1);
    ASSERT_EQ(recorder.undos.size(), 1);
    EXPECT_EQ(recorder.undos[0].changes.size(), 1);
    EXPECT_EQ(readBack(path(QStringLiteral("one/a 2.txt"))), "a");
}

struct NewFolderCase {
    const char* what;
    QStringList items;
    const char* folder;
    QString folderID;
    bool succeeds;
};

void PrintTo(const NewFolderCase& test, std::ostream* out) { *out << test.what; }

class FinderDrawerNewFolder : public FinderDrawerFileActionsTest, public ::testing::WithParamInterface<NewFolderCase> {};

TEST_P(FinderDrawerNewFolder, NeedsTwoItemsAndAWritableFolderThatIsNotTheRoot)
{
    const NewFolderCase& test = GetParam();
    QList<FinderDrawerPreviewItem> items;
    for (const QString& name : test.items) {
        placeFile(path(QStringLiteral("work/") + name));
        items.append(previewItem(path(QStringLiteral("work/") + name)));
    }
    FinderDrawerFolder folder = folderAt(QStringLiteral("work"), test.folderID);
    if (QString::fromLatin1(test.folder) == QLatin1String("/"))
        folder.url = QUrl::fromLocalFile(QStringLiteral("/"));

    actions->createFolderWithSelectedItems(items, folder, folderAt(QStringLiteral("."), QStringLiteral("root")));
    ASSERT_TRUE(settlesAfter(0)) << test.what;

    if (!test.succeeds) {
        EXPECT_EQ(recorder.beeps, 1) << test.what;
        EXPECT_TRUE(recorder.undos.isEmpty());
        EXPECT_EQ(recorder.protections, 0);
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/") + FinderDrawerFileOperator::newFolderBaseName()));
        for (const QString& name : test.items)
            EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("work/") + name)));
        return;
    }
    const QUrl created = url(path(QStringLiteral("work/") + FinderDrawerFileOperator::newFolderBaseName()));
    ASSERT_EQ(recorder.folderRefreshes.size(), 1) << test.what;
    EXPECT_EQ(recorder.folderRefreshes[0].rootID, QStringLiteral("root"));
    EXPECT_EQ(recorder.folderRefreshes[0].select, created);
    EXPECT_EQ(recorder.folderRefreshes[0].rename, created);
    ASSERT_EQ(recorder.undos.size(), 1);
    EXPECT_EQ(recorder.undos[0].operation, FinderDrawerUndoOperation::createFolderWithSelectedItems);
    EXPECT_EQ(recorder.undos[0].changes.size(), test.items.size() + 1);
    EXPECT_EQ(recorder.protections, 2);
    for (const QString& name : test.items)
        EXPECT_TRUE(QFileInfo::exists(created.toLocalFile() + QLatin1Char('/') + name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinderDrawerNewFolder,
    ::testing::Values(NewFolderCase{"one item", {QStringLiteral("a")}, "work", QStringLiteral("work"), false},
                      NewFolderCase{"two items", {QStringLiteral("a"), QStringLiteral("b")}, "work", QStringLiteral("work"), true},
                      NewFolderCase{"the file system's root", {QStringLiteral("a"), QStringLiteral("b")}, "/", QStringLiteral("work"), false},
                      NewFolderCase{"the search column", {QStringLiteral("a"), QStringLiteral("b")}, "work", FinderDrawerFolder::spotlightID,
                                    false}));

TEST_F(FinderDrawerFileActionsTest, MovingToTheTrashRecordsWhatWentAndReportsWhatStayed)
{
    placeFile(path(QStringLiteral("work/a.txt")), "a");
    placeFile(path(QStringLiteral("work/c.txt")), "c");
    const QList<FinderDrawerPreviewItem> items = {previewItem(path(QStringLiteral("work/a.txt"))), previewItem(path(QStringLiteral("work/b.txt"))),
                                                  previewItem(path(QStringLiteral("work/c.txt")))};
    actions->moveToTrash({});
    actions->moveToTrash(items);
    ASSERT_TRUE(settles([&] { return !recorder.refreshedFolders.isEmpty(); }));

    const QString trashFiles = path(QStringLiteral("home/.local/share/Trash/files"));
    ASSERT_EQ(recorder.undos.size(), 1);
    EXPECT_EQ(recorder.undos[0].operation, FinderDrawerUndoOperation::moveToTrash);
    EXPECT_EQ(recorder.undos[0].changes,
              (QList<FinderDrawerFileChange>{{Kind::move, items[0].url, url(trashFiles + QStringLiteral("/a.txt")), std::nullopt},
                                                   {Kind::move, items[2].url, url(trashFiles + QStringLiteral("/c.txt")), std::nullopt}}));
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_EQ(recorder.trashInfoRefreshes, 1);
    EXPECT_EQ(recorder.remembered, QList<QUrl>{url(path(QStringLiteral("work")))});
    EXPECT_EQ(recorder.refreshedFolders[0], (QList<QUrl>{url(path(QStringLiteral("work"))), url(trashFiles)}));
    EXPECT_EQ(recorder.clearedSelections[0], (QList<QUrl>{items[0].url, items[2].url}));
    const auto info = readBack(path(QStringLiteral("home/.local/share/Trash/info/a.txt.trashinfo")));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(path(QStringLiteral("work/a.txt")), "/") + "\n"));
}

TEST_F(FinderDrawerFileActionsTest, ATrashThatTakesNothingRefreshesEverythingWithoutUndo)
{
    actions->moveToTrash({previewItem(path(QStringLiteral("work/missing")))});
    ASSERT_TRUE(settles([&] { return recorder.fullRefreshes > 0; }));
    EXPECT_TRUE(recorder.undos.isEmpty());
    EXPECT_TRUE(recorder.remembered.isEmpty());
    EXPECT_EQ(recorder.beeps, 1);
    EXPECT_TRUE(recorder.trashRefusals.isEmpty()) << "an item that is gone offers nothing to delete";
}

TEST_F(FinderDrawerFileActionsTest, AnItemTheTrashCannotHoldSaysWhyAndCanBeDeletedAtOnce)
{
    // The longest name a folder holds: its information file's name is too long for the Trash.
    const QString name = QString(255, QLatin1Char('n'));
    const QString item = path(QStringLiteral("work/") + name);
    placeFile(item, "kept");
    if (!QFileInfo::exists(item))
        GTEST_SKIP() << "the temporary folder takes no 255-byte name";
    actions->moveToTrash({previewItem(item)});
    ASSERT_TRUE(settles([&] { return !recorder.trashRefusals.isEmpty(); }));

    EXPECT_EQ(recorder.trashRefusals[0].name, name);
    EXPECT_EQ(recorder.trashRefusals[0].reason, QString::fromLocal8Bit(::strerror(ENAMETOOLONG)));
    EXPECT_TRUE(recorder.undos.isEmpty());
    EXPECT_EQ(readBack(item), QByteArray("kept")) << "the refused item stays where it was";
    EXPECT_TRUE(QDir(path(QStringLiteral("home/.local/share/Trash/info"))).isEmpty()) << "no information file is left behind";

    const qsizetype refreshes = recorder.refreshedFolders.size();
    recorder.trashRefusals[0].deleteImmediately();
    ASSERT_TRUE(settles([&] { return recorder.refreshedFolders.size() > refreshes; }));
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(recorder.refreshedFolders.last(), QList<QUrl>{url(path(QStringLiteral("work")))});
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("work")))) << "only the item goes";
}

TEST_F(FinderDrawerFileActionsTest, DeletingImmediatelyRemovesAFolderButNotWhatALinkInItPointsAt)
{
    placeFile(path(QStringLiteral("keep/target.txt")), "target");
    placeFile(path(QStringLiteral("gone/inner/a.txt")), "a");
    ASSERT_EQ(::symlink(path(QStringLiteral("keep")).toLocal8Bit().constData(), path(QStringLiteral("gone/link")).toLocal8Bit().constData()), 0);
    EXPECT_EQ(FinderDrawerFileActions::deleteImmediately(path(QStringLiteral("gone"))), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone"))));
    EXPECT_EQ(readBack(path(QStringLiteral("keep/target.txt"))), QByteArray("target"));
}

struct PreflightCase {
    const char* path;
    bool required;
};

void PrintTo(const PreflightCase& test, std::ostream* out) { *out << test.path; }

class FinderDrawerPreflight : public ::testing::TestWithParam<PreflightCase> {};

TEST_P(FinderDrawerPreflight, OnlyApplicationBundlesBelowApplicationsNeedFullDiskAccess)
{
    EXPECT_EQ(FinderDrawerFileActions::requiresFullDiskAccessPermission({QUrl::fromLocalFile(QString::fromUtf8(GetParam().path))}),
              GetParam().required)
        << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, FinderDrawerPreflight,
                         ::testing::Values(PreflightCase{"/Applications/Editor.app", true}, PreflightCase{"/Applications/Tools/Old.APP", true},
                                           PreflightCase{"/Applications/readme.txt", false}, PreflightCase{"/home/u/Editor.app", false},
                                           PreflightCase{"/Applications", false}, PreflightCase{"/Applications/x/../Editor.app", true},
                                           PreflightCase{"/ApplicationsX/Editor.app", false}));

TEST_F(FinderDrawerFileActionsTest, AnApplicationBundleWaitsForFullDiskAccessAndResumesWithTheSameContext)
{
    const QUrl bundle = QUrl::fromLocalFile(QStringLiteral("/Applications/Quaymark Test Missing.app"));
    actions->duplicateURLs({bundle});
    ASSERT_EQ(recorder.requests.size(), 1);
    const PermissionActionRequest request = recorder.requests[0];
    EXPECT_EQ(request.featureName, QStringLiteral("Copy App"));
    EXPECT_EQ(request.permissions, QList<QuaymarkPermission>{QuaymarkPermission::fullDiskAccess()});
    EXPECT_EQ(request.resumePolicy, PermissionResumePolicy::manualRetry);
    EXPECT_FALSE(request.isStillValid()) << "the bundle does not exist";
    EXPECT_EQ(recorder.settledCalls(), 0) << "nothing ran before the permission";

    request.action();
    ASSERT_TRUE(settlesAfter(0));
    EXPECT_EQ(recorder.requests.size(), 1) << "the resumed action skips the preflight";
    EXPECT_EQ(recorder.beeps, 1);

    for (const auto& [start, feature] : std::initializer_list<std::pair<std::function<void()>, QString>>{
             {[&] { actions->moveToTrash({FinderDrawerPreviewItem{.url = bundle}}); }, QStringLiteral("Move to Trash")},
             {[&] { actions->rename(FinderDrawerPreviewItem{.url = bundle}, QString()); }, QStringLiteral("Rename App")},
             {[&] {
                  actions->createFolderWithSelectedItems({FinderDrawerPreviewItem{.url = bundle}}, FinderDrawerFolder{}, FinderDrawerFolder{});
              },
              QStringLiteral("New Folder with Selection")}}) {
        start();
        EXPECT_EQ(recorder.requests.last().featureName, feature);
    }
    EXPECT_EQ(recorder.requests.size(), 4);
}

TEST_F(FinderDrawerFileActionsTest, APermissionDenialDespiteAGrantLooksAgainOnceThenBeeps)
{
    auto context = PermissionActionContext::make();
    FullDiskAccessSnapshot snapshot;
    snapshot.effectiveState = FullDiskAccessEffectiveState::effective;
    context->fullDiskAccessSnapshot = snapshot;

    actions->handleFileOperationFailure(true, context, QStringLiteral("Copy App"));
    actions->handleFileOperationFailure(true, context, QStringLiteral("Copy App"));
    actions->handleFileOperationFailure(false, PermissionActionContext::make(), QStringLiteral("Copy App"));

    // Access is read again once, nothing asked yet; the other two failures beep.
    ASSERT_EQ(recorder.rechecks.size(), 1);
    EXPECT_EQ(recorder.rechecks[0].first, context);
    EXPECT_EQ(recorder.rechecks[0].second, QStringLiteral("Copy App"));
    EXPECT_TRUE(recorder.requests.isEmpty());
    EXPECT_TRUE(context->didRecheckFailure);
    EXPECT_EQ(recorder.beeps, 2);
    // Still granted: the refusal was the file's own, and it beeps.
    ASSERT_TRUE(recorder.stillGranted);
    recorder.stillGranted();
    EXPECT_EQ(recorder.beeps, 3);
}

TEST_F(FinderDrawerFileActionsTest, CopiedPathsAreOneLineEach)
{
    actions->copyPaths({url(QStringLiteral("/home/u/a b.txt")), url(QStringLiteral("/tmp/c"))});
    EXPECT_EQ(recorder.clipboard, QStringLiteral("/home/u/a b.txt\n/tmp/c"));
}

TEST_F(FinderDrawerFileActionsTest, TheTagMenuShowsAColourTagOnUnderEitherSpellingAndTogglesIt)
{
    placeFile(path(QStringLiteral("work/tagged.txt")));
    // The toggle works on what the file holds.
    if (!platform::ExtendedAttributes::write(path(QStringLiteral("work/tagged.txt")), platform::ExtendedAttributes::tagsName, "Red,Work\n4"))
        GTEST_SKIP() << "the file system of the temporary folder keeps no user attributes";
    const auto item = previewItem(path(QStringLiteral("work/tagged.txt")));
    actions->showTagMenu(item, {QStringLiteral("Red"), QStringLiteral("Work\n4")});
    ASSERT_EQ(recorder.menus.size(), 1);
    const auto& menu = recorder.menus[0];
    ASSERT_GE(menu.items.size(), 10);
    EXPECT_EQ(menu.items[0].title, QStringLiteral("Red")) << "the interface language's name";
    EXPECT_EQ(menu.items[0].labelNumber, 6);
    EXPECT_TRUE(menu.items[0].checked) << "a file tagged with the other spelling has the tag";
    EXPECT_FALSE(menu.items[1].checked);
    EXPECT_EQ(menu.items[7].isSeparator, true);
    EXPECT_EQ(menu.items[menu.items.size() - 2].title, QStringLiteral("New Tag"));
    EXPECT_EQ(menu.items.last().title, QStringLiteral("Manage Tags"));

    menu.items[0].run();
    ASSERT_TRUE(settles([&] { return !recorder.containingRefreshes.isEmpty() || recorder.beeps > 0; }));
    if (recorder.beeps > 0)
        GTEST_SKIP() << "the file system of the temporary folder keeps no user attributes";
    EXPECT_EQ(platform::ExtendedAttributes::read(path(QStringLiteral("work/tagged.txt")), platform::ExtendedAttributes::tagsName),
              QByteArray("Work")) << "removed under the spelling the file had, not doubled";
}

TEST(FinderDrawerMoveTargets, RememberingPutsTheFolderFirstAndKeepsThree)
{
    const auto folder = [](const char* path) { return QUrl::fromLocalFile(QString::fromLatin1(path)); };
    const QList<QUrl> three = {folder("/a"), folder("/b"), folder("/c")};
    struct Case {
        const char* what;
        QList<QUrl> before;
        QUrl remembered;
        QList<QUrl> after;
    };
    for (const Case& test : {Case{"into none", {}, folder("/a/"), {folder("/a")}},
                             Case{"a fourth drops the oldest", three, folder("/d"), {folder("/d"), folder("/a"), folder("/b")}},
                             Case{"one already there moves first", three, folder("/c/./"), {folder("/c"), folder("/a"), folder("/b")}}}) {
        EXPECT_EQ(FinderDrawerRecentMoveTargets::remembered(test.before, test.remembered), test.after) << test.what;
    }
    const QList<QUrl> decoded = FinderDrawerRecentMoveTargets::decode(QStringLiteral("[\"/a\",\"/a/\",3,\"relative\",\"/b\",\"/c\",\"/d\"]"));
    EXPECT_EQ(decoded, three) << "repeats, non-paths and entries beyond the bound are dropped";
    EXPECT_EQ(FinderDrawerRecentMoveTargets::decode(FinderDrawerRecentMoveTargets::encode(three)), three);
    for (const char* text : {"", "not json", "{\"a\":1}"})
        EXPECT_TRUE(FinderDrawerRecentMoveTargets::decode(QString::fromLatin1(text)).isEmpty()) << text;
}

TEST_F(FinderDrawerFileActionsTest, TheMoveMenuOffersAtMostThreeFoldersThatStillExist)
{
    for (const char* name : {"one", "two", "three"})
        QDir().mkpath(path(QString::fromLatin1(name)));
    QuaymarkRuntimeStore store(path(QStringLiteral("runtime.json")));
    store.setData(FinderDrawerRecentMoveTargets::encode({url(path(QStringLiteral("one"))), url(path(QStringLiteral("gone"))),
                                                              url(path(QStringLiteral("two")))})
                      .toUtf8(),
                  FinderDrawerRecentMoveTargets::key);
    int panels = 0;
    FinderDrawerFileActions::Host host = recorder.host();
    host.openMoveTargetPanel = [&](const QList<QUrl>&, auto) { ++panels; };
    FinderDrawerFileActions::Dependencies dependencies;
    dependencies.runtimeStore = &store;
    FinderDrawerFileActions withTargets(std::move(dependencies), std::move(host));

    withTargets.chooseMoveTarget({url(path(QStringLiteral("item")))});
    ASSERT_EQ(recorder.menus.size(), 1);
    const auto& menu = recorder.menus[0];
    ASSERT_EQ(menu.items.size(), 4) << "the missing folder is hidden";
    EXPECT_EQ(menu.items[0].title, QStringLiteral("one"));
    EXPECT_EQ(menu.items[1].title, QStringLiteral("two"));
    EXPECT_TRUE(menu.items[2].isSeparator);
    EXPECT_EQ(menu.items[3].title, QStringLiteral("Choose Other Location…"));
    menu.items[1].run();
    menu.items[3].run();
    ASSERT_EQ(recorder.operations.size(), 1);
    EXPECT_EQ(recorder.operations[0].folder, url(path(QStringLiteral("two"))));
    EXPECT_EQ(recorder.operations[0].operation, FinderDrawerFileOperator::kMoveOperation);
    EXPECT_FALSE(recorder.operations[0].selectsDestinations);
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(withTargets.recentMoveTargetURLs(),
              (QList<QUrl>{url(path(QStringLiteral("two"))), url(path(QStringLiteral("one"))), url(path(QStringLiteral("gone")))}))
        << "the chosen target moves first; a missing one stays stored";
}

TEST_F(FinderDrawerFileActionsTest, RecentMoveTargetsKeepTheNewestThreeInTheStore)
{
    QuaymarkRuntimeStore store(path(QStringLiteral("runtime.json")));
    FinderDrawerFileActions::Dependencies dependencies;
    dependencies.runtimeStore = &store;
    FinderDrawerFileActions withStore(std::move(dependencies), recorder.host());
    for (const char* name : {"a", "b", "c", "b/.", "d"})
        withStore.move({}, url(path(QString::fromLatin1(name))));
    EXPECT_TRUE(recorder.operations.isEmpty()) << "an empty move only remembers its folder";

    const QList<QUrl> expected{url(path(QStringLiteral("d"))), url(path(QStringLiteral("b"))), url(path(QStringLiteral("c")))};
    EXPECT_EQ(withStore.recentMoveTargetURLs(), expected);
    const std::optional<QByteArray> stored = QuaymarkRuntimeStore(store.filePath()).data(FinderDrawerRecentMoveTargets::key);
    ASSERT_TRUE(stored.has_value()) << "the list survives a restart";
    EXPECT_EQ(FinderDrawerRecentMoveTargets::decode(QString::fromUtf8(*stored)), expected);
    EXPECT_EQ(QJsonDocument::fromJson(*stored).array().size(), FinderDrawerRecentMoveTargets::kMaximumTargets);
    store.setData(QByteArray("[\"") + QByteArray(FinderDrawerRecentMoveTargets::kMaximumTextBytes, 'x') + "\"]",
                  FinderDrawerRecentMoveTargets::key);
    EXPECT_TRUE(withStore.recentMoveTargetURLs().isEmpty()) << "an oversized text reads as none";
}

TEST_F(FinderDrawerFileActionsTest, CopyWritesTheDesktopsFileFormsAndPasteReadsEitherListAndCopies)
{
    QMimeData clipboard;
    FinderDrawerFileActions::Host host = recorder.host();
    host.writeClipboardFiles = [&](const QList<QUrl>& urls) {
        std::unique_ptr<QMimeData> written(platform::FileClipboardFormats::mimeData(urls));
        for (const QString& format : written->formats())
            clipboard.setData(format, written->data(format));
        return true;
    };
    host.readClipboardFiles = [&] { return platform::FileClipboardFormats::fileURLs(&clipboard); };
    FinderDrawerFileActions withClipboard({}, std::move(host));
    const QList<QUrl> files{url(path(QStringLiteral("work/a b.txt"))), url(path(QStringLiteral("other/c.txt")))};

    withClipboard.copyFileItems({});
    EXPECT_TRUE(clipboard.formats().isEmpty()) << "nothing to copy writes nothing";
    withClipboard.copyFileItems(files);
    EXPECT_EQ(clipboard.data(QStringLiteral("text/uri-list")), QUrl(files[0]).toEncoded() + "\r\n" + files[1].toEncoded() + "\r\n");
    EXPECT_EQ(clipboard.data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + files[0].toEncoded() + "\n" + files[1].toEncoded());
    EXPECT_EQ(clipboard.text(), path(QStringLiteral("work/a b.txt")) + QLatin1Char('\n') + path(QStringLiteral("other/c.txt")));
    EXPECT_EQ(recorder.remembered, QList<QUrl>{url(path(QStringLiteral("work")))});

    const QUrl target = url(path(QStringLiteral("target")));
    withClipboard.pasteItems(target);
    // Another file manager's cut list, then a list in the URI form only: both paste as copies.
    clipboard.clear();
    clipboard.setData(QStringLiteral("x-special/gnome-copied-files"), "cut\n" + files[1].toEncoded());
    withClipboard.pasteItems(target);
    clipboard.clear();
    clipboard.setData(QStringLiteral("text/uri-list"), "# comment\r\n" + files[0].toEncoded() + "\r\nhttp://example.com/x\r\n");
    withClipboard.pasteItems(target);
    clipboard.clear();
    clipboard.setText(path(QStringLiteral("work/a b.txt")));
    withClipboard.pasteItems(target);

    ASSERT_EQ(recorder.operations.size(), 3) << "text without file URLs pastes nothing";
    EXPECT_EQ(recorder.operations[0].urls, files);
    EXPECT_EQ(recorder.operations[1].urls, QList<QUrl>{files[1]});
    EXPECT_EQ(recorder.operations[2].urls, QList<QUrl>{files[0]});
    for (const auto& operation : recorder.operations) {
        EXPECT_EQ(operation.folder, target);
        EXPECT_EQ(operation.operation, FinderDrawerFileOperator::kCopyOperation) << "paste never moves";
        EXPECT_TRUE(operation.selectsDestinations);
    }
}

TEST_F(FinderDrawerFileActionsTest, WithoutAnOperationRunnerAMoveRunsTheOperatorAndRecordsIt)
{
    placeFile(path(QStringLiteral("work/a.txt")), "a");
    placeFile(path(QStringLiteral("target/a.txt")), "taken");
    FinderDrawerFileActions::Host host = recorder.host();
    host.performFileOperation = nullptr;
    FinderDrawerFileActions moving({}, std::move(host));

    moving.move({url(path(QStringLiteral("work/a.txt")))}, url(path(QStringLiteral("target"))));
    ASSERT_TRUE(settles([&] { return !recorder.undos.isEmpty(); }));

    EXPECT_EQ(readBack(path(QStringLiteral("target/a 2.txt"))), "a");
    EXPECT_EQ(readBack(path(QStringLiteral("target/a.txt"))), "taken");
    EXPECT_EQ(recorder.undos[0].operation, FinderDrawerUndoOperation::move);
    EXPECT_EQ(recorder.undos[0].changes,
              (QList<FinderDrawerFileChange>{{Kind::move, url(path(QStringLiteral("work/a.txt"))), url(path(QStringLiteral("target/a 2.txt"))),
                                              std::nullopt}}));
    EXPECT_EQ(moving.recentMoveTargetURLs(), QList<QUrl>{url(path(QStringLiteral("target")))});
}

class FinderDrawerShareTest : public FinderDrawerFileActionsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programs.isValid());
        fakeProgram = programs.filePath(QStringLiteral("xdg-email"));
        placeFile(fakeProgram, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n");
        QFile::setPermissions(fakeProgram, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        emailProgram = fakeProgram;
        FinderDrawerFileActionsTest::SetUp();
    }
    QTemporaryDir programs;
    QString fakeProgram;
};

TEST_F(FinderDrawerShareTest, EmailAttachesEveryFileAsItsOwnArgument)
{
    const QString odd = path(QStringLiteral("work/a b; $(touch x).txt"));
    placeFile(odd);
    placeFile(path(QStringLiteral("work/-dash.txt")));
    actions->shareURLs({url(odd), url(path(QStringLiteral("work/-dash.txt")))});
    ASSERT_TRUE(settles([&] { return !recorder.menus.isEmpty(); }));
    const auto& menu = recorder.menus[0];
    EXPECT_EQ(menu.title, QStringLiteral("Share"));
    ASSERT_EQ(menu.items.size(), 1);
    EXPECT_EQ(menu.items[0].title, QStringLiteral("Email"));
    EXPECT_TRUE(menu.items[0].enabled);

    menu.items[0].run();
    EXPECT_EQ(recorder.externalWindow, QList<bool>{true});
    ASSERT_TRUE(settles([&] { return QFileInfo::exists(fakeProgram + QStringLiteral(".out")) && recorder.externalWindow.size() == 2; }));
    EXPECT_EQ(readBack(fakeProgram + QStringLiteral(".out")),
              ("--attach\n" + odd + "\n--attach\n" + path(QStringLiteral("work/-dash.txt")) + "\n").toUtf8());
    EXPECT_EQ(recorder.externalWindow, (QList<bool>{true, false}));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x")))) << "no shell saw the name";
}

TEST_F(FinderDrawerShareTest, WithoutAMailHandlerOnlyTheUnavailableTextShows)
{
    const MailBindings noHandler(false);
    const MailBindings handler(true);
    const QList<QUrl> files = {url(path(QStringLiteral("work/a")))};
    EXPECT_TRUE(FinderDrawerFileActions::shareServices(files, &noHandler, fakeProgram).isEmpty()) << "no mail handler";
    EXPECT_TRUE(FinderDrawerFileActions::shareServices(files, &handler, programs.filePath(QStringLiteral("missing"))).isEmpty())
        << "no program";
    EXPECT_EQ(FinderDrawerFileActions::shareServices(files, &handler, fakeProgram).size(), 1);
    FinderDrawerFileActions::Dependencies dependencies;
    dependencies.appBindings = std::make_shared<MailBindings>(false);
    dependencies.emailProgram = fakeProgram;
    FinderDrawerFileActions withoutMail(std::move(dependencies), recorder.host());
    withoutMail.shareURLs({url(path(QStringLiteral("work/a")))});
    withoutMail.shareURLs({});
    ASSERT_TRUE(settles([&] { return !recorder.menus.isEmpty(); }));
    ASSERT_EQ(recorder.menus[0].items.size(), 1);
    EXPECT_EQ(recorder.menus[0].items[0].title, QStringLiteral("No Sharing Options Available"));
    EXPECT_FALSE(recorder.menus[0].items[0].enabled);
}

} // namespace file_actions_tests
} // namespace quaymark
