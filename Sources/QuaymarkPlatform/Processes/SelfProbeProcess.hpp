#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::platform {

// A child of the program's own executable that answers one question and ends. The calls block
// their thread: worker threads only; on the main thread they start nothing and give no answer.
class SelfProbeProcess {
public:
    // The environment entry through which the child finds the running program's permission states.
    static constexpr const char* stateFileVariable = "QUAYMARK_PERMISSION_STATE_FILE";

    // The executable a probe starts: "/proc/self/exe" unless set (tests set the program's
    // binary, or nothing, so that a test binary never starts itself).
    static QString executable();
    static void setExecutable(QString path);
    // The file the child reads the running program's permission states from; empty: its default.
    static QString stateFile();
    static void setStateFile(QString path);

    struct Ending {
        bool exited = false; // false: ended by a signal, timed out or never started
        int exitStatus = 0;
        QByteArray standardOutput;
    };
    // Runs the executable with `arguments`; past `timeout` the child is sent SIGTERM, then
    // SIGKILL after `terminateGrace` (at once when zero), and is always reaped. Standard error is
    // read and dropped. No answer when it could not start or did not end in time; a child ended
    // by a signal gives what it wrote.
    static std::optional<Ending> run(const QStringList& arguments, Duration timeout, Duration terminateGrace);
};

} // namespace quaymark::platform
