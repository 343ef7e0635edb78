#pragma once

#include "Platform/Accessibility/ScriptRunner.hpp"

#include <memory>

namespace quaymark::platform {

// Runs scripts through the system's script interpreter as a child process: the script travels
// whole as the argument after "-e" (after "-l JavaScript" for JavaScript), both pipes are read
// while the child runs, and a child past its time-out is terminated, then killed, and reaped.
class OsascriptScriptRunner final : public ScriptRunner {
public:
    // A request without a limit gets this one.
    static constexpr Duration defaultTimeout = seconds(30);

    // No interpreter is ever looked for on its own: Linux has none, and the user's own desktop
    // runs no script. The program's path is given.
    explicit OsascriptScriptRunner(QString program);

    // The interpreter's arguments for a script.
    static QStringList arguments(ScriptLanguage language, const QString& source);

    QCoro::Task<ScriptResult> run(ScriptRequest request) override;

    const QString& program() const { return m_program; }

private:
    QString m_program;
};

} // namespace quaymark::platform
