#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Services/Conversations/DSH/DSHSessionFileCache.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// The DSH app's conversations ("com.deepseek.dsh", data in ~/.dsh): a pinned section, one project
// per workspace and "Ungrouped" for sessions of no listed workspace. Only reads the app's files.
// A value type; snapshot() is synchronous, may run on any thread and never fails.
class DSHSessionService {
public:
    // `cache` defaults to the process-wide one; the clock decides whether an old open turn is recent.
    explicit DSHSessionService(QString directory, const Clock& clock = SystemClock::shared(),
                               dsh::SessionFileCache* cache = nullptr);
    // The service for home + ".dsh".
    static DSHSessionService forHome(const QString& home, const Clock& clock = SystemClock::shared());

    const QString& directory() const { return m_directory; }


    // The projects in display order. `processLaunchDate` is the launch of the running DSH process:
    // an open turn written well before it is left over from an earlier run unless it is recent.
    // Every thread leaves with isUnread false.
    QList<DivedSidebarProjectInfo> snapshot(const std::optional<QDateTime>& processLaunchDate) const;

    // The session file of an id; none for an id that is not one plain file name.
    std::optional<QString> sessionFilePath(const QString& sessionID) const;

    static dsh::SessionFileCache& sharedFileCache();

private:
    struct ParsedSession {
        QString id;
        QString title;
        double updatedAtMs = 0;
        bool isBlank = false;
        bool isSubagent = false;
        bool isRunning = false;
    };

    QString sessionsFolder() const;
    QHash<QString, ParsedSession> readSessions(const std::optional<QDateTime>& processLaunchDate) const;
    bool openTurnIsCurrent(const QDateTime& modifiedAt, const std::optional<QDateTime>& processLaunchDate) const;
    static DivedSidebarThreadInfo thread(const ParsedSession& session);
    static void sortByRecency(QList<ParsedSession>& sessions);

    QString m_directory;
    const Clock* m_clock;
    dsh::SessionFileCache* m_cache;
};

} // namespace quaymark
