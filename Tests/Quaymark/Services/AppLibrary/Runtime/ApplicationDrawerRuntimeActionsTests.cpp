#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeActions.hpp"

#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeService.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quaymark {
namespace runtime_actions_tests {

using namespace runtime_fakes;
using Actions = ApplicationDrawerRuntimeActions;
using Kind = ApplicationDrawerRuntimeKind;

class RecordingAlerts final : public ApplicationDrawerRuntimeAlerts {
public:
    QStringList shown; // titles
    QList<std::function<void(bool)>> pending;
    QStringList confirmations;

    void show(const QString& title, const QString&) override { shown.append(title); }
    void confirm(const QString& title, const QString& message, const QString&, const QString&, std::function<void(bool)> answered) override
    {
        confirmations.append(title + QLatin1Char('|') + message);
        pending.append(std::move(answered));
    }
};

ApplicationDrawerRuntimeItem itemOf(const QString& id, const QString& name, Kind kind, const QList<RunningApplication>& processes)
{
    ApplicationDrawerRuntimeItem item;
    item.app.id = id;
    item.app.name = name;
    item.app.appURL = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
    item.kind = kind;
    item.runningApplications = processes;
    return item;
}

QStringList titles(const ActionMenu& menu)
{
    QStringList result;
    for (const ActionMenuItem& entry : menu.items)
        result.append(entry.isSeparator ? QStringLiteral("-") : entry.title + (entry.enabled ? "" : " (off)"));
    return result;
}

const ActionMenuItem& quitEntry(const ActionMenu& menu)
{
    return menu.items.last();
}

class RuntimeActions : public ::testing::Test {
protected:
    std::shared_ptr<FakeRuntimeWorkspace> workspace = std::make_shared<FakeRuntimeWorkspace>();
    platform::SimulatedProcessRecords records;
    ManualScheduler scheduler;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    int refreshes = 0;
    int settingsOpened = 0;
    int drawerClosed = 0;
    int rescans = 0;
    QStringList revealed;
    QStringList copied;
    bool revealWorks = true;
    std::unique_ptr<Actions> actions;
    RunningApplication notes = process(20, "com.example.notes", "/Applications/Notes.app");
    ApplicationDrawerRuntimeItem notesItem = itemOf("bundle:com.example.notes", "Notes", Kind::program, {notes});

    void SetUp() override
    {
        workspace->applications = {notes};
        Actions::Dependencies deps;
        deps.workspace = workspace;
        deps.scheduler = &scheduler;
        deps.environment = environment(*workspace, records);
        deps.alerts = alerts;
        deps.reveal = [this](const QUrl& url) {
            revealed.append(url.toLocalFile());
            return revealWorks;
        };
        deps.copyText = [this](const QString& text) { copied.append(text); };
        deps.openSettings = [this] { ++settingsOpened; };
        deps.closeDrawerAfterOpen = [this] { ++drawerClosed; };
        deps.forceLibraryRescan = [this] { ++rescans; };
        actions = std::make_unique<Actions>(std::move(deps));
    }

    Actions::Refresh refresh()
    {
        return [this] { ++refreshes; };
    }
    void quitNotes() { actions->quitRuntimeItem(notesItem.app, notesItem, refresh()); }
    bool marked() const { return actions->forceQuitRequestedAppIDs().contains(notesItem.app.id); }
};

TEST_F(RuntimeActions, TheMenuOffersOpenRevealCopyAndQuit)
{
    EXPECT_EQ(titles(actions->menu(notesItem, refresh())), (QStringList{"Open", "-", "Show in Finder", "Copy Path", "-", "Quit"}));
}

TEST_F(RuntimeActions, AHelperWithoutOwnerCannotOpenItsMainApp)
{
    ApplicationDrawerRuntimeItem helper = itemOf("runtime:bundle:h", "Indexer", Kind::helper, {process(30, "h", "/home/ada/h.app")});
    EXPECT_EQ(titles(actions->menu(helper, refresh())).first(), "Main App: Unknown (off)");
    actions->open(helper);
    EXPECT_EQ(alerts->shown, QStringList{"Main App Unknown"});
    EXPECT_TRUE(workspace->opened.isEmpty());

    helper.ownerAppURL = QUrl::fromLocalFile("/Applications/Sync.app");
    helper.ownerName = QStringLiteral("Sync");
    EXPECT_EQ(titles(actions->menu(helper, refresh())).first(), "Open Main App: Sync");
    actions->open(helper);
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->opened, QStringList{"/Applications/Sync.app"});
    EXPECT_EQ(drawerClosed, 1);
}

