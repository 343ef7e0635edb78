#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace quaymark {

namespace platform {
class FileEvents;
class StatusLabels;
} // namespace platform

// Tells when what a badge read consults may have changed, so nobody polls: the status labels (when
// the platform announces their changes) and the notification database's files (the database and its
// write-ahead log, and their folder or the nearest folder above it that exists, to see them appear).
// Main thread; changed() is emitted there.
class NotificationBadgeSourceWatch final : public QObject {
    Q_OBJECT
public:
    NotificationBadgeSourceWatch(std::shared_ptr<platform::StatusLabels> statusLabels,
                                 std::shared_ptr<platform::FileEvents> fileEvents, QString databasePath,
                                 QObject* parent = nullptr);
    ~NotificationBadgeSourceWatch() override;

    // Every source announces its changes: the labels are read directly and announced, and the
    // database's folder is watched.
    bool coversEverySource() const;
    QStringList watchedPaths() const;

Q_SIGNALS:
    void changed();

private:
    void armFileWatches();
    void fileChanged();

    std::shared_ptr<platform::StatusLabels> m_statusLabels;
    std::shared_ptr<platform::FileEvents> m_fileEvents;
    QString m_databasePath;
    bool m_labelsAnnounced = false;
    struct Watched;
    std::vector<Watched> m_watches;
    bool m_rearmQueued = false;
};

} // namespace quaymark
