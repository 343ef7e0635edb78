#pragma once

#include "Platform/Workspace/StatusNotifierProcess.hpp"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace quaymark::platform {

// The processes with a tray item, as registered at the session bus's
// "org.kde.StatusNotifierWatcher". Every question to the bus is asynchronous with a time-out;
// without a watcher there are none. The program files are read off the main thread; answers
// arrive on the main thread, newest refresh only. Follows the watcher's registration signals.
class StatusNotifierItems final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierItems(QDBusConnection bus, std::chrono::milliseconds timeout = std::chrono::milliseconds(1500),
                                 QObject* parent = nullptr);

    const QList<StatusNotifierProcess>& processes() const { return m_processes; }


public Q_SLOTS:
    // Asks the watcher again (also on every registration change).
    void refresh();

Q_SIGNALS:
    void processesChanged();

private:
    void resolve(quint64 generation, QStringList names);
    void publish(quint64 generation, QList<StatusNotifierProcess> processes);

    QDBusConnection m_bus;
    int m_timeout;
    quint64 m_generation = 0;
    QList<StatusNotifierProcess> m_processes;
};

} // namespace quaymark::platform
