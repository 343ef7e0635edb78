#include "Services/Apps/AppTerminationWaiter.hpp"
#include "Services/Apps/SavedApplicationStateFolders.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Stores/AppState/AppStateEnvironment.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "RunningAppsTestBench.hpp"

#include <QDir>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace desktopbuilder;
using namespace std::chrono_literals;

namespace {

const QString editorID = QStringLiteral("com.example.Editor");
const QString finderID = QStringLiteral("com.apple.finder");
const QStringList restoreSession{QStringLiteral("--restore-last-session")};

SimulatedDesktopState terminationDesktopState()
{
    auto state = trustedState();
    state.applications = {app(30, "com.example.term", "Term"), app(31, "com.example.term", "Term"),
                          app(40, "com.example.mail", "Mail"), app(50, editorID, "Editor"),
                          app(60, finderID, "Finder", "/System/Library/CoreServices/Finder.app"),
                          app(0, "com.example.notes", "Notes")};
    state.windows = {window(1, 30, "Shell", QRectF(0, 0, 500, 400)), window(2, 50, "Draft", QRectF(20, 20, 600, 400)),
                     window(3, 60, "Documents", QRectF(40, 40, 700, 500)), window(4, 60, "Downloads", QRectF(60, 60, 700, 500))};
    return state;
}

void makeFolder(const QString& path, bool withFile = true)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
    if (withFile) {
        QFile file(path + QStringLiteral("/windows.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("saved");
    }
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class RunningAppTermination : public ::testing::Test {
protected:
    void build(SimulatedDesktopState state = terminationDesktopState()) { bench = std::make_unique<RunningAppsTestBench>(std::move(state)); }
    RunningAppsTestBench& b() { return *bench; }
    std::unique_ptr<RunningAppsTestBench> bench;
};

TEST_F(RunningAppTermination, QuitEndsEveryProcessOfTheEntryAndNothingElse)
{
    build();
    b().service->quit(b().entry("bundle:com.example.term"));
    EXPECT_FALSE(b().isRunning("com.example.term"));
    EXPECT_TRUE(b().isRunning("com.example.mail"));
    EXPECT_TRUE(b().isRunning(editorID));

    // No process has the entry's app ID any more: only its own pid is asked.
    RunningAppInfo stale = b().entry("bundle:com.example.mail");
    stale.id = QStringLiteral("bundle:com.example.renamed");
    b().service->quit(stale);
    EXPECT_FALSE(b().isRunning("com.example.mail"));
}

TEST_F(RunningAppTermination, ThisProgramAndStoppedEntriesAreNeverQuit)
{
    auto state = terminationDesktopState();
    // A process of this program that shares an application's identity, and the program itself.
    state.applications.append(app(RunningAppsTestBench::ownPID, "com.example.term", "Term"));
    build(state);
    const RunningAppInfo term = b().entry("bundle:com.example.term");
    b().service->quit(term);
    EXPECT_NE(b().desktop->runningApplication(RunningAppsTestBench::ownPID), nullptr);
    EXPECT_EQ(b().desktop->runningApplication(30), nullptr);

    RunningAppInfo self = b().entry("bundle:com.example.mail");
    self.pid = RunningAppsTestBench::ownPID;
    RunningAppInfo sameIdentifier = b().entry(QStringLiteral("bundle:") + editorID);
    sameIdentifier.bundleIdentifier = RunningAppsTestBench::ownBundleIdentifier;
    RunningAppInfo stopped = b().entry("bundle:com.example.mail");
    stopped.isRunning = false;
    for (const RunningAppInfo& app : {self, sameIdentifier, stopped}) {
        b().service->quit(app);
        b().service->forceQuit(app);
    }
    b().settle(20s);
    EXPECT_NE(b().desktop->runningApplication(RunningAppsTestBench::ownPID), nullptr);
    EXPECT_TRUE(b().isRunning("com.example.mail"));
    EXPECT_TRUE(b().isRunning(editorID));
    EXPECT_FALSE(b().runtime->keys().contains(RunningAppsService::freshLaunchAppIDsKey));
}

TEST_F(RunningAppTermination, ForceQuitEndsAnAskingApplicationDeletesItsSavedStateAndMarksAFreshLaunch)
{
    auto state = terminationDesktopState();
    state.applications[3].asksToSaveOnQuit = true;
    build(state);
    const QString root = b().savedStateRoot();
    makeFolder(root + "/com.example.Editor.savedState");
    makeFolder(root + "/Editor.savedState");
    makeFolder(root + "/com.example.mail.savedState");
    const RunningAppInfo editor = b().entry(QStringLiteral("bundle:") + editorID);

    // A polite quit leaves it asking whether to save.
    b().service->quit(editor);
    EXPECT_TRUE(b().isRunning(editorID));
    EXPECT_TRUE(b().desktop->hasSheet(2));

    b().service->forceQuit(editor);
    EXPECT_FALSE(b().isRunning(editorID));
    // Both the identifier's and the bundle name's folders go; another application's stays.
    EXPECT_EQ(entriesOf(root), QStringList{"com.example.mail.savedState"});
    EXPECT_EQ(b().runtime->value(RunningAppsService::freshLaunchAppIDsKey, QStringList()), QStringList{editor.id});

    // The next launch through the service is fresh, by "open -F -a" with the bundle's path.
    b().kept = {{"Editor", editorID, "/Applications/Editor.app"}};
    const RunningAppInfo kept = b().entry(editor.id);
    ASSERT_FALSE(kept.isRunning);
    b().service->activate(kept);
    b().settle();
    EXPECT_EQ(b().desktop->openCommand().invocations(), (QList<QStringList>{{"-F", "-a", "/Applications/Editor.app"}}));
    ASSERT_TRUE(b().isRunning(editorID));
    EXPECT_EQ(b().windowCount(b().pidOf(editorID)), 0);
    EXPECT_FALSE(b().runtime->keys().contains(RunningAppsService::freshLaunchAppIDsKey));
}

// On the user's own desktop a force quit ends the application and marks its fresh launch, but
// deletes nothing: no Linux program keeps its windows in the saved-state folder. The next launch
// is an ordinary one, with no argument a Linux program would take for a file.
TEST_F(RunningAppTermination, OnTheUsersOwnDesktopAForceQuitDeletesNoSavedStateAndTheNextLaunchIsPlain)
{
    bench = std::make_unique<RunningAppsTestBench>(terminationDesktopState(), false);
    const QString root = b().savedStateRoot();
    makeFolder(root + "/com.example.Editor.savedState");
    const RunningAppInfo editor = b().entry(QStringLiteral("bundle:") + editorID);
    b().service->forceQuit(editor);
    EXPECT_FALSE(b().isRunning(editorID));
    EXPECT_EQ(entriesOf(root), QStringList{"com.example.Editor.savedState"});
    EXPECT_EQ(entriesOf(root + "/com.example.Editor.savedState"), QStringList{"windows.plist"});
    EXPECT_EQ(b().runtime->value(RunningAppsService::freshLaunchAppIDsKey, QStringList()), QStringList{editor.id});

    b().kept = {{"Editor", editorID, "/Applications/Editor.app"}};
    const RunningAppInfo kept = b().entry(editor.id);
    ASSERT_FALSE(kept.isRunning);
    b().service->activate(kept);
    b().settle();
    EXPECT_TRUE(b().desktop->openCommand().invocations().isEmpty());
    ASSERT_TRUE(b().lastOpen().has_value());
    EXPECT_TRUE(b().lastOpen()->arguments.isEmpty());
    EXPECT_FALSE(b().lastOpen()->ignoresPersistentState);
    EXPECT_TRUE(b().isRunning(editorID));
    EXPECT_FALSE(b().runtime->keys().contains(RunningAppsService::freshLaunchAppIDsKey));
}

// The program's state builds the service so: deleting saved state only on the demo desktop.
TEST_F(RunningAppTermination, TheProgramsServiceClearsSavedStateOnlyOnTheDemoDesktop)
{
    build();
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own desktop" : "demo desktop");
        QuaymarkDesktopWords::setOwnDesktop(own);
        const AppStateEnvironment env = AppStateEnvironment::forPlatform(b().platform, b().scheduler, b().runtime.get());
        QuaymarkDesktopWords::setOwnDesktop(false);
        ASSERT_TRUE(env.runningAppsService);
        EXPECT_EQ(env.runningAppsService->clearsSavedApplicationState(), !own);
    }
}

TEST_F(RunningAppTermination, WithoutTheOpenCommandAFreshLaunchAsksTheWorkspaceToIgnoreSavedState)
{
    build();
    b().desktop->openCommand().setAvailable(false);
    b().kept = {{"Notes", QString("com.example.notes"), "/Applications/Notes.app"}};
    const RunningAppInfo notes = b().entry("bundle:com.example.notes");
    b().service->markForFreshLaunch(notes);
    EXPECT_TRUE(QCoro::waitFor(b().service->newWindow(notes)));
    b().settle();
    ASSERT_TRUE(b().lastOpen().has_value());
    EXPECT_TRUE(b().lastOpen()->ignoresPersistentState);
    EXPECT_EQ(b().lastOpen()->arguments, (QStringList{"-ApplePersistenceIgnoreState", "YES"}));
    ASSERT_TRUE(b().isRunning("com.example.notes"));
    EXPECT_EQ(b().windowCount(b().pidOf("com.example.notes")), 0);
}

TEST_F(RunningAppTermination, SavedStateFolderComesOnlyFromACheckedIdentifier)
{
    build();
    const QString root = b().savedStateRoot();
    struct Case {
        const char* name;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> bundlePath;
        QStringList folders; // below the root
    };
    const QList<Case> cases = {
        {"the identifier's and the bundle name's folders", editorID, QString("/Applications/Editor.app"),
         {"com.example.Editor.savedState", "Editor.savedState"}},
        {"only the last extension goes, a trailing slash is no name", editorID, QString("/Applications/My.Editor.app/"),
         {"com.example.Editor.savedState", "My.Editor.savedState"}},
        {"one folder when both names agree", editorID, QString("/Applications/com.example.Editor.app"),
         {"com.example.Editor.savedState"}},
        {"a bundle name with a line break names none", editorID, QString("/Applications/Ed\nitor.app"),
         {"com.example.Editor.savedState"}},
        {"a bundle without a base name names none", editorID, QString("/Applications/.app"),
         {"com.example.Editor.savedState"}},
        {"digits and dashes", QString("org.example-2.App3"), std::nullopt, {"org.example-2.App3.savedState"}},
        {"no bundle", editorID, std::nullopt, {"com.example.Editor.savedState"}},
        {"no identifier", std::nullopt, QString("/Applications/Editor.app"), {}},
        {"empty identifier", QString(), QString("/Applications/Editor.app"), {}},
        {"a separator in the identifier", QString("../../victim"), QString("/Applications/Editor.app"), {}},
        {"dots alone", QString(".."), std::nullopt, {}},
        {"a backslash", QString("com.example\\x"), std::nullopt, {}},
        {"a line break", QString("com.example.\nEditor"), std::nullopt, {}},
        {"a space", QString("com.example Editor"), std::nullopt, {}},
        {"an underscore", QString("com.example_Editor"), std::nullopt, {}},
        {"a non-ASCII letter", QString::fromUtf8("com.exämple.Editor"), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        RunningAppInfo info;
        info.bundleIdentifier = c.bundleIdentifier;
        if (c.bundlePath)
            info.bundleURL = QUrl::fromLocalFile(*c.bundlePath);
        QStringList expected;
        for (const QString& folder : c.folders)
            expected << root + "/" + folder;
        EXPECT_EQ(b().service->savedApplicationStateURLs(info), expected) << c.name;
    }
}

TEST_F(RunningAppTermination, DeletingSavedStateNeverLeavesTheFolderOrFollowsALink)
{
    build();
    const QString root = b().savedStateRoot();
    const QString outside = b().folder.filePath("Documents");
    makeFolder(outside);
    makeFolder(root, false);
    // A saved-state name that is a link to the user's documents, and one with a link inside.
    ASSERT_TRUE(QFile::link(outside, root + "/com.example.Editor.savedState"));
    makeFolder(root + "/com.example.mail.savedState");
    ASSERT_TRUE(QFile::link(outside, root + "/com.example.mail.savedState/shortcut"));
    // Names that would climb out of the folder.
    makeFolder(b().folder.filePath("victim.savedState"));

    RunningAppInfo editor;
    editor.bundleIdentifier = editorID;
    editor.bundleURL = QUrl::fromLocalFile("/Applications/Editor.app");
    b().service->clearSavedApplicationState(editor);
    RunningAppInfo mail;
    mail.bundleIdentifier = QStringLiteral("com.example.mail");
    b().service->clearSavedApplicationState(mail);
    RunningAppInfo climbing;
    climbing.bundleIdentifier = QStringLiteral("../victim");
    b().service->clearSavedApplicationState(climbing);

    EXPECT_EQ(entriesOf(root), QStringList{"com.example.Editor.savedState"}); // the link stays
    // The bundle name's folder is refused as a link too.
    ASSERT_TRUE(QFile::link(outside, root + "/Editor.savedState"));
    b().service->clearSavedApplicationState(editor);
    EXPECT_EQ(entriesOf(root), (QStringList{"Editor.savedState", "com.example.Editor.savedState"}));
    EXPECT_EQ(entriesOf(outside), QStringList{"windows.plist"});
    EXPECT_EQ(entriesOf(b().folder.filePath("victim.savedState")), QStringList{"windows.plist"});

    // The folder helper itself refuses what is not directly inside the root.
    EXPECT_FALSE(SavedApplicationStateFolders::discard(root, outside));
    EXPECT_FALSE(SavedApplicationStateFolders::discard(root, root + "/../victim.savedState"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/windows.plist"));
}

TEST_F(RunningAppTermination, FinderOnlyClosesItsWindowsOnQuitAndForceQuit)
{
    build();
    makeFolder(b().savedStateRoot() + "/com.apple.finder.savedState");
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "force quit" : "quit");
        b().desktop->openWindow(window(0, 60, "Recents", QRectF(80, 80, 700, 500)));
        const RunningAppInfo finder = b().entry(QStringLiteral("bundle:") + finderID);
        force ? b().service->forceQuit(finder) : b().service->quit(finder);
        b().settle();
        EXPECT_TRUE(b().isRunning(finderID));
        EXPECT_EQ(b().windowCount(60), 0);
        EXPECT_EQ(b().desktop->frontmostPid(), 60);
    }
    EXPECT_FALSE(b().runtime->keys().contains(RunningAppsService::freshLaunchAppIDsKey));
    EXPECT_TRUE(QFileInfo::exists(b().savedStateRoot() + "/com.apple.finder.savedState/windows.plist"));
    const auto& requests = b().desktop->scriptRunner().requests();
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().source, QStringLiteral("tell application \"Finder\"\n    close every Finder window\nend tell"));
    EXPECT_EQ(requests.last().timeout, std::optional<Duration>(RunningAppsService::finderScriptTimeout));
}

TEST_F(RunningAppTermination, WhenFinderDoesNotAnswerItsScriptItsKnownWindowsAreClosedOneByOne)
{
    for (const bool hangs : {true, false}) {
        SCOPED_TRACE(hangs ? "the script hangs" : "automation is denied");
        auto state = terminationDesktopState();
        if (!hangs)
            state.permissions.automation.insert(finderID, PermissionStatus::Denied);
        build(state);
        if (hangs)
            b().desktop->scriptRunner().setUnresponsive(finderID, true);
        b().service->quit(b().entry(QStringLiteral("bundle:") + finderID));
        b().settle();
        if (hangs) {
            // Nothing waits on the main thread: the windows stay until the script's time-out.
            EXPECT_EQ(b().windowCount(60), 2);
            b().settle(RunningAppsService::finderScriptTimeout - 1ms);
            EXPECT_EQ(b().windowCount(60), 2);
            b().settle(1ms);
        }
        EXPECT_EQ(b().windowCount(60), 0);
        EXPECT_TRUE(b().isRunning(finderID));
    }
}

TEST_F(RunningAppTermination, RelaunchOpensTheApplicationAgainOnceItHasEnded)
{
    auto state = terminationDesktopState();
    state.applications[2].quitDelay = 3100ms; // Mail takes a while
    build(state);
    const RunningAppInfo mail = b().entry("bundle:com.example.mail");
    b().service->relaunch(mail, restoreSession);
    b().settle(3000ms);
    EXPECT_EQ(b().pidOf("com.example.mail"), 40);
    EXPECT_FALSE(b().lastOpen().has_value());
    // It ends at 3.1 s; the check at 3.2 s sees it gone and opens it.
    b().settle(150ms);
    EXPECT_EQ(b().pidOf("com.example.mail"), 0);
    EXPECT_FALSE(b().lastOpen().has_value());
    b().settle(50ms);
    ASSERT_TRUE(b().lastOpen().has_value());
    EXPECT_EQ(b().lastOpen()->arguments, restoreSession);
    EXPECT_TRUE(b().lastOpen()->activates);
    EXPECT_NE(b().pidOf("com.example.mail"), 0);
    EXPECT_NE(b().pidOf("com.example.mail"), 40);
}

TEST_F(RunningAppTermination, ARelaunchWhoseApplicationDoesNotEndIsAbandonedAfterTwelveSeconds)
{
    for (const char* which : {"ignores the quit", "Finder"}) {
        SCOPED_TRACE(which);
        auto state = terminationDesktopState();
        state.applications[2].refusesToQuit = true;
        build(state);
        const bool finder = QLatin1String(which) == QLatin1String("Finder");
        const RunningAppInfo target = b().entry(finder ? QStringLiteral("bundle:") + finderID : QStringLiteral("bundle:com.example.mail"));
        b().service->relaunch(target, restoreSession);
        b().settle(11800ms);
        EXPECT_EQ(b().scheduler.pendingCount(), 1); // still checking
        b().settle(400ms);
        EXPECT_EQ(b().scheduler.pendingCount(), 0); // given up
        b().settle(60s);
        EXPECT_FALSE(b().lastOpen().has_value());
        EXPECT_EQ(b().pidOf(target.bundleIdentifier.value()), target.pid);
        if (finder) {
            EXPECT_EQ(b().windowCount(60), 0);
        }
    }
}

TEST_F(RunningAppTermination, RelaunchOfAStoppedEntryOpensItWithoutTheArguments)
{
    build();
    b().kept = {{"Notes", QString("com.example.notes"), "/Applications/Notes.app"}};
    const RunningAppInfo notes = b().entry("bundle:com.example.notes");
    b().service->relaunch(notes, restoreSession);
    b().settle();
    ASSERT_TRUE(b().lastOpen().has_value());
    EXPECT_TRUE(b().lastOpen()->arguments.isEmpty());
    EXPECT_TRUE(b().isRunning("com.example.notes"));

    // A marked one starts fresh; one without a bundle does nothing.
    b().desktop->quit(b().pidOf("com.example.notes"));
    b().service->markForFreshLaunch(notes);
    b().service->relaunch(notes, restoreSession);
    b().settle();
    EXPECT_EQ(b().desktop->openCommand().invocations().size(), 1);
    RunningAppInfo loose;
    loose.id = QStringLiteral("pid:77");
    loose.pid = 40;
    b().service->relaunch(loose, restoreSession);
    b().settle(13s);
    EXPECT_TRUE(b().isRunning("com.example.mail"));
}

} // namespace

namespace {

TEST(AppTerminationWaiterKeys, EveryKeyThatAppliesIsFormed)
{
    const QUrl bundle = QUrl::fromLocalFile("/Applications/./Editor.app/");
    EXPECT_EQ(AppTerminationWaiter::matchingIDs(QString("com.example.Editor"), bundle, 42),
              (QSet<QString>{"bundle:com.example.Editor", "path:/Applications/Editor.app", "pid:42"}));
    EXPECT_EQ(AppTerminationWaiter::matchingIDs(QString(), bundle, std::nullopt), QSet<QString>{"path:/Applications/Editor.app"});
    EXPECT_EQ(AppTerminationWaiter::matchingIDs(std::nullopt, std::nullopt, 7), QSet<QString>{"pid:7"});
    EXPECT_TRUE(AppTerminationWaiter::matchingIDs(std::nullopt, std::nullopt, std::nullopt).isEmpty());
}

} // namespace