TEST_F(RuntimeActions, ThisProgramOpensTheSettingsAndIsNeverQuit)
{
    RunningApplication self = process(1000, "org.quaymark.Quaymark", "/usr/share/applications/quaymark.desktop");
    workspace->applications.append(self);
    const ApplicationDrawerRuntimeItem item = itemOf("runtime:bundle:org.quaymark.Quaymark", "Quaymark", Kind::menuBar, {self});
    EXPECT_EQ(titles(actions->menu(item, refresh())).last(), "Quit (off)");
    actions->open(item);
    EXPECT_EQ(settingsOpened, 1);
    actions->quitRuntimeItem(item.app, item, refresh());
    EXPECT_EQ(alerts->shown, QStringList{"Can't Quit Here"});
    actions->forceQuitRuntimeItem(item.app, item, refresh());
    EXPECT_TRUE(workspace->terminated.isEmpty());
    EXPECT_TRUE(workspace->forceTerminated.isEmpty());
}

TEST_F(RuntimeActions, AFailedOpenTellsTheUser)
{
    workspace->openFails = true;
    actions->open(notesItem);
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts->shown, QStringList{"App Didn't Open"});
    EXPECT_EQ(drawerClosed, 0);
}

TEST_F(RuntimeActions, RevealAndCopyUseTheRunningBundleAndAFailedRevealRescans)
{
    RunningApplication moved = process(20, "com.example.notes", "/home/ada/Applications/./Notes.app");
    ApplicationDrawerRuntimeItem item = itemOf("bundle:com.example.notes", "Notes", Kind::program, {process(21, "", ""), moved});
    actions->copyPath(item);
    actions->revealInFinder(item);
    EXPECT_EQ(copied, QStringList{"/home/ada/Applications/Notes.app"});
    EXPECT_EQ(revealed, QStringList{"/home/ada/Applications/Notes.app"});
    revealWorks = false;
    actions->revealInFinder(itemOf("bundle:x", "Gone", Kind::program, {process(22, "", "")}));
    EXPECT_EQ(revealed.last(), "/Applications/Gone.app");
    EXPECT_EQ(alerts->shown, QStringList{"App Not Found"});
    EXPECT_EQ(rescans, 1);
}

TEST_F(RuntimeActions, AQuitIsConfirmedFirstWithTheKindsMessage)
{
    actions->confirmQuit(notesItem.app, notesItem, refresh());
    ASSERT_EQ(alerts->pending.size(), 1);
    EXPECT_EQ(alerts->confirmations, QStringList{"Quit “Notes”?|The app will close."});
    EXPECT_TRUE(workspace->terminated.isEmpty());
    alerts->pending[0](false);
    EXPECT_TRUE(workspace->terminated.isEmpty());
    actions->confirmQuit(notesItem.app, notesItem, refresh());
    alerts->pending[1](true);
    EXPECT_EQ(workspace->terminated, QList<qint32>{20});
}

