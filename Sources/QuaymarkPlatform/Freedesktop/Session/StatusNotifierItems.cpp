#include "Freedesktop/Session/StatusNotifierItems.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Session/StatusNotifierItemNames.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <limits>
#include <memory>

namespace quaymark::platform {

namespace {

const QString kNotifierWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kNotifierWatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

StatusNotifierItems::StatusNotifierItems(QDBusConnection bus, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_timeout(int(timeout.count()))
{
    if (!m_bus.isConnected())
        return;
    for (const char* signal : {"StatusNotifierItemRegistered", "StatusNotifierItemUnregistered"})
        m_bus.connect(kNotifierWatcherService, kNotifierWatcherPath, kNotifierWatcherService, QString::fromLatin1(signal), this,
                      SLOT(refresh()));
}

void StatusNotifierItems::refresh()
{
    const quint64 generation = ++m_generation;
    if (!m_bus.isConnected()) {
        publish(generation, {});
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(kNotifierWatcherService, kNotifierWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kNotifierWatcherService << QStringLiteral("RegisteredStatusNotifierItems");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, m_timeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        resolve(generation, reply.isError() ? QStringList()
                                            : StatusNotifierItemNames::busNames(reply.value().variant().toStringList()));
    });
}

void StatusNotifierItems::resolve(quint64 generation, QStringList names)
{
    if (generation != m_generation)
        return;
    if (names.isEmpty()) {
        publish(generation, {});
        return;
    }
    // Each name's process id, asked all at once; the last answer goes on.
    struct Pending {
        int left = 0;
        QList<qint32> pids;
    };
    auto pending = std::make_shared<Pending>();
    pending->left = int(names.size());
    for (const QString& name : std::as_const(names)) {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("GetConnectionUnixProcessID"));
        ask << name;
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, m_timeout), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation, pending](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<quint32> reply = *call;
            if (!reply.isError() && reply.value() > 0 && reply.value() <= quint32(std::numeric_limits<qint32>::max()))
                if (!pending->pids.contains(qint32(reply.value())))
                    pending->pids.append(qint32(reply.value()));
            if (--pending->left > 0 || generation != m_generation)
                return;
            // The program files come from /proc, off the main thread.
            QPointer<StatusNotifierItems> self(this);
            SerialQueue::runConcurrently([self, generation, pids = pending->pids] {
                QList<StatusNotifierProcess> processes;
                for (const qint32 pid : pids)
                    processes.append({pid, QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()});
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [self, generation, processes = std::move(processes)]() mutable {
                        if (self)
                            self->publish(generation, std::move(processes));
                    },
                    Qt::QueuedConnection);
            });
        });
    }
}

void StatusNotifierItems::publish(quint64 generation, QList<StatusNotifierProcess> processes)
{
    if (generation != m_generation || processes == m_processes)
        return;
    m_processes = std::move(processes);
    Q_EMIT processesChanged();
}

} // namespace quaymark::platform
