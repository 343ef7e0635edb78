#include "Simulated/Media/SimulatedMediaRemote.hpp"

#include <QMetaObject>
#include <QMutexLocker>

#include <algorithm>

namespace quaymark::platform {

namespace {

constexpr double skipStepSeconds = 10;

} // namespace

SimulatedMediaRemote::SimulatedMediaRemote(const Clock& clock) : m_clock(clock) {}

SimulatedMediaRemote::Entry* SimulatedMediaRemote::find(const QString& bundleIdentifier)
{
    const QString wanted = bundleIdentifier.trimmed().toLower();
    for (Entry& entry : m_entries) {
        if (entry.session.bundleIdentifier.trimmed().toLower() == wanted)
            return &entry;
    }
    return nullptr;
}

double SimulatedMediaRemote::position(const Entry& entry) const
{
    const MediaSession& session = entry.session;
    double value = session.elapsed;
    if (session.isPlaying) {
        const double rate = session.playbackRate > 0 ? session.playbackRate : 1;
        value += rate * double((m_clock.monotonic() - entry.sampledAt).count()) / 1000.0;
    }
    if (session.duration > 0)
        value = std::min(value, session.duration);
    return std::max(value, 0.0);
}

QList<MediaSession> SimulatedMediaRemote::sessions() const
{
    const QMutexLocker guard(&m_lock);
    QList<MediaSession> result;
    result.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        MediaSession session = entry.session;
        session.elapsed = position(entry);
        result.append(session);
    }
    return result;
}

bool SimulatedMediaRemote::send(const QString& bundleIdentifier, MediaSessionCommand command)
{
    {
        const QMutexLocker guard(&m_lock);
        ++m_commandCount;
        Entry* entry = find(bundleIdentifier);
        if (!entry || entry->refusesCommands)
            return false;
        MediaSession& session = entry->session;
        session.elapsed = position(*entry);
        entry->sampledAt = m_clock.monotonic();
        const double end = session.duration > 0 ? session.duration : 0;
        switch (command) {
        case MediaSessionCommand::togglePlayPause:
            session.isPlaying = !session.isPlaying;
            session.playbackRate = session.isPlaying ? 1 : 0;
            break;
        case MediaSessionCommand::skipForward:
            session.elapsed = std::min(end, session.elapsed + skipStepSeconds);
            break;
        case MediaSessionCommand::skipBackward:
            session.elapsed = std::max(0.0, session.elapsed - skipStepSeconds);
            break;
        case MediaSessionCommand::nextTrack:
        case MediaSessionCommand::previousTrack:
            // The simulated player has one track: both start it again.
            session.elapsed = 0;
            break;
        }
    }
    announce();
    return true;
}

bool SimulatedMediaRemote::seek(const QString& bundleIdentifier, double seconds)
{
    {
        const QMutexLocker guard(&m_lock);
        ++m_commandCount;
        Entry* entry = find(bundleIdentifier);
        if (!entry || entry->refusesCommands)
            return false;
        const double end = entry->session.duration > 0 ? entry->session.duration : 0;
        entry->session.elapsed = std::clamp(seconds, 0.0, end);
        entry->sampledAt = m_clock.monotonic();
    }
    announce();
    return true;
}

bool SimulatedMediaRemote::setMode(const QString& bundleIdentifier, MediaSessionMode mode)
{
    {
        const QMutexLocker guard(&m_lock);
        ++m_commandCount;
        Entry* entry = find(bundleIdentifier);
        if (!entry || entry->refusesCommands)
            return false;
        const bool offered = mode == MediaSessionMode::off || mode == MediaSessionMode::singleLoop ||
                             (mode == MediaSessionMode::listLoop && entry->session.supportsListLoop) ||
                             (mode == MediaSessionMode::listShuffle && entry->session.supportsListShuffle);
        if (!offered)
            return false;
        entry->session.mode = mode;
    }
    announce();
    return true;
}

void SimulatedMediaRemote::setSessions(const QList<MediaSession>& sessions)
{
    {
        const QMutexLocker guard(&m_lock);
        m_entries.clear();
        for (const MediaSession& session : sessions)
            m_entries.append(Entry{session, m_clock.monotonic(), false});
    }
    announce();
}

void SimulatedMediaRemote::setRefusesCommands(const QString& bundleIdentifier, bool refuses)
{
    const QMutexLocker guard(&m_lock);
    if (Entry* entry = find(bundleIdentifier))
        entry->refusesCommands = refuses;
}

int SimulatedMediaRemote::commandCount() const
{
    const QMutexLocker guard(&m_lock);
    return m_commandCount;
}

void SimulatedMediaRemote::announce()
{
    QMetaObject::invokeMethod(this, [this] { Q_EMIT sessionsChanged(); }, Qt::QueuedConnection);
}

} // namespace quaymark::platform