// The mark's state table: quit, time, what the processes do, and what the next menu offers.
TEST_F(RuntimeActions, AnAppThatQuitsWithinTheCheckIsNeverMarked)
{
    quitNotes();
    scheduler.advance(seconds(1.0)); // past the short check of 0.32 s, still quitting
    EXPECT_FALSE(marked());
    workspace->end(20);
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(marked());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(RuntimeActions, AnAppStillRunningAfterTheCheckIsMarkedUntilItsProcessEnds)
{
    quitNotes();
    scheduler.advance(seconds(2.4));
    EXPECT_FALSE(marked());
    scheduler.advance(seconds(0.2));
    EXPECT_TRUE(marked());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(actions->forceQuitRequestedPids(notesItem.app.id), QList<qint32>{20});
    EXPECT_EQ(titles(actions->menu(notesItem, refresh())).last(), "Force Quit");

    workspace->end(20); // finishes quitting after its save dialog
    EXPECT_FALSE(marked());
    workspace->applications = {process(21, "com.example.notes", "/Applications/Notes.app")};
    const ApplicationDrawerRuntimeItem relaunched = itemOf(notesItem.app.id, "Notes", Kind::program, workspace->applications);
    EXPECT_EQ(titles(actions->menu(relaunched, refresh())).last(), "Quit");
}

TEST_F(RuntimeActions, TheMenuDropsAMarkWhoseProcessesAreGoneUnannounced)
{
    quitNotes();
    scheduler.advance(seconds(3));
    ASSERT_TRUE(marked());
    workspace->end(20, false);
    workspace->applications = {process(21, "com.example.notes", "/Applications/Notes.app")};
    const ApplicationDrawerRuntimeItem relaunched = itemOf(notesItem.app.id, "Notes", Kind::program, workspace->applications);
    EXPECT_EQ(titles(actions->menu(relaunched, refresh())).last(), "Quit");
    EXPECT_FALSE(marked());
}

TEST_F(RuntimeActions, AMenuBuiltBeforeTheMarkKeepsItsConfirmedQuit)
{
    const ActionMenu before = actions->menu(notesItem, refresh());
    quitNotes();
    scheduler.advance(seconds(3));
    ASSERT_TRUE(marked());
    quitEntry(before).run();
    EXPECT_EQ(alerts->pending.size(), 1);
    EXPECT_TRUE(workspace->forceTerminated.isEmpty());
}

TEST_F(RuntimeActions, AMarkedForceQuitKillsOnlyTheProcessesAskedToQuit)
{
    quitNotes();
    scheduler.advance(seconds(3));
    ASSERT_TRUE(marked());
    const RunningApplication second = process(22, "com.example.notes", "/Applications/Notes.app");
    workspace->applications.append(second);
    const ApplicationDrawerRuntimeItem both = itemOf(notesItem.app.id, "Notes", Kind::program, {notes, second});
    const ActionMenu menu = actions->menu(both, refresh());
    ASSERT_EQ(quitEntry(menu).title, "Force Quit");
    quitEntry(menu).run();
    EXPECT_TRUE(alerts->pending.isEmpty());
    EXPECT_EQ(workspace->forceTerminated, QList<qint32>{20});
    scheduler.advance(seconds(0.2));
    EXPECT_FALSE(marked());
    EXPECT_TRUE(alerts->shown.isEmpty());
}

TEST_F(RuntimeActions, AForceQuitThatDoesNotTakeKeepsTheMarkAndSaysSo)
{
    quitNotes();
    scheduler.advance(seconds(3));
    workspace->survivesForceQuit.insert(20);
    const int before = refreshes;
    actions->forceQuitRuntimeItem(notesItem.app, notesItem, refresh());
    scheduler.advance(seconds(11.9));
    EXPECT_TRUE(alerts->shown.isEmpty());
    scheduler.advance(seconds(0.4));
    EXPECT_EQ(alerts->shown, QStringList{"Force Quit Didn't Finish"});
    EXPECT_EQ(refreshes, before + 1);
    EXPECT_TRUE(marked());
}

TEST_F(RuntimeActions, AForceQuitWithNothingRunningClearsTheMarkWithoutRefresh)
{
    quitNotes();
    scheduler.advance(seconds(3));
    ASSERT_TRUE(marked());
    const int before = refreshes;
    workspace->end(20, false);
    actions->forceQuitRuntimeItem(notesItem.app, notesItem, refresh());
    EXPECT_FALSE(marked());
    EXPECT_EQ(refreshes, before);
    EXPECT_TRUE(workspace->forceTerminated.isEmpty());
}

TEST_F(RuntimeActions, AQuitOfEndedProcessesDoesNothing)
{
    workspace->end(20, false);
    quitNotes();
    scheduler.advance(seconds(5));
    EXPECT_TRUE(workspace->terminated.isEmpty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_FALSE(marked());
}

} // namespace runtime_actions_tests
} // namespace quaymark
