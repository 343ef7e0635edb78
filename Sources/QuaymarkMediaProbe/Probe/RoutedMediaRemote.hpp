#pragma once

// The session bus when it has players, else the demo desktop's sessions file.

#include "MediaRemote.hpp"
#include "MprisMediaRemote.hpp"

#include <memory>

namespace quaymark::probe {

class RoutedMediaRemote final : public MediaRemote {
public:
    // Either may be missing, not both.
    RoutedMediaRemote(std::unique_ptr<MprisMediaRemote> bus, std::unique_ptr<MediaRemote> sessionsFile);

    bool has(Function function) const override;
    void registerForNowPlayingNotifications(NotificationObserver observer) override;
    void getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion) override;
    void getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin& origin, int flags,
                                    Completion<std::optional<InfoDictionary>> completion) override;
    MediaOrigin localOrigin() const override;
    void getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion) override;
    void getSupportedCommands(Completion<std::vector<CommandDescription>> completion) override;
    void getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion) override;
    void setRepeatMode(int mode) override;
    void setShuffleMode(int mode) override;

private:
    MediaRemote& current() const;

    std::unique_ptr<MprisMediaRemote> m_bus;
    std::unique_ptr<MediaRemote> m_file;
};

} // namespace quaymark::probe
