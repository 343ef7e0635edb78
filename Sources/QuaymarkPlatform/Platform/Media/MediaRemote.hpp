#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace quaymark::platform {

// Repeat and shuffle of a media session.
enum class MediaSessionMode { off, singleLoop, listLoop, listShuffle };

// One application's now-playing session as the system reports it.
struct MediaSession {
    QString bundleIdentifier;
    QString title;
    QString artist;
    QString album;
    QString url; // what plays, as the player names it (a browser: its page's address); may be empty
    double duration = 0; // 0: no known length
    double elapsed = 0;  // seconds, at the moment of the read
    bool isPlaying = false;
    double playbackRate = 0;
    MediaSessionMode mode = MediaSessionMode::off;
    bool supportsListLoop = false;
    bool supportsListShuffle = false;
    bool isPrimary = false; // the system's own now-playing entry
    qint64 processID = 0;   // the player's process, 0 when unknown

    bool operator==(const MediaSession&) const = default;
};

// The transport commands a session takes.
enum class MediaSessionCommand { togglePlayPause, nextTrack, previousTrack, skipForward, skipBackward };

// The system's now-playing sessions and the commands sent to them. Any thread; each call answers
// at once (true: the session's player confirmed it). sessionsChanged arrives on the main thread.
class MediaRemote : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaRemote() override = default;

    virtual QList<MediaSession> sessions() const = 0;
    virtual bool send(const QString& bundleIdentifier, MediaSessionCommand command) = 0;
    virtual bool seek(const QString& bundleIdentifier, double seconds) = 0;
    virtual bool setMode(const QString& bundleIdentifier, MediaSessionMode mode) = 0;
    // Whether every change of the sessions (a player coming or going, a new track, play and
    // pause; not the moving position) is told by sessionsChanged, so no one need look for it.
    virtual bool announcesChanges() const { return false; }

Q_SIGNALS:
    void sessionsChanged();
};

} // namespace quaymark::platform
