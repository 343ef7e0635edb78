#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Foundation/NativePath.hpp"

#include <QDBusMessage>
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

} // namespace quaymark::platform
