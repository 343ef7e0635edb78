#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerParentProcessOwnerResolver.hpp"
#include "Services/AppLibrary/Runtime/ApplicationProcessLaunchDateResolver.hpp"

#include "Quaymark/Services/AppLibrary/FakeRuntimeWorkspace.hpp"

#include "Files/ProcFileProcessRecords.hpp"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quaymark {
namespace owner_policy_tests {

using namespace runtime_fakes;
using Policy = ApplicationDrawerOwnerAppPolicy;

QUrl file(const char* path)
{
    return QUrl::fromLocalFile(QString::fromUtf8(path));
}

TEST(OwnerAppPolicy, TheOutermostApplicationAroundABundleContainsIt)
{
    EXPECT_EQ(Policy::containingApplicationURL(file("/Applications/Outer.app/Contents/Inner.app/Contents/Library/LoginItems/Agent.app")),
              std::optional(file("/Applications/Outer.app")));
    EXPECT_EQ(Policy::containingApplicationURL(file("/Applications/Outer.APP/Contents/Helper")), std::optional(file("/Applications/Outer.APP")));
    EXPECT_EQ(Policy::containingApplicationURL(file("/Applications/Top.app")), std::nullopt);
    EXPECT_EQ(Policy::containingApplicationURL(file("/usr/share/applications/org.gnome.Maps.desktop")), std::nullopt);
}

struct HostCase {
    const char* name;
    const char* path;
    std::optional<QString> expected;
};

class UpdaterHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(UpdaterHost, IsTheComponentBeforeTheLastFrameworkFolder)
{
    const QString path = QString::fromUtf8(GetParam().path).replace("FW", Policy::updateFrameworkBundleIdentifier);
    EXPECT_EQ(Policy::updaterHostBundleIdentifier(QUrl::fromLocalFile(path)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterHost,
                         ::testing::Values(HostCase{"found", "/home/ada/.cache/com.example.notes/FW/Updater.app", "com.example.notes"},
                                         HostCase{"noDot", "/home/ada/.cache/notes/FW/Updater.app", std::nullopt},
                                         HostCase{"first", "/FW/Updater.app", std::nullopt},
                                         HostCase{"lastCounts", "/x/org.a.one/FW/org.b.two/FW/Updater.app", "org.b.two"},
                                         HostCase{"absent", "/Applications/Notes.app", std::nullopt},
                                         HostCase{"trimmed", "/home/ada/.cache/ com.example.notes\t/FW/Updater.app", "com.example.notes"}),
                         [](const ::testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

TEST(OwnerAppPolicy, TakesTheContainerThenTheParentThenTheUpdaterHost)
{
    const auto none = [](const QString&) { return QList<QUrl>{}; };
    EXPECT_EQ(Policy::ownerApplicationURL(file("/Applications/A.app/Contents/H.app"), file("/Applications/B.app"), none),
              std::optional(file("/Applications/A.app")));
    EXPECT_EQ(Policy::ownerApplicationURL(file("/home/ada/bin/h.app"), file("/Applications/./B.app"), none),
              std::optional(file("/Applications/B.app")));
    EXPECT_EQ(Policy::ownerApplicationURL(file("/home/ada/bin/h.app"), file("/home/ada/bin/h.app"), none), std::nullopt);
    EXPECT_EQ(Policy::ownerApplicationURL(file("/home/ada/bin/h.app"), file("/usr/bin/python3"), none), std::nullopt);
    const QString helper = QStringLiteral("/home/ada/.cache/com.example.notes/%1/Updater.app").arg(Policy::updateFrameworkBundleIdentifier);
    const auto registered = [&helper](const QString& identifier) {
        return identifier == QLatin1String("com.example.notes") ? QList<QUrl>{QUrl::fromLocalFile(helper), file("/opt/notes"),
                                                                              file("/usr/share/applications/notes.desktop")}
                                                                : QList<QUrl>{};
    };
    EXPECT_EQ(Policy::ownerApplicationURL(QUrl::fromLocalFile(helper), std::nullopt, registered),
              std::optional(file("/usr/share/applications/notes.desktop")));
}

class ParentOwner : public ::testing::Test {
protected:
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    ApplicationDrawerRuntimeEnvironment env = environment(workspace, records);
    RunningApplication helper = process(50, "h", "/home/ada/tools/h.app", ActivationPolicy::Accessory);

    void SetUp() override
    {
        workspace.applications = {process(40, "b", "/Applications/B.app"), helper};
        records.set(40, {1, 501, std::nullopt});
        records.set(50, {40, 501, std::nullopt});
    }
};

TEST_F(ParentOwner, IsARegularApplicationOfTheSameUser)
{
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(helper, env), std::optional(file("/Applications/B.app")));
}

TEST_F(ParentOwner, IsNoneForTheInitProcessAnotherUserAnAccessoryParentOrTheSameBundle)
{
    records.set(50, {1, 501, std::nullopt});
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(helper, env), std::nullopt);
    records.set(50, {40, 502, std::nullopt});
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(helper, env), std::nullopt);
    records.set(50, {40, 501, std::nullopt});
    workspace.applications[0].activationPolicy = ActivationPolicy::Accessory;
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(helper, env), std::nullopt);
    workspace.applications[0] = process(40, "h", "/home/ada/tools/h.app");
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(helper, env), std::nullopt);
    records.remove(40);
    workspace.applications[0] = process(40, "b", "/Applications/B.app");
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(helper, env), std::nullopt);
}

