#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quaymark::platform {

// The system's "open" command as the program starts it ("open -F -a <bundle>": the application
// without the windows it would restore). The command is started and left to run; only whether it
// could be started is answered.
class OpenCommand {
public:
    virtual ~OpenCommand() = default;

    // False when the command could not be started (missing or not executable).
    virtual QCoro::Task<bool> start(QStringList arguments) = 0;
};

} // namespace quaymark::platform
