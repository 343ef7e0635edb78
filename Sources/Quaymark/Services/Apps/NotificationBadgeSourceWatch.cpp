#include "Services/Apps/NotificationBadgeSourceWatch.hpp"

#include "Platform/Accessibility/StatusLabels.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace quaymark {

struct NotificationBadgeSourceWatch::Watched {
    QString path;
    std::unique_ptr<platform::FileEvents::Watch> watch;
};

NotificationBadgeSourceWatch::NotificationBadgeSourceWatch(std::shared_ptr<platform::StatusLabels> statusLabels,
                                                           std::shared_ptr<platform::FileEvents> fileEvents,
                                                           QString databasePath, QObject* parent)
    : QObject(parent), m_statusLabels(std::move(statusLabels)), m_fileEvents(std::move(fileEvents)),
      m_databasePath(std::move(databasePath))
{
    if (m_statusLabels && m_statusLabels->announcesChanges()) {
        m_labelsAnnounced = true;
        QPointer<NotificationBadgeSourceWatch> self(this);
        // Announced on the changing thread: the signal goes out on the main thread, later.
        m_statusLabels->setChangeHandler([self] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        Q_EMIT self->changed();
                },
                Qt::QueuedConnection);
        });
    }
    armFileWatches();
}

NotificationBadgeSourceWatch::~NotificationBadgeSourceWatch()
{
    if (m_labelsAnnounced)
        m_statusLabels->setChangeHandler({});
}

bool NotificationBadgeSourceWatch::coversEverySource() const
{
    // Without a database (the user's own desktop has none) the announced labels are every source.
    return m_labelsAnnounced && m_statusLabels->isAvailable() && (m_databasePath.isEmpty() || !m_watches.empty());
}

QStringList NotificationBadgeSourceWatch::watchedPaths() const
{
    QStringList paths;
    for (const Watched& watched : m_watches)
        paths.append(watched.path);
    return paths;
}

void NotificationBadgeSourceWatch::armFileWatches()
{
    m_rearmQueued = false;
    m_watches.clear();
    if (!m_fileEvents || m_databasePath.isEmpty())
        return;
    QPointer<NotificationBadgeSourceWatch> self(this);
    const auto handler = [self](const platform::FileEvents::Event&) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->fileChanged();
            },
            Qt::QueuedConnection);
    };
    // The nearest existing folder on the way to the database: its entries appear there.
    QString folder = QFileInfo(m_databasePath).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return;
        folder = parent;
    }
    QStringList paths{folder};
    for (const QString& file : {m_databasePath, m_databasePath + QStringLiteral("-wal")}) {
        if (QFileInfo(file).absolutePath() == folder && QFileInfo::exists(file))
            paths.append(file);
    }
    for (const QString& path : std::as_const(paths)) {
        if (auto watch = m_fileEvents->watch(path, handler))
            m_watches.push_back(Watched{path, std::move(watch)});
        else if (path == folder)
            return; // without the folder a new database would go unseen
    }
}

void NotificationBadgeSourceWatch::fileChanged()
{
    // A folder or file may have come or gone: watch again what exists now, once per burst.
    if (!m_rearmQueued) {
        m_rearmQueued = true;
        QMetaObject::invokeMethod(this, &NotificationBadgeSourceWatch::armFileWatches, Qt::QueuedConnection);
    }
    Q_EMIT changed();
}

} // namespace quaymark
