#include "Freedesktop/Session/MprisMediaRemote.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

namespace quaymark::platform {

namespace {

const QString servicePrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A variant as sent over the bus: nested maps arrive as QDBusArgument.
QVariantMap asMap(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

QVariant plain(const QVariant& value)
{
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QString joined(const QVariant& value)
{
    const QVariant v = plain(value);
    if (v.canConvert<QDBusArgument>()) {
        QStringList list;
        v.value<QDBusArgument>() >> list;
        return list.join(QStringLiteral(", "));
    }
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

MediaSessionMode modeOf(const QVariantMap& properties)
{
    if (plain(properties.value(QStringLiteral("Shuffle"))).toBool())
        return MediaSessionMode::listShuffle;
    const QString loop = plain(properties.value(QStringLiteral("LoopStatus"))).toString();
    if (loop == QLatin1String("Track"))
        return MediaSessionMode::singleLoop;
    if (loop == QLatin1String("Playlist"))
        return MediaSessionMode::listLoop;
    return MediaSessionMode::off;
}

constexpr double microseconds = 1'000'000.0;

// A player's bus name without its instance part: "org.mpris.MediaPlayer2.firefox.instance_42" and
// "org.mpris.MediaPlayer2.chromium.instance42" name "firefox" and "chromium".
QString applicationOfService(const QString& service)
{
    QString name = service.mid(servicePrefix.size());
    const qsizetype instance = name.indexOf(QLatin1String(".instance"));
    if (instance > 0)
        name.truncate(instance);
    return name;
}

} // namespace

MprisMediaRemote::MprisMediaRemote(QDBusConnection bus, std::shared_ptr<MediaRemote> beside)
    : m_bus(std::move(bus))
    , m_beside(std::move(beside))
{
    // Any player's change, and players coming and going.
    const bool properties =
        m_bus.connect(QString(), objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this, SLOT(busChanged()));
    const bool owners = m_bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                                      SLOT(busChanged()));
    m_listens = properties && owners;
    if (m_beside)
        connect(m_beside.get(), &MediaRemote::sessionsChanged, this, &MediaRemote::sessionsChanged);
}

MprisMediaRemote::~MprisMediaRemote()
{
    m_bus.disconnect(QString(), objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this, SLOT(busChanged()));
    m_bus.disconnect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this, SLOT(busChanged()));
}

bool MprisMediaRemote::announcesChanges() const
{
    // Without a bus no player can come.
    return (m_listens || !m_bus.isConnected()) && (!m_beside || m_beside->announcesChanges());
}

void MprisMediaRemote::busChanged()
{
    Q_EMIT sessionsChanged();
}

QList<MprisMediaRemote::Player> MprisMediaRemote::players() const
{
    QList<Player> found;
    if (!m_bus.isConnected())
        return found;
    QDBusMessage list = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusMessage names = m_bus.call(list, QDBus::Block, callTimeoutMilliseconds);
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty())
        return found;
    QStringList services = names.arguments().first().toStringList();
    services.sort();
    for (const QString& service : services) {
        if (!service.startsWith(servicePrefix))
            continue;
        QDBusMessage get = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QStringLiteral("Get"));
        get << rootInterface << QStringLiteral("DesktopEntry");
        const QDBusMessage entry = m_bus.call(get, QDBus::Block, callTimeoutMilliseconds);
        QString bundle;
        if (entry.type() == QDBusMessage::ReplyMessage && !entry.arguments().isEmpty())
            bundle = plain(entry.arguments().first()).toString();
        if (bundle.isEmpty())
            bundle = applicationOfService(service);
        found.append({service, bundle, processOf(service)});
    }
    return found;
}

std::optional<QString> MprisMediaRemote::playerService(const QString& bundleIdentifier) const
{
    const QString wanted = bundleIdentifier.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Player& player : players()) {
        if (player.bundleIdentifier.compare(wanted, Qt::CaseInsensitive) == 0
            || player.service.mid(servicePrefix.size()).compare(wanted, Qt::CaseInsensitive) == 0)
            return player.service;
    }
    return std::nullopt;
}

qint64 MprisMediaRemote::processOf(const QString& service) const
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << service;
    const QDBusMessage reply = m_bus.call(ask, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return qint64(reply.arguments().first().toUInt());
}

std::optional<QVariantMap> MprisMediaRemote::playerProperties(const QString& service) const
{
    QDBusMessage getAll = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QStringLiteral("GetAll"));
    getAll << playerInterface;
    const QDBusMessage reply = m_bus.call(getAll, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return asMap(reply.arguments().first());
}

