#pragma once

#include "Platform/Accessibility/ScriptRequest.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark::platform {

// Runs AppleScript and JavaScript for Automation against other applications. Never blocks the
// caller's thread; a request past its time-out ends with TimedOut.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    virtual QCoro::Task<ScriptResult> run(ScriptRequest request) = 0;
};

} // namespace quaymark::platform
