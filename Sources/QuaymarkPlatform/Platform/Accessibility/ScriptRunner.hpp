#pragma once

#include "Platform/Accessibility/ScriptRequest.hpp"

#include <qcoro/qcorotask.h>

#include <optional>

namespace quaymark::platform {

// Runs AppleScript and JavaScript for Automation against other applications. Never blocks the
// caller's thread; a request past its time-out ends with TimedOut.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    virtual QCoro::Task<ScriptResult> run(ScriptRequest request) = 0;
    // A value that stays the same while every request of the operation, which only reads, would
    // get the same answer again; none where the runner cannot tell (the caller runs the script).
    // Cheap, allocates nothing, any thread.
    virtual std::optional<quint64> answerGeneration(const QString& operation) const
    {
        Q_UNUSED(operation);
        return std::nullopt;
    }
};

} // namespace quaymark::platform
