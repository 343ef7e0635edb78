#include "Simulated/Media/SimulatedAudioActivity.hpp"

#include "Platform/Media/MediaRemote.hpp"

namespace quaymark::platform {

SimulatedAudioActivity::SimulatedAudioActivity(std::shared_ptr<MediaRemote> mediaRemote)
    : m_mediaRemote(std::move(mediaRemote))
{
    if (m_mediaRemote)
        connect(m_mediaRemote.get(), &MediaRemote::sessionsChanged, this, [this] { m_listeners.notify(deviceName); });
}

std::optional<QString> SimulatedAudioActivity::defaultOutputDevice()
{
    return deviceName;
}

std::optional<bool> SimulatedAudioActivity::isRunningSomewhere(const QString& device)
{
    if (device != deviceName || !m_mediaRemote)
        return std::nullopt;
    for (const MediaSession& session : m_mediaRemote->sessions())
        if (session.isPlaying)
            return true;
    return false;
}

AudioActivity::ListenerID SimulatedAudioActivity::addDefaultDeviceListener(std::function<void()> listener)
{
    return m_listeners.add(QString(), std::move(listener)); // the one device never changes
}

AudioActivity::ListenerID SimulatedAudioActivity::addRunningListener(const QString& device, std::function<void()> listener)
{
    return m_listeners.add(device, std::move(listener));
}

void SimulatedAudioActivity::removeListener(ListenerID id)
{
    m_listeners.remove(id);
}

} // namespace quaymark::platform
