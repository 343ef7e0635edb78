#pragma once

#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

namespace platform {
class Permissions;
class Workspace;
} // namespace platform

// The child side of the permission self-probes: a copy of the program started with one of three
// switches reads one permission as a freshly started process sees it, answers and exits before
// anything else of the program runs. Readers are called only when their switch is present.

struct PermissionProbeAnswer {
    QByteArray standardOutput; // written in one write, no line end
    int exitStatus = 0;
    bool operator==(const PermissionProbeAnswer&) const = default;
};

using PermissionStatusReader = std::function<TCCPermissionStatus()>;
using AutomationStatusReader = std::function<TCCPermissionStatus(const QString& targetBundleIdentifier)>;

class FullDiskAccessProcessProbe {
public:
    static constexpr const char* switchName = "--quaymark-full-disk-access-status";
    static std::optional<PermissionProbeAnswer> answer(const QStringList& arguments, const PermissionStatusReader& currentStatus);
    // Writes the answer and ends the process when the switch is present; otherwise returns.
    static void exitIfRequested(const QStringList& arguments, const PermissionStatusReader& currentStatus);
};

class ScreenRecordingProcessProbe {
public:
    static constexpr const char* switchName = "--quaymark-screen-recording-status";
    static std::optional<PermissionProbeAnswer> answer(const QStringList& arguments, const PermissionStatusReader& currentStatus);
    static void exitIfRequested(const QStringList& arguments, const PermissionStatusReader& currentStatus);
};

// Answers by exit status only: 0 allowed, 1 not permitted, 3 would need the user's consent,
// 2 anything else or no bundle identifier after the switch.
class AutomationPermissionProcessProbe {
public:
    static constexpr const char* switchName = "--quaymark-automation-status";
    static std::optional<PermissionProbeAnswer> answer(const QStringList& arguments, const AutomationStatusReader& automationStatus);
    static void exitIfRequested(const QStringList& arguments, const AutomationStatusReader& automationStatus);
    // The stored decision over a running target; unknown for a target that is not running (no
    // one to send events to) or without a platform to ask.
    static TCCPermissionStatus systemStatus(const platform::Workspace* workspace, const platform::Permissions* permissions,
                                            const QString& targetBundleIdentifier);
};

namespace PermissionProcessProbes {
// Whether any of the three switches is among the arguments.
bool isRequested(const QStringList& arguments);
// Writes the answer to standard output and ends the process at once, running no exit handlers
// (nothing of the program may write a file in a probe process).
[[noreturn]] void finish(const PermissionProbeAnswer& answer);
} // namespace PermissionProcessProbes

} // namespace quaymark
