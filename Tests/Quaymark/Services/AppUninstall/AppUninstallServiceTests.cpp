#include "Quaymark/Services/AppUninstall/AppUninstallTestSupport.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/AppUninstall/AppUninstallService.hpp"

#include <QTemporaryDir>
#include <QThread>

#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

const QString inUseText = "The file is in use. Quit the related app and try again.";
const QString lockedText = "The file is locked. Unlock it and try again.";
const QString moveFailureText = "Couldn't move the item to Trash.";
const QString helperFailureText = "The background uninstall service couldn't move the item to Trash.";

TEST(AppUninstallServiceTexts, FailureMessagesFollowTheErrorThenTheTrimmedFallback)
{
    struct Case {
        std::optional<std::error_code> error;
        QString fallback;
        QString expected;
    };
    const Case cases[] = {
        {std::make_error_code(std::errc::device_or_resource_busy), "Device busy", inUseText},
        {std::make_error_code(std::errc::text_file_busy), "", inUseText},
        {make_error_code(AppUninstallFileError::locked), "Operation not permitted", lockedText},
        {std::make_error_code(std::errc::io_error), "  Input/output error \n", "Couldn't move to Trash: Input/output error"},
        {std::nullopt, " \n\t", moveFailureText},
        {std::nullopt, "", moveFailureText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUninstallService::failureMessage(c.error, c.fallback), c.expected) << c.fallback.toStdString();
}

TEST(AppUninstallServiceTexts, PermissionWordsInEitherLanguageAndAnyCaseCountAsRefusals)
{
    const std::pair<QString, bool> cases[] = {
        {"Operation not permitted", true},       {"PERMISSION DENIED by policy", true},
        {"You don\u2019t have permission", true}, {"You don't have permission", true},
        {"Not Authorized", true},                 {"action not permitted here", true},
        {"没有权限访问", true},                   {"系统不允许", true},
        {"请求被拒绝", true},                     {"No such file or directory", false},
        {"", false},
    };
    for (const auto& [text, blocked] : cases)
        EXPECT_EQ(AppUninstallService::isPermissionBlockedMessage(text), blocked) << text.toStdString();
    EXPECT_TRUE(AppUninstallService::isPermissionBlockedError(std::make_error_code(std::errc::permission_denied), {}));
    EXPECT_TRUE(AppUninstallService::isPermissionBlockedError(std::make_error_code(std::errc::operation_not_permitted), {}));
    EXPECT_TRUE(AppUninstallService::isPermissionBlockedError(std::make_error_code(std::errc::io_error), "Permission Denied"));
    EXPECT_FALSE(AppUninstallService::isPermissionBlockedError(std::make_error_code(std::errc::io_error), "Input/output error"));
}

TEST(AppUninstallServiceLists, NestedItemsGoWithTheirFolderAndPermissionsAreAskedInOrder)
{
    const QList<AppUninstallItem> items = {uninstallItem("/a/b/c"), uninstallItem("/a/bc"), uninstallItem("/a/b"),
                                           uninstallItem("/x/"), uninstallItem("/x/y")};
    QStringList kept;
    for (const AppUninstallItem& item : AppUninstallService::prunedNestedItems(items))
        kept.append(item.path);
    EXPECT_EQ(kept, (QStringList{"/x/", "/a/b", "/a/bc"}));

    EXPECT_EQ(AppUninstallService::firstPermissionRequirement({}), std::nullopt);
    AppUninstallFailure disk{"1", "/1", "m", AppUninstallPermissionRequirement::fullDiskAccess};
    AppUninstallFailure helper{"2", "/2", "m", AppUninstallPermissionRequirement::appBackgroundActivity};
    AppUninstallFailure plain{"3", "/3", "m", std::nullopt};
    EXPECT_EQ(AppUninstallService::firstPermissionRequirement({plain, disk, helper}), AppUninstallPermissionRequirement::appBackgroundActivity);
    EXPECT_EQ(AppUninstallService::firstPermissionRequirement({plain, disk}), AppUninstallPermissionRequirement::fullDiskAccess);
    EXPECT_EQ(AppUninstallService::firstPermissionRequirement({plain}), std::nullopt);
}

class AppUninstallServiceMoveTest : public ::testing::Test {
protected:
    AppUninstallMoveEnvironment environment()
    {
        AppUninstallMoveEnvironment result;
        result.recycler = recycler;
        result.helper = &helper;
        result.scheduler = &scheduler;
        result.fileQueue = &queue;
        result.effectiveUserID = geteuid();
        return result;
    }

    std::optional<AppUninstallFailure> move(const AppUninstallItem& item)
    {
        const auto result = runUninstallTask(AppUninstallService::moveItemToTrash(item, environment()), scheduler);
        EXPECT_TRUE(result.has_value()) << "the move never ended";
        return result.value_or(std::nullopt);
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    SerialQueue queue{QStringLiteral("uninstall-test-moves")};
    std::shared_ptr<UninstallScriptedRecycler> recycler = std::make_shared<UninstallScriptedRecycler>();
    UninstallScriptedHelper helper;
};

TEST_F(AppUninstallServiceMoveTest, TheOutcomeIsWhatIsLeftAtThePathAndRefusalsGoToTheHelper)
{
    using Act = UninstallScriptedRecycler::Act;
    struct Case {
        const char* name;
        Act act;
        int errorNumber;
        QString errorText;
        bool helperAsked;
        std::optional<QString> failure; // the message, none: moved
    };
    const Case cases[] = {
        {"moved", Act::move, 0, {}, false, std::nullopt},
        {"success claimed, item left", Act::claimSuccess, 0, {}, false, moveFailureText},
        {"error, yet gone", Act::refuseButMove, EIO, "Input/output error", false, std::nullopt},
        {"access denied", Act::refuse, EACCES, "Permission denied", true, std::nullopt},
        {"other error with the words", Act::refuse, EIO, "permission DENIED by the server", true, std::nullopt},
        {"busy", Act::refuse, EBUSY, "Device or resource busy", false, inUseText},
        {"plain error", Act::refuse, EIO, "Input/output error", false, "Couldn't move to Trash: Input/output error"},
    };
    for (const Case& c : cases) {
        const QString path = makeUninstallFile(dir.filePath(QString::fromUtf8(c.name)));
        recycler->act = [&](const QString&) { return c.act; };
        recycler->refusalErrno = c.errorNumber;
        recycler->refusalText = c.errorText;
        helper.asked.clear();
        const auto failure = move(uninstallItem(path));
        EXPECT_EQ(failure ? std::optional(failure->message) : std::nullopt, c.failure) << c.name;
        EXPECT_EQ(!helper.asked.isEmpty(), c.helperAsked) << c.name;
        EXPECT_EQ(QFileInfo::exists(path), c.failure.has_value()) << c.name;
    }
}

TEST_F(AppUninstallServiceMoveTest, ItemsNotTheUsersOwnGoToTheHelperWithoutADirectAttempt)
{
    const QString bundle = "/Applications/Editor.app";
    EXPECT_TRUE(AppUninstallService::requiresPrivilegedHelperFirst(uninstallItem(bundle), geteuid()));
    const QString own = makeUninstallFile(dir.filePath("own.txt"));
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(own).constData(), &status), 0);
    // Owned by root while the program is someone else: the helper first.
    EXPECT_EQ(AppUninstallService::requiresPrivilegedHelperFirst(uninstallItem(own), status.st_uid + 1), status.st_uid == 0);
    EXPECT_FALSE(AppUninstallService::requiresPrivilegedHelperFirst(uninstallItem(own), status.st_uid));
    if (status.st_uid == 0) {
        AppUninstallMoveEnvironment env = environment();
        env.effectiveUserID = 1000;
        const auto failure = runUninstallTask(AppUninstallService::moveItemToTrash(uninstallItem(own), env), scheduler);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, std::nullopt);
        EXPECT_TRUE(recycler->asked.isEmpty());
        EXPECT_EQ(helper.asked, QStringList{own});
    }
}

