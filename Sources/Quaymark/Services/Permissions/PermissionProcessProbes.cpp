#include "Services/Permissions/PermissionProcessProbes.hpp"

#include "Platform/System/Permissions.hpp"
#include "Platform/Workspace/Workspace.hpp"

#include <cstdio>
#include <cstdlib>

namespace quaymark {

namespace {

// Arguments after the program's own name.
bool hasSwitch(const QStringList& arguments, const char* name)
{
    return arguments.indexOf(QLatin1String(name), 1) >= 0;
}

std::optional<PermissionProbeAnswer> textAnswer(const QStringList& arguments, const char* name,
                                                const PermissionStatusReader& currentStatus)
{
    if (!hasSwitch(arguments, name))
        return std::nullopt;
    const TCCPermissionStatus status = currentStatus ? currentStatus() : TCCPermissionStatus::unknown;
    QByteArray text;
    switch (status) {
    case TCCPermissionStatus::allowed:
        text = "allowed";
        break;
    case TCCPermissionStatus::denied:
        text = "denied";
        break;
    case TCCPermissionStatus::notDetermined:
    case TCCPermissionStatus::unknown:
        text = "unknown";
        break;
    }
    return PermissionProbeAnswer{text, 0};
}

} // namespace

std::optional<PermissionProbeAnswer> FullDiskAccessProcessProbe::answer(const QStringList& arguments,
                                                                        const PermissionStatusReader& currentStatus)
{
    return textAnswer(arguments, switchName, currentStatus);
}

void FullDiskAccessProcessProbe::exitIfRequested(const QStringList& arguments, const PermissionStatusReader& currentStatus)
{
    if (const auto reply = answer(arguments, currentStatus))
        PermissionProcessProbes::finish(*reply);
}

std::optional<PermissionProbeAnswer> ScreenRecordingProcessProbe::answer(const QStringList& arguments,
                                                                         const PermissionStatusReader& currentStatus)
{
    return textAnswer(arguments, switchName, currentStatus);
}

void ScreenRecordingProcessProbe::exitIfRequested(const QStringList& arguments, const PermissionStatusReader& currentStatus)
{
    if (const auto reply = answer(arguments, currentStatus))
        PermissionProcessProbes::finish(*reply);
}

std::optional<PermissionProbeAnswer> AutomationPermissionProcessProbe::answer(const QStringList& arguments,
                                                                              const AutomationStatusReader& automationStatus)
{
    const qsizetype index = arguments.indexOf(QLatin1String(switchName), 1);
    if (index < 0)
        return std::nullopt;
    if (index + 1 >= arguments.size())
        return PermissionProbeAnswer{{}, 2};
    const TCCPermissionStatus status =
        automationStatus ? automationStatus(arguments.at(index + 1)) : TCCPermissionStatus::unknown;
    switch (status) {
    case TCCPermissionStatus::allowed:
        return PermissionProbeAnswer{{}, 0};
    case TCCPermissionStatus::denied:
        return PermissionProbeAnswer{{}, 1};
    case TCCPermissionStatus::notDetermined:
        return PermissionProbeAnswer{{}, 3};
    case TCCPermissionStatus::unknown:
        break;
    }
    return PermissionProbeAnswer{{}, 2};
}

void AutomationPermissionProcessProbe::exitIfRequested(const QStringList& arguments,
                                                       const AutomationStatusReader& automationStatus)
{
    if (const auto reply = answer(arguments, automationStatus))
        PermissionProcessProbes::finish(*reply);
}

TCCPermissionStatus AutomationPermissionProcessProbe::systemStatus(const platform::Workspace* workspace,
                                                                  const platform::Permissions* permissions,
                                                                  const QString& targetBundleIdentifier)
{
    if (!workspace || !permissions || targetBundleIdentifier.isEmpty())
        return TCCPermissionStatus::unknown;
    const auto running = workspace->runningApplications();
    const bool isRunning = std::any_of(running.begin(), running.end(), [&](const platform::RunningApplication& app) {
        return app.bundleIdentifier == targetBundleIdentifier;
    });
    return isRunning ? toTCCPermissionStatus(permissions->automationStatus(targetBundleIdentifier)) : TCCPermissionStatus::unknown;
}

namespace PermissionProcessProbes {

bool isRequested(const QStringList& arguments)
{
    return hasSwitch(arguments, FullDiskAccessProcessProbe::switchName)
        || hasSwitch(arguments, ScreenRecordingProcessProbe::switchName)
        || hasSwitch(arguments, AutomationPermissionProcessProbe::switchName);
}

void finish(const PermissionProbeAnswer& answer)
{
    if (!answer.standardOutput.isEmpty())
        std::fwrite(answer.standardOutput.constData(), 1, static_cast<size_t>(answer.standardOutput.size()), stdout);
    std::fflush(stdout);
    std::_Exit(answer.exitStatus);
}

} // namespace PermissionProcessProbes

} // namespace quaymark
