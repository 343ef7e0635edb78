#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Media/MediaRemote.hpp"

#include <QList>
#include <QMutex>

#include <optional>

namespace quaymark::platform {

// The simulated desktop's media sessions. A playing session's position runs on the desktop's
// clock; commands change the session the way a player would. Any thread; guarded by a lock.
class SimulatedMediaRemote final : public MediaRemote {
    Q_OBJECT
public:
    explicit SimulatedMediaRemote(const Clock& clock);

    QList<MediaSession> sessions() const override;
    bool send(const QString& bundleIdentifier, MediaSessionCommand command) override;
    bool seek(const QString& bundleIdentifier, double seconds) override;
    bool setMode(const QString& bundleIdentifier, MediaSessionMode mode) override;

    // Replaces every session (their positions count from now).
    void setSessions(const QList<MediaSession>& sessions);
    // Makes the player of a bundle refuse every command, as a player that does not answer.
    void setRefusesCommands(const QString& bundleIdentifier, bool refuses);
    int commandCount() const;

private:
    struct Entry {
        MediaSession session;
        Duration sampledAt{}; // monotonic time at which session.elapsed held
        bool refusesCommands = false;
    };
    Entry* find(const QString& bundleIdentifier);
    double position(const Entry& entry) const;
    void announce();

    const Clock& m_clock;
    mutable QMutex m_lock;
    QList<Entry> m_entries;
    int m_commandCount = 0;
};

} // namespace quaymark::platform
