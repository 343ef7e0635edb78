#include "Freedesktop/Session/LogindSessionEvents.hpp"

#include "Freedesktop/Session/FreedesktopPowerAssertions.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quaymark::platform {

LogindSessionEvents::LogindSessionEvents(QDBusConnection systemBus, QDBusConnection sessionBus, quint32 processID, QObject* parent)
    : SessionEvents(parent)
    , m_systemBus(std::move(systemBus))
    , m_sessionBus(std::move(sessionBus))
{
    using Names = FreedesktopPowerAssertions;
    if (m_sessionBus.isConnected())
        m_sessionBus.connect(Names::screenSaverService, Names::screenSaverPath, Names::screenSaverInterface, QStringLiteral("ActiveChanged"),
                             this, SLOT(screenSaverActiveChanged(bool)));
    if (!m_systemBus.isConnected())
        return;
    m_systemBus.connect(Names::logindService, Names::logindPath, Names::logindInterface, QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
    QDBusMessage call = QDBusMessage::createMethodCall(Names::logindService, Names::logindPath, Names::logindInterface,
                                                       QStringLiteral("GetSessionByPID"));
    call.setArguments({processID});
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call, int(Names::kCallTimeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isValid())
            followSession(reply.value().path());
    });
}

void LogindSessionEvents::followSession(const QString& path)
{
    if (path.isEmpty() || !m_sessionPath.isEmpty())
        return;
    if (!m_systemBus.connect(FreedesktopPowerAssertions::logindService, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(lock())))
        return;
    m_sessionPath = path;
    Q_EMIT sessionFollowed();
}

void LogindSessionEvents::prepareForSleep(bool starting)
{
    if (starting)
        Q_EMIT interrupted(SessionInterruption::systemWillSleep);
}

void LogindSessionEvents::lock()
{
    Q_EMIT interrupted(SessionInterruption::sessionLocked);
}

void LogindSessionEvents::screenSaverActiveChanged(bool active)
{
    if (active)
        Q_EMIT interrupted(SessionInterruption::screensDidSleep);
}

} // namespace quaymark::platform
