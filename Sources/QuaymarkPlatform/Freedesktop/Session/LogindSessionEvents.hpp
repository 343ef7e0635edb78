#pragma once

#include "Platform/System/SessionEvents.hpp"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>

namespace quaymark::platform {

// The system going to sleep (logind's PrepareForSleep with true) and this session being locked
// (the Lock signal of the session logind names for this process) on the system bus, and the
// screen saver turning on (its ActiveChanged with true) on the session bus. Main thread.
class LogindSessionEvents final : public SessionEvents {
    Q_OBJECT
public:
    static inline const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

    LogindSessionEvents(QDBusConnection systemBus, QDBusConnection sessionBus, quint32 processID, QObject* parent = nullptr);

    // The session's object path once logind named it; empty before.
    const QString& sessionPath() const { return m_sessionPath; }

Q_SIGNALS:
    // The session's path is known and its Lock signal followed.
    void sessionFollowed();

private Q_SLOTS:
    void prepareForSleep(bool starting);
    void lock();
    void screenSaverActiveChanged(bool active);

private:
    void followSession(const QString& path);

    QDBusConnection m_systemBus;
    QDBusConnection m_sessionBus;
    QString m_sessionPath;
};

} // namespace quaymark::platform
