// The started program keeps its permission states for the copies it starts: a grant that takes
// effect only after a restart leaves the running program on its launch-time value while a real
// copy of the program, started as the probes start it, already reads it; the Automation probe
// reads running targets through such a copy and starts an installed one without bringing it forward.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Processes/SelfProbeProcess.hpp"
#include "Services/Permissions/PermissionProcessProbes.hpp"
#include "Simulated/PermissionStateFile.hpp"
#include "Simulated/SimulatedPermissions.hpp"

#include <QDir>

#include <qcoro/qcorotask.h>

using namespace quaymark;
using platform::PermissionStatus;
using platform::PrivacyPermission;

namespace {

const QString finder = QStringLiteral("com.apple.finder");
// Installed on the demo desktop and not running at start.
const QString calculator = QStringLiteral("com.apple.calculator");

class PermissionProbeStartup : public DemoDesktopStartup {
protected:
    void SetUp() override { platform::SelfProbeProcess::setExecutable(QStringLiteral(QUAYMARK_APP_BINARY)); }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        platform::SelfProbeProcess::setExecutable({});
        AutomationPermissionProcessProbe::cache().invalidate(finder);
        AutomationPermissionProcessProbe::cache().invalidate(calculator);
    }
    QString stateFile() const
    {
        return QDir(folders().runtimePath()).filePath(QLatin1String(platform::PermissionStateFile::fileName));
    }
};

TEST_F(PermissionProbeStartup, AGrantAfterRestartReachesOnlyTheProgramsFreshCopies)
{
    loadDemoDesktop();
    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Denied);
    startDelegate();
    EXPECT_EQ(platform::SelfProbeProcess::stateFile(), stateFile());
    EXPECT_EQ(offMainThread(&FullDiskAccessProcessProbe::freshStatus), TCCPermissionStatus::denied);

    desktop->setPermission(PrivacyPermission::FullDiskAccess, PermissionStatus::Allowed,
                           platform::SimulatedDesktop::PermissionTakesEffect::afterRestart);
    EXPECT_EQ(platform.permissions->status(PrivacyPermission::FullDiskAccess), PermissionStatus::Denied);
    EXPECT_EQ(offMainThread(&FullDiskAccessProcessProbe::freshStatus), TCCPermissionStatus::allowed);

    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    EXPECT_EQ(offMainThread(&ScreenRecordingProcessProbe::freshStatus), TCCPermissionStatus::denied);

    // The program gone, its copies no longer read its file.
    delegate.reset();
    EXPECT_TRUE(platform::SelfProbeProcess::stateFile().isEmpty());
}

TEST_F(PermissionProbeStartup, TheAutomationProbeReadsRunningTargetsThroughACopy)
{
    loadDemoDesktop();
    startDelegate();
    const AutomationStatusReader read = AutomationPermissionProcessProbe::statusReader();
    // On the main thread nothing is known yet and no copy starts.
    EXPECT_EQ(read(finder), TCCPermissionStatus::unknown);
    EXPECT_EQ(offMainThread([&] { return read(finder); }), TCCPermissionStatus::allowed);

    desktop->setAutomationPermission(finder, PermissionStatus::Denied);
    // Within its limits the cache still answers; a refresh reads again.
    EXPECT_EQ(offMainThread([&] { return read(finder); }), TCCPermissionStatus::allowed);
    EXPECT_EQ(QCoro::waitFor(AutomationPermissionProcessProbe::refreshWithoutLaunching(finder)), TCCPermissionStatus::denied);
    // Answered on the main thread from the cache now.
    EXPECT_EQ(read(finder), TCCPermissionStatus::denied);

    // An installed target that does not run is never read, and a refresh does not start it.
    desktop->setAutomationPermission(calculator, PermissionStatus::Allowed);
    EXPECT_EQ(offMainThread([&] { return read(calculator); }), TCCPermissionStatus::unknown);
    EXPECT_EQ(QCoro::waitFor(AutomationPermissionProcessProbe::refreshWithoutLaunching(calculator)), TCCPermissionStatus::unknown);
    const auto runs = [this](const QString& id) {
        const auto apps = platform.workspace->runningApplications();
        return std::any_of(apps.begin(), apps.end(), [&](const platform::RunningApplication& app) { return app.bundleIdentifier == id; });
    };
    EXPECT_FALSE(runs(calculator));
}

TEST_F(PermissionProbeStartup, PreparingATargetStartsItWithoutBringingItForward)
{
    loadDemoDesktop();
    startDelegate();
    const auto front = platform.workspace->frontmostApplication();
    desktop->setAutomationPermission(calculator, PermissionStatus::Allowed);
    EXPECT_TRUE(QCoro::waitFor(AutomationPermissionProcessProbe::prepareTargetForUserAction(calculator)));
    const auto nowFront = platform.workspace->frontmostApplication();
    EXPECT_EQ(nowFront ? nowFront->bundleIdentifier : QString(), front ? front->bundleIdentifier : QString());
    // Running now, its permission is read through a copy.
    EXPECT_EQ(offMainThread([] { return AutomationPermissionProcessProbe::status(calculator); }), TCCPermissionStatus::allowed);
    // Running already: nothing to start. Not installed: false.
    EXPECT_TRUE(QCoro::waitFor(AutomationPermissionProcessProbe::prepareTargetForUserAction(finder)));
    EXPECT_FALSE(QCoro::waitFor(AutomationPermissionProcessProbe::prepareTargetForUserAction(QStringLiteral("com.example.absent"))));
}

} // namespace
