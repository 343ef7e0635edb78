#include "App/Permissions/PermissionSelfProbeEntry.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Processes/SelfProbeProcess.hpp"
#include "Services/Permissions/PermissionProcessProbes.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quaymark {

namespace {

// The simulated desktop the program starts on: the fixture named by QUAYMARK_DESKTOP, else the demo.
std::optional<platform::FreshProcessPermissionStates> fixtureStates()
{
    const QString setting = qEnvironmentVariable("QUAYMARK_DESKTOP");
    const QString demo = ResourceLocator::resourcePath(QStringLiteral("Demo/desktop.json"));
    const QString path = DesktopChoice::choose(setting, {}, false).simulatedDesktopPath(demo);
    if (path.isEmpty())
        return std::nullopt;
    auto loaded = platform::SimulatedDesktop::fromFile(path);
    if (!loaded)
        return std::nullopt;
    platform::FreshProcessPermissionStates states = (*loaded)->permissions().freshProcessStates();
    states.readsSystem = setting == QLatin1String("x11");
    return states;
}

} // namespace

platform::FreshProcessPermissionStates PermissionSelfProbeEntry::freshStates()
{
    QString file = qEnvironmentVariable(platform::SelfProbeProcess::stateFileVariable);
    if (file.isEmpty())
        file = QDir(QuaymarkFolders::fromEnvironment().runtimePath()).filePath(QLatin1String(platform::PermissionStateFile::fileName));
    if (auto states = platform::PermissionStateFile::read(file))
        return *states;
    return fixtureStates().value_or(platform::FreshProcessPermissionStates{});
}

TCCPermissionStatus PermissionSelfProbeEntry::folderOpenStatus(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return TCCPermissionStatus::unknown;
    const int fd = ::open(NativePath::toNative(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return TCCPermissionStatus::allowed;
    }
    return errno == EACCES || errno == EPERM ? TCCPermissionStatus::denied : TCCPermissionStatus::unknown;
}

TCCPermissionStatus PermissionSelfProbeEntry::fullDiskAccess(const platform::FreshProcessPermissionStates& states)
{
    if (states.readsSystem)
        return folderOpenStatus(qEnvironmentVariable("HOME"));
    return toTCCPermissionStatus(states.fullDiskAccess);
}

TCCPermissionStatus PermissionSelfProbeEntry::screenRecording(const platform::FreshProcessPermissionStates& states)
{
    // The X11 server hands every client the screen's pixels.
    if (states.readsSystem)
        return TCCPermissionStatus::allowed;
    return toTCCPermissionStatus(states.screenRecording);
}

TCCPermissionStatus PermissionSelfProbeEntry::automation(const platform::FreshProcessPermissionStates& states, const QString& target)
{
    // A target that does not run has no one to answer.
    if (!states.running.contains(target))
        return TCCPermissionStatus::unknown;
    return toTCCPermissionStatus(states.automation.value(target, platform::PermissionStatus::NotDetermined));
}

void PermissionSelfProbeEntry::answerIfRequested(int argc, char* argv[])
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!PermissionProcessProbes::isRequested(arguments))
        return;
    const platform::FreshProcessPermissionStates states = freshStates();
    FullDiskAccessProcessProbe::exitIfRequested(arguments, [&states] { return fullDiskAccess(states); });
    ScreenRecordingProcessProbe::exitIfRequested(arguments, [&states] { return screenRecording(states); });
    AutomationPermissionProcessProbe::exitIfRequested(arguments,
                                                      [&states](const QString& target) { return automation(states, target); });
}

} // namespace quaymark
