#pragma once

#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Services/Conversations/Dived/DivedGlobalState.hpp"
#include "Services/Conversations/Dived/DivedThreadCaches.hpp"
#include "Services/Conversations/Dived/DivedThreadRow.hpp"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Clock;

namespace dived {

// Whether a process id names a process, as signal 0 tells.
enum class ProcessLiveness { alive, aliveOtherUser, gone };
ProcessLiveness probeProcess(pid_t pid);

// What the Dived reader takes from its surroundings; tests replace each.
struct ServiceEnvironment {
    QString homeFolder;           // empty: the user's home folder
    QString cacheFolder;          // empty: our cache folder
    const Clock* clock = nullptr; // none: the system clock
    std::function<ProcessLiveness(pid_t)> processProbe; // none: signal 0
};

} // namespace dived

// The reader of the Dived app's local files. A value: copies share the three caches, each guarded by
// its own lock, so copies may read on background threads at the same time. Every read is
// synchronous and blocking; nothing here runs on the main thread, and nothing fails: unreadable
// sources count as empty.
class DivedSidebarService {
public:
    using ThreadRow = dived::ThreadRow;
    using GlobalState = dived::GlobalState;
    using CustomSection = dived::CustomSection;
    using ProcessProbe = std::function<dived::ProcessLiveness(pid_t)>;

    using Environment = dived::ServiceEnvironment;

    // One line of the thread index.
    struct ThreadIndexEntry {
        QString id;
        QString threadName;
        QString updatedAt; // an ISO 8601 time stamp, as stored
    };
    using ThreadIndex = QHash<QString, ThreadIndexEntry>;

    struct ThreadDatabaseReadResult {
        QList<ThreadRow> rows;
        bool isComplete = false; // the query was stepped to its end
    };

    // One element of the chat-process registry; every member may be absent.
    struct ChatProcessRecord {
        std::optional<QString> conversationId;
        std::optional<qint64> osPid;
        std::optional<QString> processId;
        std::optional<qint64> updatedAtMs;
        std::optional<qint64> startedAtMs;
    };

    static constexpr int defaultBusyTimeoutMilliseconds = 3000;
    static constexpr int threadWindowSeconds = 14 * 24 * 3600;
    static constexpr int replyDateWindowSeconds = 24 * 3600;
    static constexpr qint64 replyTailBytes = 128 * 1024;
    static constexpr int runningCandidateWindowSeconds = 3600;
    static constexpr int maximumRunningCandidates = 12;

    DivedSidebarService(QString divedDirectory, std::optional<QString> cacheURL,
                        int sqliteBusyTimeoutMilliseconds = defaultBusyTimeoutMilliseconds,
                        Environment environment = {});

    const QString& divedDirectory() const { return m_divedDirectory; }
    int sqliteBusyTimeoutMilliseconds() const { return m_busyTimeout; }
    const QString& threadCachePath() const { return m_threadCache->path(); }

    // Where the thread cache of the user's own ".dived" lives, in our cache folder.
    static QString defaultThreadCacheURL(const QString& cacheFolder = {});
    // The thread cache of any Dived folder: the given location; for the home folder's ".dived" the
    // default; for another folder a file of its own in our cache folder, never inside that folder.
    static QString threadCacheLocation(const QString& divedDirectory, const std::optional<QString>& cacheURL,
                                       const QString& homeFolder, const QString& cacheFolder);

    // The Dived conversation list: pinned, custom sections, projects, then the projectless block.
    QList<DivedSidebarProjectInfo> snapshot(bool includeRolloutFallback) const;

    // Titles and order shared by the readers.
    static std::optional<QString> firstContentLine(const QString& text);
    static QString displayTitle(const ThreadRow& row);
    static QList<ThreadRow> sortedThreads(const QHash<QString, ThreadRow>& rows);

    // Global state.
    GlobalState readGlobalState() const;
    std::optional<QJsonObject> readGlobalStateObject() const;
    std::optional<QJsonObject> readGlobalStateDatabase(const QString& path) const;

    // Thread index and threads databases.
    ThreadIndex readThreadIndex() const;
    QStringList threadDatabaseURLs() const;
    ThreadDatabaseReadResult readThreads(const QString& databasePath, const ThreadIndex& threadIndex,
                                         const QStringList& sidebarProjectPaths, const QSet<QString>& sidebarThreadIDs) const;
    QList<ThreadRow> readThreads(const ThreadIndex& threadIndex, const QStringList& sidebarProjectPaths,
                                 const QSet<QString>& sidebarThreadIDs) const;

    // Reply dates.
    std::optional<QDateTime> lastAssistantResponseDate(const QDateTime& databaseUpdatedAt, const QString& rolloutPath) const;

    // Running threads.
    QSet<QString> readRunningThreadIDs(const QList<ThreadRow>& threads, bool includeRolloutFallback) const;
    QSet<QString> readRunningProcessThreadIDs() const;
    bool isRolloutRunning(const ThreadRow& row) const;
    static std::optional<dived::RolloutTaskEvent> rolloutTaskEvent(QByteArrayView line);
    static std::optional<QDateTime> unixDate(const QJsonValue& value);
    // Strict decoding of the registry: a member of the wrong type fails the whole document.
    static std::optional<QList<ChatProcessRecord>> decodeChatProcesses(const QByteArray& data);

    // The shared caches, for inspection.
    dived::DivedSidebarThreadCache& threadCache() const { return *m_threadCache; }
    dived::DivedRolloutActivityCache& rolloutActivityCache() const { return *m_rolloutActivityCache; }
    dived::DivedRolloutTaskStateCache& rolloutTaskStateCache() const { return *m_rolloutTaskStateCache; }

private:
    QDateTime now() const;
    bool processIsAlive(qint64 pid) const;

    QString m_divedDirectory;
    std::shared_ptr<dived::DivedSidebarThreadCache> m_threadCache;
    std::shared_ptr<dived::DivedRolloutActivityCache> m_rolloutActivityCache;
    std::shared_ptr<dived::DivedRolloutTaskStateCache> m_rolloutTaskStateCache;
    int m_busyTimeout = defaultBusyTimeoutMilliseconds;
    const Clock* m_clock = nullptr;
    ProcessProbe m_processProbe;
};

} // namespace quaymark
