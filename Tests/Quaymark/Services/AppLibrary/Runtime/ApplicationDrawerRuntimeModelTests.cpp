#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <QCoreApplication>

#include <QSignalSpy>
#include <QThread>
#include <QTimeZone>

#include <mutex>
#include <semaphore>

#include <gtest/gtest.h>

namespace quaymark {
namespace runtime_model_tests {

using namespace runtime_fakes;
using Kind = ApplicationDrawerRuntimeKind;

class RuntimeModel : public ::testing::Test {
protected:
    std::shared_ptr<FakeRuntimeWorkspace> workspace = std::make_shared<FakeRuntimeWorkspace>();
    std::shared_ptr<platform::SimulatedProcessRecords> records = std::make_shared<platform::SimulatedProcessRecords>();
    LaunchpadAppInfo notes = libraryApp("Notes", "/usr/share/applications/notes.desktop", QStringLiteral("notes"));
    LaunchpadAppInfo maps = libraryApp("Maps", "/usr/share/applications/maps.desktop", QStringLiteral("maps"));
    QList<LaunchpadAppInfo> library{notes, maps};
    std::unique_ptr<ApplicationDrawerRuntimeModel> model;

    void SetUp() override
    {
        workspace->applications = {
            process(1000, "org.quaymark.Quaymark", "/usr/share/applications/quaymark.desktop", ActivationPolicy::Regular, "Quaymark"),
            process(70, "notes", "/usr/share/applications/notes.desktop"),
            process(80, "tray", "/Applications/Tray.app", ActivationPolicy::Accessory, "Tray"),
            process(90, "sync.agent", "/Applications/Sync.app/Contents/Library/Agent.app", ActivationPolicy::Prohibited, "Agent"),
        };
        workspace->applications[1].launchDate = QDateTime(QDate(2026, 12, 20), QTime(1, 0), QTimeZone::utc());
        ApplicationDrawerRuntimeModel::Sources sources;
        sources.workspace = workspace;
        sources.processRecords = records;
        sources.libraryApps = [this] { return library; };
        sources.environment = environment(*workspace, *records);
        model = std::make_unique<ApplicationDrawerRuntimeModel>(std::move(sources));
    }
    static QStringList names(const QList<LaunchpadAppInfo>& apps)
    {
        QStringList names;
        for (const LaunchpadAppInfo& app : apps)
            names << app.name;
        return names;
    }
};

TEST_F(RuntimeModel, ListsLibraryProgramsThenTheOthersByKindWithThisProgramInTheMenuBar)
{
    const ApplicationDrawerRuntimeState state = model->state(library);
    ASSERT_EQ(state.items.size(), 4);
    EXPECT_EQ(state.items[0].app.id, notes.id);
    EXPECT_EQ(state.items[0].kind, Kind::program);
    EXPECT_EQ(state.itemsByAppID.value(notes.id).launchDate, workspace->applications[1].launchDate);
    EXPECT_EQ(names(state.overview.group.apps), (QStringList{"Notes", "Quaymark", "Tray", "Agent"}));
    const QList<ApplicationDrawerGridSubsectionInfo> expected{
        {QStringLiteral("running-programs"), QStringLiteral("Dock"), 0, 1, std::nullopt},
        {QStringLiteral("running-menu-bar"), QStringLiteral("Menu Bar"), 1, 2, std::nullopt},
        {QStringLiteral("running-helpers"), QStringLiteral("Background Helpers"), 3, 1, std::nullopt}};
    EXPECT_EQ(state.overview.subsections, expected);
    EXPECT_EQ(state.itemsByAppID.value(state.overview.group.apps[3].id).ownerAppURL,
              std::optional(QUrl::fromLocalFile(QStringLiteral("/Applications/Sync.app"))));
    EXPECT_EQ(state.runningCount(), 4);
    EXPECT_EQ(state.extraItems.size(), 3);
    // This program is never a process of a library application.
    EXPECT_FALSE(model->runningIndex().applicationsByAppID().contains(QStringLiteral("bundle:org.quaymark.Quaymark")));
    EXPECT_EQ(state.lightState(notes), RunningStatusLightState::running());
    EXPECT_EQ(state.lightState(maps), std::nullopt);
}

TEST_F(RuntimeModel, BuildsTheIndexAgainOnlyAfterALaunchAQuitOrANewLibrary)
{
    (void)model->state(library);
    const int listings = workspace->listings;
    (void)model->state(library);
    (void)model->state({maps});
    EXPECT_EQ(model->indexBuilds(), 1);
    EXPECT_EQ(workspace->listings, listings) << "a section build lists no process";

    workspace->applications.append(process(71, "maps", "/usr/share/applications/maps.desktop"));
    Q_EMIT workspace->applicationLaunched(workspace->applications.last());
    ApplicationDrawerRuntimeState state = model->state(library);
    EXPECT_EQ(model->indexBuilds(), 2);
    EXPECT_EQ(state.lightState(maps), RunningStatusLightState::running());

    workspace->end(70);
    state = model->state(library);
    EXPECT_EQ(model->indexBuilds(), 3);
    EXPECT_FALSE(state.itemsByAppID.contains(notes.id));

    model->invalidate(); // the library published a new list
    (void)model->state(library);
    EXPECT_EQ(model->indexBuilds(), 4);
}

TEST_F(RuntimeModel, AProcessEndedUnannouncedLosesItsLightBeforeTheNextBuild)
{
    (void)model->state(library);
    workspace->end(70, false);
    const ApplicationDrawerRuntimeState state = model->state(library);
    EXPECT_EQ(model->indexBuilds(), 1);
    EXPECT_FALSE(state.itemsByAppID.contains(notes.id));
    EXPECT_EQ(state.lightState(notes), std::nullopt);
}

TEST_F(RuntimeModel, ReadsAtMostTheBoundOfProcesses)
{
    workspace->applications.clear();
    for (qsizetype i = 0; i <= ApplicationDrawerRuntimeModel::maximumRunningApplications; ++i)
        workspace->applications.append(process(qint32(20000 + i), QStringLiteral("org.example.tool%1").arg(i),
                                               QStringLiteral("/Applications/Tool%1.app").arg(i)));
    // The one past the bound is the library's: it is never read.
    workspace->applications.last() = process(70, "notes", "/usr/share/applications/notes.desktop");
    const ApplicationDrawerRuntimeState state = model->state(library);
    EXPECT_EQ(state.extraItems.size(), ApplicationDrawerRuntimeModel::maximumRunningApplications);
    EXPECT_FALSE(state.itemsByAppID.contains(notes.id));
}

// A process table that notes the threads it is read on; its first read of `gatePid` can wait
// for a gate after reading.
class NotingProcessRecords final : public platform::ProcessRecords {
public:
    explicit NotingProcessRecords(const platform::ProcessRecords& table) : m_table(table) {}
    std::optional<platform::ProcessRecord> record(qint32 pid) const override
    {
        {
            const std::lock_guard lock(m_mutex);
            ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? m_mainThreadReads : m_otherReads);
        }
        std::optional<platform::ProcessRecord> found = m_table.record(pid);
        if (gate && pid == gatePid && !m_passedGate.exchange(true))
            gate->acquire();
        return found;
    }
    int mainThreadReads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_mainThreadReads;
    }
    int otherReads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_otherReads;
    }
    std::binary_semaphore* gate = nullptr;
    qint32 gatePid = 0;

