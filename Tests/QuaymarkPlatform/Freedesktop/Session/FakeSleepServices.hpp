#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>

#include <poll.h>
#include <unistd.h>

namespace quaymark::sleep_test {

inline const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
inline const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
inline const QString logindService = QStringLiteral("org.freedesktop.login1");
inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
inline const QString ownSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// The screen saver's Inhibit and UnInhibit: cookies counting from 7, each with "who: why".
class FakeScreenSaver final : public QDBusVirtualObject {
public:
    QMap<uint, QString> inhibitors;
    bool refuses = false;
    uint nextCookie = 7;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (refuses)
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("no")));
        if (message.member() == QLatin1String("Inhibit") && message.arguments().size() == 2) {
            inhibitors.insert(nextCookie, message.arguments()[0].toString() + QStringLiteral(": ") + message.arguments()[1].toString());
            return connection.send(message.createReply(QVariant::fromValue(nextCookie++)));
        }
        if (message.member() == QLatin1String("UnInhibit") && message.arguments().size() == 1) {
            inhibitors.remove(message.arguments()[0].toUInt());
            return connection.send(message.createReply());
        }
        return false;
    }
    // ActiveChanged as the screen saver sends it when it turns on or off.
    static bool sendActiveChanged(QDBusConnection connection, bool active)
    {
        QDBusMessage signal = QDBusMessage::createSignal(screenSaverPath, screenSaverService, QStringLiteral("ActiveChanged"));
        signal.setArguments({active});
        return connection.send(signal);
    }
};

// logind's Manager.Inhibit (a pipe's write end for each inhibitor, whose read end it keeps to see
// when the caller closes it) and GetSessionByPID; the PrepareForSleep and Lock signals.
class FakeLogind final : public QDBusVirtualObject {
public:
    struct Inhibitor {
        QString what, who, why, mode;
        int readEnd = -1;
    };
    QList<Inhibitor> inhibitors;
    bool refuses = false;

    ~FakeLogind() override
    {
        for (const Inhibitor& inhibitor : std::as_const(inhibitors))
            ::close(inhibitor.readEnd);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetSessionByPID"))
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(ownSessionPath))));
        if (message.member() != QLatin1String("Inhibit") || message.arguments().size() != 4)
            return false;
        if (refuses)
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("no")));
        int ends[2];
        if (::pipe(ends) != 0)
            return false;
        const QVariantList a = message.arguments();
        inhibitors.append({a[0].toString(), a[1].toString(), a[2].toString(), a[3].toString(), ends[0]});
        const QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
        ::close(ends[1]);
        return connection.send(message.createReply(QVariant::fromValue(handed)));
    }
    // How many inhibitors the callers still hold open.
    int openCount() const
    {
        int open = 0;
        for (const Inhibitor& inhibitor : inhibitors) {
            pollfd descriptor{inhibitor.readEnd, POLLIN, 0};
            const bool closed = ::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & (POLLHUP | POLLIN));
            open += closed ? 0 : 1;
        }
        return open;
    }
    static bool sendPrepareForSleep(QDBusConnection connection, bool starting)
    {
        QDBusMessage signal = QDBusMessage::createSignal(logindPath, QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal.setArguments({starting});
        return connection.send(signal);
    }
    static bool sendLock(QDBusConnection connection, const QString& sessionPath = ownSessionPath)
    {
        return connection.send(QDBusMessage::createSignal(sessionPath, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock")));
    }
};

// Both, each on its own private bus connection under its own name.
inline bool serve(QDBusConnection& sessionServer, FakeScreenSaver& screenSaver, QDBusConnection& systemServer, FakeLogind& logind)
{
    return sessionServer.registerVirtualObject(screenSaverPath, &screenSaver) && sessionServer.registerService(screenSaverService)
           && systemServer.registerVirtualObject(logindPath, &logind, QDBusConnection::SubPath) && systemServer.registerService(logindService);
}

} // namespace quaymark::sleep_test
