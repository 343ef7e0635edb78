#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Foundation/NativePath.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QDirIterator>
#include <QFile>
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

std::optional<QString> FileManagerReveal::activationProgram(const QByteArray& file, const QString& name)
{
    bool inGroup = false;
    QString named;
    QString exec;
    for (const QByteArray& rawLine : file.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inGroup = line == "[D-BUS Service]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        if (key == "Name")
            named = value;
        else if (key == "Exec")
            exec = value;
    }
    if (named != name)
        return std::nullopt;
    const QString program = exec.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (program.isEmpty())
        return std::nullopt;
    return program;
}

std::optional<QString> FileManagerReveal::answeringProgram(Duration timeout)
{
    if (!m_connection.isConnected())
        return std::nullopt;
    const auto ask = [&](const QString& member, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), member);
        call.setArguments(arguments);
        return m_connection.call(call, QDBus::Block, int(timeout.count()));
    };
    const QDBusMessage owner = ask(QStringLiteral("GetConnectionUnixProcessID"), {service});
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().size() == 1) {
        const uint pid = owner.arguments().constFirst().toUInt();
        if (pid > 0) {
            const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            return executable.isEmpty() ? std::nullopt : std::optional<QString>(executable);
        }
    }
    const QDBusMessage activatable = ask(QStringLiteral("ListActivatableNames"), {});
    if (activatable.type() != QDBusMessage::ReplyMessage || activatable.arguments().size() != 1
        || !activatable.arguments().constFirst().toStringList().contains(service))
        return std::nullopt;
    // The session bus's activation folders: dbus-1/services below the data folders, first wins.
    QStringList folders{qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    folders += (dataDirs.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : dataDirs).split(u':', Qt::SkipEmptyParts);
    qsizetype read = 0;
    for (const QString& folder : std::as_const(folders)) {
        QDirIterator files(folder + QStringLiteral("/dbus-1/services"), {QStringLiteral("*.service")}, QDir::Files);
        while (files.hasNext() && read < maximumActivationFiles) {
            ++read;
            const std::optional<QByteArray> bytes = XdgUserDirectories::readSmallFile(files.next(), maximumActivationFileBytes);
            if (!bytes)
                continue;
            if (std::optional<QString> program = activationProgram(*bytes, service))
                return program;
        }
    }
    return std::nullopt;
}

} // namespace quaymark::platform
