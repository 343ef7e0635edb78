#pragma once

#include "Foundation/Clock.hpp"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quaymark::platform {

// The system's "open" command as the program starts it ("open -F -a <bundle>": the application
// without the windows it would restore). Only whether the command could be started is answered;
// its output is not read, and a command still running at the time-out is stopped.
class OpenCommand {
public:
    virtual ~OpenCommand() = default;

    // False when the command could not be started (missing or not executable). Never blocks the
    // caller's thread.
    virtual QCoro::Task<bool> start(QStringList arguments, Duration timeout) = 0;
};

} // namespace quaymark::platform
