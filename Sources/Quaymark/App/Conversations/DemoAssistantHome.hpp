#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace quaymark {

// A home folder holding the simulated desktop's AI assistants' own data files (the Dived folder
// and its threads database, Claude's session files, DSH's workspace and sessions, WorkBuddy's
// account and sessions database), so that the real readers list a few conversations per
// assistant. The files are written afresh at each start, dated back from `now`; other files in
// the folder (a session the user added) are left alone. Dived's threads also carry the
// assistant's last answer in its thread history, for the conversation cards.
class DemoAssistantHome final {
public:
    struct Thread {
        QString id;
        QString title;
        int minutesAgo = 0;
        QString project; // the folder of the conversation; empty: none
        bool running = false; // Dived: served by the running process
        bool unread = false;
        QString lastMessage; // Dived: the assistant's last answer; empty: none
    };
    // Each assistant's conversations. Dived's conversations without a folder go into its
    // "Travel" section.
    struct Content {
        QList<Thread> dived;
        QList<Thread> claude;
        QList<Thread> dsh;
        QList<Thread> workBuddy;
    };
    static Content demoContent();

    // Writes the files of `content` (the demo's by default) under `home`; false when a file
    // could not be written.
    static bool write(const QString& home, const QDateTime& now, qint64 runningProcessID);
    static bool write(const QString& home, const QDateTime& now, qint64 runningProcessID, const Content& content);
};

} // namespace quaymark
