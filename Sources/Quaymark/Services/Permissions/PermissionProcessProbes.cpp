#include "Services/Permissions/PermissionProcessProbes.hpp"

#include "Processes/SelfProbeProcess.hpp"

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

TCCPermissionStatus FullDiskAccessProcessProbe::freshStatus()
{
    return PermissionProcessProbes::runTextProbe(switchName);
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

TCCPermissionStatus ScreenRecordingProcessProbe::freshStatus()
{
    return PermissionProcessProbes::runTextProbe(switchName);
}

namespace PermissionProcessProbes {

bool isRequested(const QStringList& arguments)
{
    return hasSwitch(arguments, FullDiskAccessProcessProbe::switchName)
        || hasSwitch(arguments, ScreenRecordingProcessProbe::switchName)
        || hasSwitch(arguments, AutomationPermissionProcessProbe::switchName);
}

TCCPermissionStatus runTextProbe(const char* switchName, Duration timeout)
{
    const auto ending = platform::SelfProbeProcess::run({QLatin1String(switchName)}, timeout, terminateGrace);
    // How the child ended is not looked at: the text alone answers.
    if (!ending)
        return TCCPermissionStatus::unknown;
    return PermissionProbeAnswers::statusFromText(ending->standardOutput);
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