private:
    const platform::ProcessRecords& m_table;
    mutable std::mutex m_mutex;
    mutable int m_mainThreadReads = 0;
    mutable int m_otherReads = 0;
    mutable std::atomic_bool m_passedGate = false;
};

class RuntimeModelProcessTable : public RuntimeModel {
protected:
    std::shared_ptr<NotingProcessRecords> noting = std::make_shared<NotingProcessRecords>(*records);
    const QDateTime syncStarted{QDate(2026, 12, 20), QTime(7, 30), QTimeZone::utc()};

    void SetUp() override
    {
        RuntimeModel::SetUp();
        // A helper outside any bundle of its owner, started by Sync, both of user 501.
        workspace->applications.append(process(95, "sync", "/Applications/Sync.app", ActivationPolicy::Regular, "Sync"));
        workspace->applications.append(
            process(96, "sync.uploader", "/home/ada/Tools/Uploader.app", ActivationPolicy::Prohibited, "Uploader"));
        records->set(95, {1, 501, syncStarted});
        records->set(96, {95, 501, std::nullopt});
        ApplicationDrawerRuntimeModel::Sources sources;
        sources.workspace = workspace;
        sources.processRecords = noting;
        sources.libraryApps = [this] { return library; };
        sources.environment = environment(*workspace, *records);
        model = std::make_unique<ApplicationDrawerRuntimeModel>(std::move(sources));
    }
    static std::optional<ApplicationDrawerRuntimeItem> item(const ApplicationDrawerRuntimeState& state, const QString& name)
    {
        for (const ApplicationDrawerRuntimeItem& item : state.items)
            if (item.app.name == name)
                return item;
        return std::nullopt;
    }
    // Every read the model queued has run and its delivery has come.
    static void settle()
    {
        ASSERT_TRUE(SerialQueue::waitForSharedPoolWork(std::chrono::seconds(30)));
        QCoreApplication::processEvents();
    }
};