TEST_F(AppUninstallServiceMoveTest, AFailingHelperNamesItsPermissionOnlyWhileItsDaemonIsNotEnabled)
{
    recycler->act = [](const QString&) { return UninstallScriptedRecycler::Act::refuse; };
    recycler->refusalErrno = EACCES;
    helper.answer = [](const QString&) { return AppUninstallHelperResult{false, std::nullopt, 5, {}, false}; };
    const QString path = makeUninstallFile(dir.filePath("kept.txt"));
    for (const bool enabled : {false, true}) {
        helper.enabled = enabled;
        const auto failure = move(uninstallItem(path));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, helperFailureText);
        EXPECT_EQ(failure->requiredPermission,
                  enabled ? std::nullopt : std::optional(AppUninstallPermissionRequirement::appBackgroundActivity));
    }
    helper.answer = [](const QString&) { return AppUninstallHelperResult{false, std::nullopt, 6, "The item is locked (immutable).", false}; };
    EXPECT_EQ(move(uninstallItem(path))->message, "The item is locked (immutable).");
}

TEST_F(AppUninstallServiceMoveTest, AHelperThatNeverTookTheRequestLeavesTheDirectMovesOwnCauseOnTheRow)
{
    const QString noHelper = QString::fromUtf8("Quaymark's uninstall helper didn't respond：No such file or directory");
    struct Case {
        const char* name;
        int errorNumber;
        QString errorText;
        bool hasHelper;
        AppUninstallHelperResult answer;
        QString expected;
    };
    const Case cases[] = {
        {"not installed", EPERM, "Operation not permitted", true, {false, std::nullopt, 5, noHelper, false, true},
         "Couldn't move to Trash: Operation not permitted"},
        {"answered by another user", EACCES, "Permission denied", true,
         {false, std::nullopt, 5, "The program answering as Quaymark's uninstall helper doesn't run as root, so Quaymark didn't use it.", false, true},
         "Couldn't move to Trash: Permission denied"},
        {"no helper at all", EPERM, "Operation not permitted", false, {}, "Couldn't move to Trash: Operation not permitted"},
        // A helper that took the request and refused it has the last word.
        {"refused by the helper", EPERM, "Operation not permitted", true,
         {false, std::nullopt, 6, "The item is locked against changes.", false, false}, "The item is locked against changes."},
    };
    recycler->act = [](const QString&) { return UninstallScriptedRecycler::Act::refuse; };
    helper.enabled = false;
    for (const Case& c : cases) {
        const QString path = makeUninstallFile(dir.filePath(QString::fromUtf8(c.name)));
        recycler->refusalErrno = c.errorNumber;
        recycler->refusalText = c.errorText;
        helper.asked.clear();
        helper.answer = [&c](const QString&) { return c.answer; };
        AppUninstallMoveEnvironment env = environment();
        if (!c.hasHelper)
            env.helper = nullptr;
        const auto failure = runUninstallTask(AppUninstallService::moveItemToTrash(uninstallItem(path), env), scheduler);
        ASSERT_TRUE(failure.has_value()) << c.name;
        ASSERT_TRUE(failure->has_value()) << c.name;
        EXPECT_EQ((*failure)->message, c.expected) << c.name;
        EXPECT_EQ(helper.asked.size(), c.hasHelper ? 1 : 0) << c.name;
        // Allowing the helper would still let it try.
        EXPECT_EQ((*failure)->requiredPermission, AppUninstallPermissionRequirement::appBackgroundActivity) << c.name;
        EXPECT_TRUE(QFileInfo::exists(path)) << c.name;
    }
}

