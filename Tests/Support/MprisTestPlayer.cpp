// A small MPRIS player for the media tests. It takes the bus from DBUS_SESSION_BUS_ADDRESS, owns
// "org.mpris.MediaPlayer2.quaymarktest" and prints "ready" once it does. A browser's player is
// played with QUAYMARK_TEST_PLAYER_NAME (the bus name's last part, e.g. "firefox.instance_42"),
// QUAYMARK_TEST_PLAYER_ENTRY (its DesktopEntry), QUAYMARK_TEST_PLAYER_TITLE and
// QUAYMARK_TEST_PLAYER_URL (its first xesam:title and xesam:url). Standard input drives it:
// "track <title>" changes the track (and announces it), "url <address>" the address, "pause"
// pauses. Every LoopStatus or Shuffle write from outside is printed as "LoopStatus <value>" or
// "Shuffle <true|false>". Transport calls are printed too ("PlayPause", "Seek <µs>", ...) and
// change the state they name.
//
// Arguments: an artwork file to name as mpris:artUrl (optional).

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSocketNotifier>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(bool CanQuit READ no)
    Q_PROPERTY(bool CanRaise READ no)
    Q_PROPERTY(bool HasTrackList READ no)

public:
    explicit RootAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QString identity() const { return QStringLiteral("Quaymark Test Player"); }
    QString desktopEntry() const
    {
        return qEnvironmentVariable("QUAYMARK_TEST_PLAYER_ENTRY", QStringLiteral("org.quaymark.TestPlayer"));
    }
    bool no() const { return false; }
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)

public:
    PlayerAdaptor(QObject* parent, QString artUrl) : QDBusAbstractAdaptor(parent), m_artUrl(std::move(artUrl)) {}

    QString playbackStatus() const { return m_playing ? QStringLiteral("Playing") : QStringLiteral("Paused"); }
    QString loopStatus() const { return m_loop; }
    void setLoopStatus(const QString& value)
    {
        m_loop = value;
        say(QStringLiteral("LoopStatus ") + value);
    }
    bool shuffle() const { return m_shuffle; }
    void setShuffle(bool value)
    {
        m_shuffle = value;
        say(QStringLiteral("Shuffle ") + (value ? QStringLiteral("true") : QStringLiteral("false")));
    }
    double rate() const { return 1.0; }
    qlonglong position() const { return m_position; }
    bool yes() const { return true; }

    QVariantMap metadata() const
    {
        QVariantMap map;
        map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/org/quaymark/track/1")));
        map.insert(QStringLiteral("xesam:title"), m_title);
        map.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist A")});
        map.insert(QStringLiteral("xesam:album"), QStringLiteral("Album"));
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(200'000'000));
        map.insert(QStringLiteral("xesam:url"), m_url);
        if (!m_artUrl.isEmpty())
            map.insert(QStringLiteral("mpris:artUrl"), m_artUrl);
        return map;
    }

public Q_SLOTS:
    void PlayPause() { setPlaying(!m_playing, QStringLiteral("PlayPause")); }
    void Play() { setPlaying(true, QStringLiteral("Play")); }
    void Pause() { setPlaying(false, QStringLiteral("Pause")); }
    void Next() { say(QStringLiteral("Next")); }
    void Previous() { say(QStringLiteral("Previous")); }
    void Seek(qlonglong offset)
    {
        m_position = std::max<qlonglong>(0, m_position + offset);
        say(QStringLiteral("Seek ") + QString::number(offset));
    }
    void SetPosition(const QDBusObjectPath& track, qlonglong position)
    {
        m_position = position;
        say(QStringLiteral("SetPosition ") + track.path() + QLatin1Char(' ') + QString::number(position));
    }

public:
    void setTrack(const QString& title)
    {
        m_title = title;
        announce({{QStringLiteral("Metadata"), metadata()}});
    }
    void setUrl(const QString& url)
    {
        m_url = url;
        announce({{QStringLiteral("Metadata"), metadata()}});
    }
    void pause()
    {
        m_playing = false;
        announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
    }

private:
    void setPlaying(bool playing, const QString& call)
    {
        m_playing = playing;
        say(call);
        announce({{QStringLiteral("PlaybackStatus"), playbackStatus()}});
    }
    void announce(const QVariantMap& changed)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }

    QString m_artUrl;
    QString m_title = qEnvironmentVariable("QUAYMARK_TEST_PLAYER_TITLE", QStringLiteral("First Song"));
    QString m_url = qEnvironmentVariable("QUAYMARK_TEST_PLAYER_URL", QStringLiteral("https://music.example/track/1"));
    QString m_loop = QStringLiteral("None");
    bool m_shuffle = false;
    bool m_playing = true;
    qlonglong m_position = 12'000'000;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString artUrl;
    if (argc > 1)
        artUrl = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])).toString(QUrl::FullyEncoded);
    QObject object;
    new RootAdaptor(&object);
    auto* player = new PlayerAdaptor(&object, artUrl);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &object, QDBusConnection::ExportAdaptors)
        || !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.")
                                + qEnvironmentVariable("QUAYMARK_TEST_PLAYER_NAME", QStringLiteral("quaymarktest")))) {
        say(QStringLiteral("failed"));
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            app.quit();
            return;
        }
        pending.append(chunk, count);
        qsizetype feed = 0;
        while ((feed = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(feed));
            pending.remove(0, feed + 1);
            if (line.startsWith(QStringLiteral("track ")))
                player->setTrack(line.mid(6));
            else if (line.startsWith(QStringLiteral("url ")))
                player->setUrl(line.mid(4));
            else if (line == QStringLiteral("pause"))
                player->pause();
            say(QStringLiteral("did ") + line);
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "MprisTestPlayer.moc"
