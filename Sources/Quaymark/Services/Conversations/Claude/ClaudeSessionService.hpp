#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quaymark {

// Reads the Claude desktop app's local code sessions, its stored arrangement of them (stars,
// project order, custom groups) and its unread list, and builds the conversation list shown under
// the app. Only reads the app's files. A plain value without mutable state: copies may run on any
// thread at once; every call blocks on file reads.
class ClaudeSessionService {
public:
    // One session file of the app.
    struct Session {
        struct SpawnedFrom {
            std::optional<QString> sessionId;
        };
        QString sessionId;
        std::optional<QString> title;
        QString cwd;
        double lastActivityAt = 0; // milliseconds since 1970
        bool isArchived = false;
        std::optional<QString> parentSessionId;
        std::optional<double> lastTurnEdgeAt;
        std::optional<double> lastFocusedAt;
        std::optional<QString> postTurnSummaryFor;

        // One record from a session file's JSON; none when a required or strictly typed key is
        // missing or of the wrong type.
        static std::optional<Session> decode(QByteArrayView json);
    };

    struct CustomGroup {
        QString id;
        QString name;
        QStringList sessionIDs;
        bool operator==(const CustomGroup&) const = default;
    };

    struct StoredUnreadState {
        struct State {
            QStringList unreadIds;
        };
        State state;
        static std::optional<StoredUnreadState> decode(QByteArrayView json);
    };

    struct UnreadList {
        QSet<QString> ids;
        double storedAt = 0; // milliseconds since 1970 of the newest Local Storage log
    };

    struct UnreadResolver {
        std::optional<UnreadList> unreadList;
        std::optional<QString> focusedSessionID;
        double viewedUntilMilliseconds = 0;
    };

    // The Claude web app's origin, as its embedded web view keys Local Storage.
    static inline const QString webOrigin = QStringLiteral("https://claude.ai");
    // The key of the unread list in Local Storage.
    static inline const QString unreadStorageKey = QStringLiteral("epitaxy-unread-v1");
    // The public code-hosting service whose remotes give repository slugs.
    static inline const QString codeHostingHost = QStringLiteral("github.com");
    // The project order's entry for the folder-less task project.
    static inline const QString localKindOrderEntry = QStringLiteral("kind::local");
    // Files above these sizes are not read.
    static constexpr qint64 maximumSessionFileBytes = 8LL * 1024 * 1024;
    static constexpr qint64 maximumConfigurationBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maximumGitConfigBytes = 1LL * 1024 * 1024;
    // The stored arrangement gives at most this many custom groups, each of at most this many
    // sessions; the rest is left out.
    static constexpr qsizetype maximumCustomGroups = 256;
    static constexpr qsizetype maximumGroupSessions = 4096;
    // The session walk enters at most this many folder levels (it never follows links).
    static constexpr int maximumWalkDepth = 16;

    // `clock` gives the current time of the running rule; it must outlive the service.
    explicit ClaudeSessionService(QString sessionsDirectory, const Clock* clock = &SystemClock::shared());
    // The session folder of the app in the given home folder.
    static ClaudeSessionService forHome(const QString& home, const Clock* clock = &SystemClock::shared());

    const QString& sessionsDirectory() const { return m_sessionsDirectory; }
    // The app's application-support folder: the parent of the session folder.
    QString applicationSupportDirectory() const;

    // The conversation list: the pinned section, the custom sections, then the projects.
    QList<DivedSidebarProjectInfo> snapshot(const QDateTime& viewedUntil) const;

    // Every decodable session file below the session folder, in walk order.
    QList<Session> readSessions() const;
    // The lower-cased "owner/repository" of the folder's "origin" remote on the code-hosting service.
    static std::optional<QString> gitHubRepoSlug(const QString& folderPath);

    QJsonObject readEpitaxyPrefs() const;
    QSet<QString> readPinnedSessionIDs() const;
    QStringList readProjectOrder() const;
    QList<CustomGroup> readCustomGroups() const;
    std::optional<UnreadList> readUnreadList() const;

    // From an already read preferences map (the snapshot reads the document once).
    static QSet<QString> pinnedSessionIDs(const QJsonObject& prefs);
    static QStringList projectOrder(const QJsonObject& prefs);
    static QList<CustomGroup> customGroups(const QJsonObject& prefs);

    // Families of sessions: each root, then its descendants newest first (the flag: a child).
    static QList<std::pair<Session, bool>> orderedWithChildren(const QList<Session>& sessions);

private:
    DivedSidebarThreadInfo thread(const Session& session, const UnreadResolver& unread, bool isChild) const;
    DivedSidebarProjectInfo project(const std::optional<QString>& path, const QList<Session>& sessions,
                                    const UnreadResolver& unread) const;

    // The bytes of a regular file (after links) of at most `limit` bytes; none otherwise, so that
    // a pipe or device at a path named by the app's data is never opened.
    static std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit);

    QString m_sessionsDirectory;
    const Clock* m_clock;
};

} // namespace quaymark
