#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quaymark::platform {

// A command that acts on the whole machine or on the user's session.
enum class SessionCommand { sleep, restart, shutDown, lockScreen };

// Why a command did not run.
struct SessionCommandFailure {
    enum class Kind {
        notStarted,       // nothing could take the command (no service, no session)
        permissionDenied, // the platform's permission for it is missing
        failed,           // taken but refused or not finished in time
    };
    Kind kind = Kind::failed;
    QString message; // the system's own text; may be empty

    bool operator==(const SessionCommandFailure&) const = default;
};

// Sleep, restart, shut down and lock the session. Main thread; a command waits on the system (a bus
// call with a time-out), it never blocks. Commands run one at a time, in the order they came.
class SessionCommands {
public:
    virtual ~SessionCommands() = default;

    // None when the system took the command.
    virtual QCoro::Task<std::optional<SessionCommandFailure>> run(SessionCommand command) = 0;
    // Whether this machine has anything to take the command; one it has not is not offered.
    virtual bool offers(SessionCommand) const { return true; }
};

} // namespace quaymark::platform