TEST_F(AppUninstallServiceMoveTest, WhereTheHelperWasTheOneWayLeftItsAbsenceIsNamed)
{
    const QString folder = dir.filePath("theirs");
    const QString path = makeUninstallFile(QDir(folder).filePath("kept.txt"));
    AppUninstallMoveEnvironment env = environment();
    // Not the program's user's to move: owned by root while the program is someone else, or, when
    // the test is not root, in a folder the user may not write.
    if (geteuid() == 0)
        env.effectiveUserID = 1000;
    else
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(AppUninstallService::requiresPrivilegedHelperFirst(uninstallItem(path), env.effectiveUserID));
    const QString noHelper = QString::fromUtf8("Quaymark's uninstall helper didn't respond：No such file or directory");
    helper.answer = [&](const QString&) { return AppUninstallHelperResult{false, std::nullopt, 5, noHelper, false, true}; };
    helper.enabled = false;
    const auto failure = runUninstallTask(AppUninstallService::moveItemToTrash(uninstallItem(path), env), scheduler);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(failure.has_value());
    ASSERT_TRUE(failure->has_value());
    EXPECT_EQ((*failure)->message, noHelper);
    EXPECT_EQ((*failure)->requiredPermission, AppUninstallPermissionRequirement::appBackgroundActivity);
    EXPECT_TRUE(recycler->asked.isEmpty());
    EXPECT_EQ(helper.asked, QStringList{path});
}

