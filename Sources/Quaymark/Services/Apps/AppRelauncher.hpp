#pragma once

#include "Foundation/ProcessRunner.hpp"

#include <QString>
#include <QStringList>

#include <functional>

namespace quaymark {

// Restarts the program: a small shell waiter polls until this process has gone, then starts the
// program's executable again; meanwhile the program quits through its normal shutdown.
class AppRelauncher {
public:
    // The pid, the executable and the program's arguments reach the script as $1, $2 and the rest,
    // never as part of its text.
    static constexpr const char* waiterScript =
        R"(while kill -0 "$1" 2>/dev/null; do sleep 0.1; done; program=$2; shift 2; exec "$program" "$@")";
    static constexpr const char* waiterName = "restart-quaymark";

    static ProcessRequest waiterRequest(qint64 processId, const QString& executablePath, const QStringList& arguments = {},
                                        const QString& shell = QStringLiteral("/bin/sh"));
    // Starts the waiter without waiting for it; false when it could not start.
    static bool startWaiter(qint64 processId, const QString& executablePath, const QStringList& arguments = {},
                            const QString& shell = QStringLiteral("/bin/sh"));

    // Main thread. When the waiter starts (for the program with the arguments it was started
    // with), runs the step set below, then asks the application to quit and answers true;
    // otherwise beeps, answers false and the program goes on unchanged.
    static bool restart();
    // The user's words for a restart that could not start, and its log line (`after`: what the
    // restart was to follow, e.g. "configuration import").
    static QString failureDescription();
    static void logFailure(const QString& after);
    // What must happen once the waiter runs and before the quit (empty: nothing).
    static void setBeforeQuit(std::function<void()> step);
    // Runs that step (restart does, after the waiter started).
    static void runBeforeQuit();
};

} // namespace quaymark