QList<MediaSession> MprisMediaRemote::sessions() const
{
    QList<MediaSession> result;
    for (const Player& player : players()) {
        const std::optional<QVariantMap> properties = playerProperties(player.service);
        if (!properties)
            continue;
        const QVariantMap metadata = asMap(plain(properties->value(QStringLiteral("Metadata"))));
        MediaSession session;
        session.bundleIdentifier = player.bundleIdentifier;
        session.processID = player.processID;
        session.title = plain(metadata.value(QStringLiteral("xesam:title"))).toString();
        session.artist = joined(metadata.value(QStringLiteral("xesam:artist")));
        session.album = plain(metadata.value(QStringLiteral("xesam:album"))).toString();
        session.url = plain(metadata.value(QStringLiteral("xesam:url"))).toString();
        session.duration = std::max(0.0, plain(metadata.value(QStringLiteral("mpris:length"))).toDouble() / microseconds);
        session.elapsed = std::max(0.0, plain(properties->value(QStringLiteral("Position"))).toDouble() / microseconds);
        session.isPlaying = plain(properties->value(QStringLiteral("PlaybackStatus"))).toString() == QLatin1String("Playing");
        const QVariant rate = plain(properties->value(QStringLiteral("Rate")));
        session.playbackRate = session.isPlaying ? (rate.isValid() ? rate.toDouble() : 1.0) : 0.0;
        session.mode = modeOf(*properties);
        session.supportsListLoop = properties->contains(QStringLiteral("LoopStatus"));
        session.supportsListShuffle = properties->contains(QStringLiteral("Shuffle"));
        result.append(session);
    }
    if (m_beside) {
        for (const MediaSession& other : m_beside->sessions()) {
            const bool onBus = std::any_of(result.begin(), result.end(), [&](const MediaSession& s) {
                return s.bundleIdentifier.compare(other.bundleIdentifier, Qt::CaseInsensitive) == 0;
            });
            if (!onBus)
                result.append(other);
        }
    }
    return result;
}

bool MprisMediaRemote::call(const QString& service, const QString& method, const QVariantList& arguments) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, playerInterface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, callTimeoutMilliseconds).type() == QDBusMessage::ReplyMessage;
}

bool MprisMediaRemote::setProperty(const QString& service, const QString& name, const QVariant& value) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, objectPath, propertiesInterface, QStringLiteral("Set"));
    message << playerInterface << name << QVariant::fromValue(QDBusVariant(value));
    return m_bus.call(message, QDBus::Block, callTimeoutMilliseconds).type() == QDBusMessage::ReplyMessage;
}

bool MprisMediaRemote::send(const QString& bundleIdentifier, MediaSessionCommand command)
{
    const std::optional<QString> service = playerService(bundleIdentifier);
    if (!service)
        return m_beside && m_beside->send(bundleIdentifier, command);
    const auto step = static_cast<qlonglong>(skipStepSeconds * microseconds);
    switch (command) {
    case MediaSessionCommand::togglePlayPause:
        return call(*service, QStringLiteral("PlayPause"));
    case MediaSessionCommand::nextTrack:
        return call(*service, QStringLiteral("Next"));
    case MediaSessionCommand::previousTrack:
        return call(*service, QStringLiteral("Previous"));
    case MediaSessionCommand::skipForward:
        return call(*service, QStringLiteral("Seek"), {QVariant::fromValue(step)});
    case MediaSessionCommand::skipBackward:
        return call(*service, QStringLiteral("Seek"), {QVariant::fromValue(-step)});
    }
    return false;
}

bool MprisMediaRemote::seek(const QString& bundleIdentifier, double seconds)
{
    const std::optional<QString> service = playerService(bundleIdentifier);
    if (!service)
        return m_beside && m_beside->seek(bundleIdentifier, seconds);
    const std::optional<QVariantMap> properties = playerProperties(*service);
    if (!properties)
        return false;
    const auto target = static_cast<qlonglong>(std::max(0.0, seconds) * microseconds);
    const QVariantMap metadata = asMap(plain(properties->value(QStringLiteral("Metadata"))));
    const QVariant track = plain(metadata.value(QStringLiteral("mpris:trackid")));
    if (track.canConvert<QDBusObjectPath>() && !track.value<QDBusObjectPath>().path().isEmpty())
        return call(*service, QStringLiteral("SetPosition"), {QVariant::fromValue(track.value<QDBusObjectPath>()), QVariant::fromValue(target)});
    // Without a track id the position can only be moved by an offset.
    const auto position = plain(properties->value(QStringLiteral("Position"))).toLongLong();
    return call(*service, QStringLiteral("Seek"), {QVariant::fromValue(target - position)});
}

bool MprisMediaRemote::setMode(const QString& bundleIdentifier, MediaSessionMode mode)
{
    const std::optional<QString> service = playerService(bundleIdentifier);
    if (!service)
        return m_beside && m_beside->setMode(bundleIdentifier, mode);
    const QString loop = QStringLiteral("LoopStatus");
    const QString shuffle = QStringLiteral("Shuffle");
    // The side that is turned off goes first, as the players expect one mode at a time.
    switch (mode) {
    case MediaSessionMode::off:
        return setProperty(*service, loop, QStringLiteral("None")) && setProperty(*service, shuffle, false);
    case MediaSessionMode::singleLoop:
        return setProperty(*service, shuffle, false) && setProperty(*service, loop, QStringLiteral("Track"));
    case MediaSessionMode::listLoop:
        return setProperty(*service, shuffle, false) && setProperty(*service, loop, QStringLiteral("Playlist"));
    case MediaSessionMode::listShuffle:
        return setProperty(*service, loop, QStringLiteral("None")) && setProperty(*service, shuffle, true);
    }
    return false;
}

} // namespace quaymark::platform