TEST_F(AppUninstallServiceMoveTest, AHelperThatTimedOutIsGivenAboutTwoSecondsToFinish)
{
    recycler->act = [](const QString&) { return UninstallScriptedRecycler::Act::refuse; };
    recycler->refusalErrno = EPERM;
    for (const auto& [lateBy, moved] : {std::pair{Duration(1500), true}, std::pair{Duration(3000), false}}) {
        const QString path = makeUninstallFile(dir.filePath(QString("late-%1").arg(lateBy.count())));
        helper.answer = [&, path, lateBy](const QString&) {
            scheduler.after(lateBy, nullptr, [path] { QFile::remove(path); });
            return AppUninstallHelperResult{false, std::nullopt, 0, "The background uninstall service didn't respond in time.", true};
        };
        const auto failure = move(uninstallItem(path));
        EXPECT_EQ(!failure, moved) << lateBy.count();
        if (failure) {
            EXPECT_EQ(failure->message, "The background uninstall service didn't respond in time.");
        }
    }
}

TEST_F(AppUninstallServiceMoveTest, TheLateMoveWaitLooksOnceWithNoAttemptsAndSeesADanglingLinkAsPresent)
{
    const QString link = dir.filePath("dangling");
    ASSERT_EQ(symlink("/nonexistent/target", QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(AppUninstallService::fileExistsOrSymlink(link));
    const auto atOnce = runUninstallTask(AppUninstallService::waitForLateHelperMove(link, 0, scheduler), scheduler, Duration(0), 3);
    ASSERT_TRUE(atOnce.has_value());
    EXPECT_FALSE(*atOnce);
    const auto gone = runUninstallTask(AppUninstallService::waitForLateHelperMove(dir.filePath("never-there"), 20, scheduler),
                                       scheduler, Duration(0), 3);
    ASSERT_TRUE(gone.has_value());
    EXPECT_TRUE(*gone);
    // A dangling link is moved like any item.
    EXPECT_EQ(move(uninstallItem(link)), std::nullopt);
    EXPECT_EQ(recycler->asked.last(), link);
}

} // namespace

namespace {

TEST(AppUninstallServiceSystem, TheSystemsOwnApplicationsAreNeverOffered)
{
    const std::pair<QString, bool> cases[] = {
        {"/System/Applications", true},
        {"/System/Applications/Utilities/Terminal.app", true},
        {"/System/Library/CoreServices/Finder.app", true},
        {"/usr/share/applications/com.apple.Finder.desktop", true}, // a critical id in any letter case
        {"/usr/share/applications/org.example.Editor.desktop", false},
        {"/System/ApplicationsExtra/Tool.app", false},
        {"/opt/editor/editor.desktop", false},
    };
    for (const auto& [path, system] : cases)
        EXPECT_EQ(AppUninstallService::isSystemApplication(QUrl::fromLocalFile(path)), system) << path.toStdString();
}

TEST(AppUninstallServiceScan, TheStreamEndsWithScanCompleteAndStopsWhenItGoes)
{
    QTemporaryDir home;
    const QString entry = makeUninstallFile(home.filePath(".local/share/applications/org.example.Editor.desktop"));
    makeUninstallFile(home.filePath(".config/org.example.Editor/settings.ini"));
    AppUninstallTarget target;
    target.id = entry;
    target.name = "Editor";
    target.bundleIdentifier = "org.example.Editor";
    target.appURL = QUrl::fromLocalFile(entry);
    auto stream = AppUninstallService::scanUpdates(target, AppUninstallRoots::underHome(home.path(), home.filePath("root")),
                                                   AppUninstallScanner::defaultStages());
    QList<AppUninstallScanUpdate> updates;
    QObject::connect(stream.get(), &AppUninstallScanStream::updated, [&](const AppUninstallScanUpdate& update) { updates.append(update); });
    for (int i = 0; i < 1000 && (updates.isEmpty() || !updates.last().isFinished); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_FALSE(updates.isEmpty());
    EXPECT_TRUE(updates.last().isFinished);
    EXPECT_EQ(updates.last().status, "Scan Complete");
    for (qsizetype i = 0; i + 1 < updates.size(); ++i)
        EXPECT_FALSE(updates[i].isFinished);
    QStringList paths;
    for (const AppUninstallItem& item : updates.last().items)
        paths.append(item.path);
    EXPECT_TRUE(paths.contains(home.filePath(".config/org.example.Editor"))) << paths.join(' ').toStdString();
    // A stream that goes before its scan ends delivers nothing more.
    auto second = AppUninstallService::scanUpdates(target, AppUninstallRoots::underHome(home.path(), home.filePath("root")),
                                                   AppUninstallScanner::defaultStages());
    int late = 0;
    QObject::connect(second.get(), &AppUninstallScanStream::updated, [&](const AppUninstallScanUpdate&) { ++late; });
    second.reset();
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(late, 0);
}

} // namespace
