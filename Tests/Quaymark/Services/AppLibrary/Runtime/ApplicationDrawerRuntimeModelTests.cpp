#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeModel.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <QTimeZone>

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

} // namespace runtime_model_tests
} // namespace quaymark
