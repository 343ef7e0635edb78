#pragma once

#include "Models/Conversations/DivedSidebarProjectInfo.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quaymark {

// The WorkBuddy app's conversations ("com.tencent.workbuddy.mac", data in ~/.workbuddy): pinned,
// one task project for conversations without a folder, one project per working folder and one per
// cloud project of the signed-in account. Only reads the app's files and keeps no state, so any
// copy may run snapshot() on any thread.
class WorkBuddySessionService {
public:
    // The signed-in account of "storage/skeleton/account-snapshot.json".
    struct Account {
        std::optional<QString> uid;
        std::optional<QString> enterpriseId;

        bool operator==(const Account&) const = default;
    };

    // One conversation of the sessions database or the cloud project cache.
    struct Session {
        QString id; // never empty
        QString title;
        QString cwd;
        double updatedAt = 0; // milliseconds since 1970
        bool isUnread = false;
        bool isPlayground = false;
        bool isRunning = false;
        QString projectID;

        bool operator==(const Session&) const = default;
    };

    struct SessionDatabase {
        QList<Session> sessions; // newest first, equal times by ascending id
        QSet<QString> excludedIDs; // archived, deleted, automation and foreign-transport conversations
    };

    // How long a read waits for the app's write lock before giving up.
    static constexpr int kBusyTimeoutMs = 200;

    explicit WorkBuddySessionService(QString directory);
    // The service for home + ".workbuddy".
    static WorkBuddySessionService forHome(const QString& home);

    const QString& directory() const { return m_directory; }

    // The projects in display order; empty when the account or the database cannot be read, or the
    // account changed while reading.
    QList<DivedSidebarProjectInfo> snapshot() const;

    // The projects with an empty task project in front when they hold none.
    static QList<DivedSidebarProjectInfo> includingTaskGroup(QList<DivedSidebarProjectInfo> projects);

    // The steps of snapshot(), each reading afresh.

    // Only an account whose uid (trimmed) is non-empty and whose uid and enterprise id hold no "/"
    // (nor NUL), so the storage folder name stays one path component.
    std::optional<Account> currentAccount() const;
    // directory + "storage/user-<uid>-<enterprise id or personal>"; looks at no file.
    QString accountStorageURL(const Account& account) const;
    // The account's conversations of "workbuddy.db", opened read-only; none (not an empty result)
    // when it cannot be opened, queried or read to the end.
    std::optional<SessionDatabase> readSessions(const QString& userID) const;
    // The cloud projects with at least one conversation, in the cache's order.
    QList<DivedSidebarProjectInfo> readCloudProjects(const Account& account, const SessionDatabase& database) const;
    // The pinned conversation ids in stored order, duplicates kept.
    QStringList readPinnedIDs(const Account& account) const;

    static DivedSidebarThreadInfo threadRecord(const Session& session);
    // A session status or cloud state that means the conversation is working.
    static bool isRunningStatus(const QString& status);

private:
    static DivedSidebarProjectInfo project(const std::optional<QString>& path, const QList<Session>& sessions);
    static QList<DivedSidebarProjectInfo> withPinnedGroup(QList<DivedSidebarProjectInfo> projects,
                                                          const QStringList& pinnedIDs);

    QString m_directory;
};

} // namespace quaymark
