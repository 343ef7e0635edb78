#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningIndex.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace running_index_tests {

using namespace runtime_fakes;

QList<qint32> pids(const QList<RunningApplication>& processes)
{
    QList<qint32> result;
    for (const RunningApplication& process : processes)
        result.append(process.pid);
    return result;
}

class RunningIndex : public ::testing::Test {
protected:
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    ApplicationDrawerRuntimeEnvironment env = environment(workspace, records);

    ApplicationDrawerRunningIndex build(const QList<LaunchpadAppInfo>& apps)
    {
        return ApplicationDrawerRunningIndex(apps, workspace.applications, env);
    }
};

TEST_F(RunningIndex, KeepsEveryProcessOfTheBundleInWorkspaceOrder)
{
    const LaunchpadAppInfo maps = libraryApp("Maps", "/usr/share/applications/org.gnome.Maps.desktop", "org.gnome.Maps");
    workspace.applications = {process(11, "org.gnome.Maps", maps.appURL.toLocalFile(), ActivationPolicy::Accessory),
                              process(10, "org.gnome.Maps", "/usr/share/applications/./org.gnome.Maps.desktop")};
    EXPECT_EQ(pids(build({maps}).runningApplications(maps)), (QList<qint32>{11, 10}));
}

TEST_F(RunningIndex, TwoCopiesShareARegularProcessButNotABackgroundOne)
{
    const LaunchpadAppInfo first = libraryApp("Notes", "/Applications/Notes.app", "com.example.notes");
    LaunchpadAppInfo second = libraryApp("Notes", "/home/ada/Applications/Notes.app", "com.example.notes");
    second.id = QStringLiteral("path:/home/ada/Applications/Notes.app");
    workspace.applications = {process(20, "com.example.notes", "/Applications/Notes.app"),
                              process(21, "com.example.notes", "/opt/Notes.app", ActivationPolicy::Accessory)};
    const auto index = build({first, second});
    EXPECT_EQ(pids(index.runningApplications(first)), (QList<qint32>{20}));
    EXPECT_EQ(pids(index.runningApplications(second)), (QList<qint32>{20}));
}

TEST_F(RunningIndex, AProcessAtThePathTheWorkspaceOpensTheEntryAtIsTheEntrysWhateverItsPolicy)
{
    // The demo desktop's bundles sit beside their entries: a menu-bar app runs from the bundle.
    const LaunchpadAppInfo rectangle = libraryApp("Rectangle", "/demo/applications/com.knollsoft.Rectangle.desktop", "com.knollsoft.Rectangle");
    workspace.installed.insert(QStringLiteral("com.knollsoft.Rectangle"), QStringLiteral("/Applications/Rectangle.app"));
    workspace.applications = {process(40, "com.knollsoft.Rectangle", "/Applications/./Rectangle.app", ActivationPolicy::Accessory),
                              process(41, "com.knollsoft.Rectangle", "/opt/Rectangle.app", ActivationPolicy::Accessory)};
    EXPECT_EQ(pids(build({rectangle}).runningApplications(rectangle)), (QList<qint32>{40})) << "the other copy's background process does not count";
}

TEST_F(RunningIndex, LeavesThisProgramOut)
{
    const LaunchpadAppInfo self = libraryApp("Quaymark", "/usr/share/applications/quaymark.desktop", "org.quaymark.Quaymark");
    const LaunchpadAppInfo other = libraryApp("Other", "/Applications/Other.app", std::nullopt);
    workspace.applications = {process(1000, "", "/Applications/Other.app"),
                              process(30, "org.quaymark.Quaymark", self.appURL.toLocalFile())};
    const auto index = build({self, other});
    EXPECT_TRUE(index.runningApplications(self).isEmpty());
    EXPECT_TRUE(index.runningApplications(other).isEmpty());
    EXPECT_TRUE(index.applicationsByAppID().isEmpty());
}

TEST_F(RunningIndex, ALookupDropsAProcessThatEndedOrWhosePidWasTaken)
{
    const LaunchpadAppInfo maps = libraryApp("Maps", "/Applications/Maps.app", "com.example.maps");
    workspace.applications = {process(40, "com.example.maps", "/Applications/Maps.app"),
                              process(41, "com.example.maps", "/Applications/Maps.app")};
    const auto index = build({maps});
    workspace.end(40);
    workspace.applications[0] = process(41, "com.example.other", "/Applications/Other.app");
    EXPECT_TRUE(index.runningApplications(maps).isEmpty());
    EXPECT_EQ(index.applicationsByAppID().value(maps.id).size(), 2);
}

TEST(RunningIndexEmpty, HasNoEntries)
{
    EXPECT_TRUE(ApplicationDrawerRunningIndex::empty().applicationsByAppID().isEmpty());
}

} // namespace running_index_tests
} // namespace quaymark
