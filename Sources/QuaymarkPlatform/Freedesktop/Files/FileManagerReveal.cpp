#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Foundation/NativePath.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusPendingCallWatcher>
#include <QStringList>

namespace quaymark::platform {

FileManagerReveal::FileManagerReveal(QDBusConnection connection) : m_connection(std::move(connection)) {}

void FileManagerReveal::showItems(QList<QUrl> urls, Duration timeout, QObject* context, std::function<void(bool)> done)
{
    if (!m_connection.isConnected()) {
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    QStringList uris;
    uris.reserve(urls.size());
    for (const QUrl& url : urls)
        uris << QString::fromUtf8(NativePath::externalFileUrl(url).toEncoded());
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("ShowItems"));
    message << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message, int(timeout.count())), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(!watcher->isError());
    });
}

QList<FileManagerWindow> FileManagerReveal::windowsOf(const QMap<QString, QStringList>& value)
{
    QList<FileManagerWindow> windows;
    for (auto it = value.cbegin(); it != value.cend() && windows.size() < maximumWindows; ++it) {
        FileManagerWindow window{it.key().left(256), {}};
        for (const QString& location : it.value()) {
            if (window.locations.size() >= maximumLocations)
                break;
            if (location.size() > maximumLocationBytes)
                continue;
            const QUrl url(location, QUrl::StrictMode);
            if (!url.isValid() || !url.isLocalFile() || !url.toLocalFile().startsWith(u'/') || url.toLocalFile().contains(QChar(u'\0')))
                continue;
            window.locations << url;
        }
        if (!window.locations.isEmpty())
            windows << window;
    }
    return windows;
}

std::optional<FileManagerWindows> FileManagerReveal::openWindows(Duration timeout)
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return std::nullopt;
    QDBusMessage get = QDBusMessage::createMethodCall(service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << windowsProperty;
    const QDBusMessage reply = m_connection.call(get, QDBus::Block, int(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    const QVariant variant = reply.arguments().constFirst().value<QDBusVariant>().variant();
    QMap<QString, QStringList> value;
    if (variant.metaType() == QMetaType::fromType<QMap<QString, QStringList>>()) {
        value = variant.value<QMap<QString, QStringList>>(); // where the type is registered
    } else {
        if (variant.metaType() != QMetaType::fromType<QDBusArgument>())
            return std::nullopt;
        const QDBusArgument argument = variant.value<QDBusArgument>();
        if (argument.currentSignature() != QLatin1String("a{sas}"))
            return std::nullopt;
        argument >> value;
    }
    const QDBusReply<uint> owner = m_connection.interface()->servicePid(service);
    if (!owner.isValid() || owner.value() == 0)
        return std::nullopt;
    return FileManagerWindows{qint64(owner.value()), windowsOf(value)};
}

} // namespace quaymark::platform
