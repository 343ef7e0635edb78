#pragma once

#include "Foundation/Clock.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"
#include "Services/Permissions/PermissionProbeAnswer.hpp"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// The child side of the permission self-probes: a copy of the program started with one of three
// switches reads one permission as a freshly started process sees it, answers and exits before
// anything else of the program runs. Readers are called only when their switch is present.
// The parent side starts such a copy off the main thread and reads its answer strictly.

class FullDiskAccessProcessProbe {
public:
    static constexpr const char* switchName = "--quaymark-full-disk-access-status";
    static std::optional<PermissionProbeAnswer> answer(const QStringList& arguments, const PermissionStatusReader& currentStatus);
    // Writes the answer and ends the process when the switch is present; otherwise returns.
    static void exitIfRequested(const QStringList& arguments, const PermissionStatusReader& currentStatus);
    // The state as a newly started copy reads it; unknown on the main thread, after 2 s, or
    // for anything but one of the two words.
    static TCCPermissionStatus freshStatus();
};

class ScreenRecordingProcessProbe {
public:
    static constexpr const char* switchName = "--quaymark-screen-recording-status";
    static std::optional<PermissionProbeAnswer> answer(const QStringList& arguments, const PermissionStatusReader& currentStatus);
    static void exitIfRequested(const QStringList& arguments, const PermissionStatusReader& currentStatus);
    static TCCPermissionStatus freshStatus();
};

namespace PermissionProcessProbes {
// Whether any of the three switches is among the arguments.
bool isRequested(const QStringList& arguments);
// How long the parent waits for a text answer, and how long a child told to end gets before it
// is killed.
inline constexpr Duration textAnswerTimeout = seconds(2.0);
inline constexpr Duration terminateGrace = seconds(0.2);
// Starts the program's own executable with `switchName` and reads its text answer.
TCCPermissionStatus runTextProbe(const char* switchName, Duration timeout = textAnswerTimeout);
// Writes the answer to standard output and ends the process at once, running no exit handlers
// (nothing of the program may write a file in a probe process).
[[noreturn]] void finish(const PermissionProbeAnswer& answer);
} // namespace PermissionProcessProbes

} // namespace quaymark
