#include "App/SingleInstance.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <optional>

#include <unistd.h>

namespace quaymark {

namespace {

const QLatin1String argumentsKey("arguments");

QByteArray message(const QStringList& arguments)
{
    QJsonObject object;
    object.insert(argumentsKey, QJsonArray::fromStringList(arguments));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QStringList> argumentsOf(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(argumentsKey);
    if (!value.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        arguments << item.toString();
    }
    return arguments;
}

} // namespace

std::expected<SingleInstance::Location, QString> SingleInstance::forFolders(const QuaymarkFolders& folders)
{
    const auto runtime = folders.runtime();
    if (!runtime)
        return std::unexpected(runtime.error());
    // Two configuration folders (two homes of one user) are two instances.
    const QString folder = QDir::cleanPath(QFileInfo(folders.config()).absoluteFilePath());
    const QString name = QStringLiteral("instance-") + QString::fromLatin1(
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    const QDir dir(*runtime);
    return Location{dir.filePath(name + QStringLiteral(".lock")), dir.filePath(name + QStringLiteral(".sock"))};
}

SingleInstance::SingleInstance(Location location, QObject* parent) : QObject(parent), m_location(std::move(location)) {}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, so a start that takes the lock finds no live socket.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

bool SingleInstance::isPrimary() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments, int answerTimeoutMs)
{
    QDir().mkpath(QFileInfo(m_location.lockFilePath).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_location.lockFilePath);
    // Only a dead holder makes the lock stale, never its age.
    m_lock->setStaleLockTime(0);

    const QDeadlineTimer deadline(answerTimeoutMs);
    for (;;) {
        if (m_lock->tryLock(0)) {
            becomePrimary();
            return Claim::primary;
        }
        // The holder may still be opening its socket, or may have just ended.
        if (handOver(arguments))
            return Claim::handedOver;
        if (deadline.hasExpired())
            return Claim::noAnswer;
        QThread::msleep(50);
    }
}

bool SingleInstance::becomePrimary()
{
    // With the lock held, a socket at this place is one a crashed instance left.
    QLocalServer::removeServer(m_location.serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(m_location.serverName))
        return true;
    QuaymarkDiagnostics::error(QStringLiteral("instance_channel_unavailable error=") + m_server->errorString());
    return false;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(m_location.serverName, QIODevice::WriteOnly);
    if (!socket.waitForConnected(250))
        return false;
    const QByteArray bytes = message(arguments);
    if (socket.write(bytes) != bytes.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(1000))
            return false;
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("received", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { receive(socket); });
        receive(socket);
    }
}

void SingleInstance::receive(QLocalSocket* socket)
{
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    if (received.size() > maximumMessageBytes) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A message is one line; the sender closes after it.
    if (!received.endsWith('\n') && socket->state() == QLocalSocket::ConnectedState) {
        socket->setProperty("received", received);
        return;
    }
    socket->disconnect(this);
    socket->deleteLater();
    const std::optional<QStringList> arguments = argumentsOf(received);
    if (!arguments)
        return;
    QuaymarkDiagnostics::info(QStringLiteral("instance_handover arguments=%1").arg(arguments->size()));
    Q_EMIT argumentsReceived(*arguments);
}

} // namespace quaymark