TEST_F(RuntimeModelProcessTable, ReadsParentsUsersAndStartsOffTheMainThreadAndPublishesThem)
{
    QSignalSpy published(model.get(), &ApplicationDrawerRuntimeModel::processTableChanged);
    ApplicationDrawerRuntimeState state = model->state(library);
    EXPECT_EQ(noting->mainThreadReads(), 0) << "a build reads no /proc file on the main thread";
    ASSERT_TRUE(published.wait(30000)) << "the read came back";
    EXPECT_EQ(noting->mainThreadReads(), 0);
    EXPECT_GT(noting->otherReads(), 0);

    state = model->state(library);
    EXPECT_EQ(model->indexBuilds(), 1) << "the records change the items, not the index";
    const std::optional<ApplicationDrawerRuntimeItem> uploader = item(state, QStringLiteral("Uploader"));
    ASSERT_TRUE(uploader);
    EXPECT_EQ(uploader->ownerAppURL, std::optional(QUrl::fromLocalFile(QStringLiteral("/Applications/Sync.app"))));
    const std::optional<ApplicationDrawerRuntimeItem> sync = item(state, QStringLiteral("Sync"));
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->launchDate, std::optional(syncStarted));
    EXPECT_EQ(model->processTable().records().size(), 2);
}

TEST_F(RuntimeModelProcessTable, AReadOvertakenByALaterBuildIsNeverPublished)
{
    std::binary_semaphore gate(0);
    noting->gate = &gate;
    noting->gatePid = 96;
    QSignalSpy published(model.get(), &ApplicationDrawerRuntimeModel::processTableChanged);
    (void)model->state(library); // its read has Sync's record and waits at the gate
    workspace->end(95);
    records->remove(95);
    (void)model->state(library); // Sync's quit: a second build and read
    gate.release();
    settle();
    settle();
    EXPECT_EQ(published.count(), 1) << "only the last build's records are published";
    EXPECT_FALSE(model->processTable().record(95)) << "the ended process's record is not kept";
    EXPECT_EQ(model->processTable().records().size(), 1);
}

TEST_F(RuntimeModelProcessTable, AReadThatFindsNothingNewPublishesNothing)
{
    QSignalSpy published(model.get(), &ApplicationDrawerRuntimeModel::processTableChanged);
    (void)model->state(library);
    ASSERT_TRUE(published.wait(30000));
    model->invalidate();
    (void)model->state(library);
    settle();
    EXPECT_EQ(published.count(), 1) << "the same records make no second refresh of the drawer";
}

} // namespace runtime_model_tests
} // namespace quaymark