struct IdentityCase {
    const char* name;
    qint32 pid;
    std::optional<ApplicationDrawerParentProcessOwnerResolver::ProcessIdentity> expected;
};

class ProcessIdentityLookup : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(ProcessIdentityLookup, GivesTheParentAndUserOfALiveProcessOnly)
{
    platform::SimulatedProcessRecords records;
    records.set(40, {1, 501, std::nullopt});
    records.set(50, {40, 0, std::nullopt});
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::processIdentity(&records, GetParam().pid), GetParam().expected);
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::processIdentity(nullptr, GetParam().pid), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessIdentityLookup,
                         ::testing::Values(IdentityCase{"zero", 0, std::nullopt}, IdentityCase{"negative", -40, std::nullopt},
                                           IdentityCase{"gone", 41, std::nullopt}, IdentityCase{"application", 40, {{1, 501}}},
                                           IdentityCase{"rootHelper", 50, {{40, 0}}}),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

TEST(ProcessIdentityLookup, ReadsThisProcessFromTheKernelAndNothingOfAnEndedOne)
{
    const platform::ProcFileProcessRecords kernel;
    const auto self = ApplicationDrawerParentProcessOwnerResolver::processIdentity(&kernel, qint32(::getpid()));
    EXPECT_EQ(self, (std::optional<ApplicationDrawerParentProcessOwnerResolver::ProcessIdentity>({qint32(::getppid()), quint32(::geteuid())})));
    QProcess child;
    child.start(QStandardPaths::findExecutable(QStringLiteral("true")), {});
    ASSERT_TRUE(child.waitForStarted(10000));
    const qint32 pid = qint32(child.processId());
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(ApplicationDrawerParentProcessOwnerResolver::processIdentity(&kernel, pid), std::nullopt);
}

TEST(LaunchDate, IsTheEarliestOfTheWorkspaceDatesAndTheKernelStartTimes)
{
    FakeRuntimeWorkspace workspace;
    platform::SimulatedProcessRecords records;
    const auto env = environment(workspace, records);
    const QDateTime noon(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    RunningApplication dated = process(60, "a", "/Applications/A.app");
    dated.launchDate = noon;
    const RunningApplication kernelOnly = process(61, "a", "/Applications/A.app");
    records.set(61, {1, 501, noon.addSecs(-90)});
    RunningApplication zero = process(0, "a", "/Applications/A.app");
    records.set(0, {1, 501, noon.addSecs(-900)});

    EXPECT_EQ(ApplicationProcessLaunchDateResolver::resolve({dated, kernelOnly}, env), std::optional(noon.addSecs(-90)));
    EXPECT_EQ(ApplicationProcessLaunchDateResolver::resolve({dated, zero}, env), std::optional(noon));
    EXPECT_EQ(ApplicationProcessLaunchDateResolver::resolve({zero}, env), std::nullopt);
    EXPECT_EQ(ApplicationProcessLaunchDateResolver::resolve({}, env), std::nullopt);
}

} // namespace owner_policy_tests
} // namespace quaymark
