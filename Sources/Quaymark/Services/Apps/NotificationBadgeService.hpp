#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/FileStamp.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Services/Apps/RegularRunningApps.hpp"

#include <QDir>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quaymark {

namespace platform {
class StatusLabels;
}

// The notification database's files (the database and its write-ahead log): while they stay the
// same, a read finds the counts of the read before.
struct NotificationDatabaseStamp {
    std::optional<FileStamp> database; // links followed; none: missing
    std::optional<FileStamp> log;
    bool operator==(const NotificationDatabaseStamp&) const = default;
};

// Unread counts of applications' Dock badges by bundle identifier, from the notification database
// (with Full Disk Access) and the status labels of running applications. One read runs at a time,
// off the main thread; requests made while it runs are served by it.
class NotificationBadgeService : public QObject {
    Q_OBJECT
public:
    struct Configuration {
        QString homeDirectory = QDir::homePath();
        QString statusLabelTool = QStringLiteral("/usr/bin/lsappinfo");
        // A tool that does not answer in time is stopped and counts as no answer.
        Duration statusLabelTimeout = seconds(1.5);
        Duration databaseBusyTimeout = Duration(250);
    };

    using Badges = QHash<QString, qint64>;

    NotificationBadgeService(std::shared_ptr<RegularRunningApps> runningApps,
                             std::shared_ptr<platform::StatusLabels> statusLabels, Configuration configuration,
                             QObject* parent = nullptr);
    NotificationBadgeService(std::shared_ptr<RegularRunningApps> runningApps,
                             std::shared_ptr<platform::StatusLabels> statusLabels, QObject* parent = nullptr);
    ~NotificationBadgeService() override;

    // Main thread. The completion runs on the main thread once the next finished read has replaced
    // badges(); while a read runs, the snapshot given here is not used.
    void refresh(const FullDiskAccessSnapshot& fullDiskAccessSnapshot, std::function<void()> completion = {});

    // Counts above zero only; a missing key means no badge.
    const Badges& badges() const { return m_badges; }
    bool isRefreshing() const { return m_isRefreshing; }

    QString notificationDatabasePath() const;

    // --- the reading steps, callable from any thread ----------------------------------------------
    // Database counts, overruled by every status-label answer (a zero answer removes the count).
    static Badges mergedBadges(const Badges& databaseBadges, const Badges& statusLabelBadges);
    static Badges readNotificationCenterBadges(const QString& databasePath, Duration busyTimeout);
    // Labels of the given applications; the largest count wins among processes of one application.
    static Badges readLaunchServicesBadges(const QList<RegularRunningApps::Entry>& applications,
                                           const platform::StatusLabels* statusLabels,
                                           const Configuration& configuration);
    // One label through the command-line tool: none when it cannot run, fails or does not finish.
    static std::optional<qint64> readLaunchServicesBadge(const QString& bundleIdentifier,
                                                         const Configuration& configuration);
    static qint64 parseStatusLabelToolOutput(const QString& output);
    static qint64 parseBadgeLabel(const std::optional<QString>& label);

    using DatabaseStamp = NotificationDatabaseStamp;
    static DatabaseStamp databaseStamp(const QString& databasePath);
    // How many reads opened the database (for tests).
    int databaseReads() const { return m_databaseReads; }

Q_SIGNALS:
    void badgesChanged();

private:
    struct ReadRequest;
    struct ReadResult {
        Badges badges;
        // The database's counts and the files they were read from; none when it was not read.
        std::optional<std::pair<DatabaseStamp, Badges>> database;
        bool openedDatabase = false;
    };
    static ReadResult readBadges(const ReadRequest& request);
    void publish(ReadResult result);

    std::shared_ptr<RegularRunningApps> m_runningApps;
    std::shared_ptr<platform::StatusLabels> m_statusLabels;
    Configuration m_configuration;

    Badges m_badges;
    std::optional<std::pair<DatabaseStamp, Badges>> m_lastDatabaseRead;
    int m_databaseReads = 0;
    bool m_isRefreshing = false;
    std::vector<std::function<void()>> m_refreshCompletions;
};

} // namespace quaymark
