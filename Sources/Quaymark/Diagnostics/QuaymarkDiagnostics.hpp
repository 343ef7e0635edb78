#pragma once

#include "Diagnostics/DiagnosticLogStore.hpp"

#include <QString>

namespace quaymark::platform {
class SystemLog;
}

namespace quaymark {

// The program's one logging path. Each message is redacted, kept by the diagnostic log store and
// written to the system log under the category "Diagnostics". Callable from any thread; never
// blocks on the disk.
class QuaymarkDiagnostics {
public:
    static constexpr const char* subsystem = "com.quaymark.Quaymark";
    static constexpr const char* category = "Diagnostics";

    // Starts reading the persisted log in the background; called once at launch.
    static void prepare();

    static void info(const QString& message);
    static void debug(const QString& message);
    static void error(const QString& message);
    static void log(DiagnosticLevel level, const QString& message);

    // Writes the persisted lines still waiting; blocks until they are on disk. Called at exit.
    static void flush();

    // The store lines go to: the shared store, in the program's state folder.
    static DiagnosticLogStore& store();
    // The system log lines go to; none until the program installs its platform's.
    static void installSystemLog(platform::SystemLog* systemLog);

    // The home folder whose path is redacted from every message.
    static QString homeDirectory();
};

} // namespace quaymark
