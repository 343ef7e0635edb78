#pragma once

#include <QDateTime>
#include <QString>

namespace quaymark {

// A home folder holding the simulated desktop's AI assistants' own data files (the Dived folder
// and its threads database, Claude's session files, DSH's workspace and sessions, WorkBuddy's
// account and sessions database), so that the real readers list a few conversations per
// assistant. The files are written afresh at each start, dated back from `now`; other files in
// the folder (a session the user added) are left alone.
class DemoAssistantHome final {
public:
    // Writes the demo files under `home`; false when a file could not be written.
    static bool write(const QString& home, const QDateTime& now, qint64 runningProcessID);
};

} // namespace quaymark
