#pragma once

#include "Services/SystemDock/DockSettingsBackup.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The shell watchdog that gives the Dock preferences back when this program ends without doing so:
// its script, its arguments and the one line it reads. Every value reaches the script as a quoted
// positional parameter, never as part of its text.
namespace SystemDockWatchdog {

inline constexpr const char* processName = "quaymark-dock-watchdog";
// 0.1 s rounds a restart handoff may take before the watchdog restores anyway.
inline constexpr int handoffRounds = 100;

// The programs the script runs: the preference tool ("read/write/delete <domain> <key> ..."), and
// the Dock restart as one program with one argument.
struct Tools {
    QString preferenceTool;
    QString restartProgram;
    QString restartArgument;
};

// $1 domain, $2..$4 the backup ("-" for absent), $5 $6 the Dock restart, $7 the rounds, $8 the
// preference tool.
QString script();
// The arguments of /bin/sh: "-c", the script, the process name, then $1..$8.
QStringList shellArguments(const QString& domain, const DockSettingsBackup& backup, const Tools& tools,
                           int rounds = handoffRounds);

// The shortest decimal text that reads back as the same double (1000, 0.5).
QString numberText(double value);

// What the watchdog does with what it read, as its script decides.
struct Command {
    enum class Kind { Restored, Restart, Restore };
    Kind kind = Kind::Restore;
    QString markerPath; // Restart only
    bool operator==(const Command&) const = default;
};
Command parse(const QByteArray& input);

// The lines sent to it, each ending with a line end. None for a marker path the line cannot carry
// (empty, a line end or NUL in it, not absolute).
QByteArray restoredLine();
std::optional<QByteArray> restartLine(const QString& markerPath);

} // namespace SystemDockWatchdog

} // namespace quaymark
