#pragma once

#include "Foundation/Clock.hpp"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace quaymark::platform {

// The identifier the file manager's automation permission is stored under.
inline const QString fileManagerBundleIdentifier = QStringLiteral("com.apple.finder");

// How one script run against the file manager ended.
struct FileManagerScriptRun {
    // False when the script could not be started or was stopped at its time-out.
    bool finished = false;
    int exitStatus = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Scripting the desktop's file manager: a script in a named language ("AppleScript",
// "JavaScript") run to its end. Blocking: callers run it off the main thread.
class FileManagerScripting {
public:
    virtual ~FileManagerScripting() = default;
    // Runs the script; a run still going when the time-out passes is stopped and not finished.
    virtual FileManagerScriptRun run(const QString& language, const QString& script, Duration timeout) = 0;
    // The tables of its menu commands' titles, one per language in its order: key to text (a
    // text equal to its key has no translation). Empty when they cannot be read.
    virtual QList<std::pair<QString, QHash<QString, QString>>> commandTitleTables() const { return {}; }
};

} // namespace quaymark::platform
