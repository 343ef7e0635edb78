#include "RoutedMediaRemote.hpp"

namespace quaymark::probe {

RoutedMediaRemote::RoutedMediaRemote(std::unique_ptr<MprisMediaRemote> bus, std::unique_ptr<MediaRemote> sessionsFile)
    : m_bus(std::move(bus)), m_file(std::move(sessionsFile))
{
}

MediaRemote& RoutedMediaRemote::current() const
{
    if (m_bus && (!m_file || m_bus->hasPlayers()))
        return *m_bus;
    return *m_file;
}

bool RoutedMediaRemote::has(Function function) const
{
    if (function == Function::RegisterForNowPlayingNotifications)
        return m_bus && m_bus->has(function);
    return (m_bus && m_bus->has(function)) || (m_file && m_file->has(function));
}

void RoutedMediaRemote::registerForNowPlayingNotifications(NotificationObserver observer)
{
    if (m_bus)
        m_bus->registerForNowPlayingNotifications(std::move(observer));
}

void RoutedMediaRemote::getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion)
{
    current().getNowPlayingClients(std::move(completion));
}

void RoutedMediaRemote::getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin& origin,
                                                   int flags, Completion<std::optional<InfoDictionary>> completion)
{
    MediaRemote* owner = nullptr;
    if (client && m_bus && client->owner == m_bus.get())
        owner = m_bus.get();
    else if (client && m_file && client->owner == m_file.get())
        owner = m_file.get();
    if (!owner) {
        completion(std::nullopt);
        return;
    }
    owner->getNowPlayingInfoForClient(client, origin, flags, std::move(completion));
}

MediaOrigin RoutedMediaRemote::localOrigin() const
{
    return current().localOrigin();
}

void RoutedMediaRemote::getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion)
{
    current().getNowPlayingInfo(std::move(completion));
}

void RoutedMediaRemote::getSupportedCommands(Completion<std::vector<CommandDescription>> completion)
{
    current().getSupportedCommands(std::move(completion));
}

void RoutedMediaRemote::getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion)
{
    current().getNowPlayingApplicationDisplayID(std::move(completion));
}

void RoutedMediaRemote::setRepeatMode(int mode)
{
    current().setRepeatMode(mode);
}

void RoutedMediaRemote::setShuffleMode(int mode)
{
    current().setShuffleMode(mode);
}

} // namespace quaymark::probe
