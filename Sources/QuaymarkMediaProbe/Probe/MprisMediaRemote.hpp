#pragma once

// The media-session service over MPRIS on the session bus: every "org.mpris.MediaPlayer2.*" name
// is a client (its desktop entry stands for the bundle identifier, its identity for the display
// name); the primary item is the first playing player (else the first paused one, else the first).
// Artwork is read only from local files (mpris:artUrl "file://..."), never from the network.

#include "MediaRemote.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace quaymark::probe {

class MprisBus;

// Reads a local artwork file named by a file URL: a regular file of at most `maximumBytes`.
std::optional<std::string> readArtworkFile(const std::string& fileUrl, std::size_t maximumBytes);

class MprisMediaRemote final : public MediaRemote {
public:
    // Nothing when there is no session bus to connect to.
    static std::unique_ptr<MprisMediaRemote> connect();
    ~MprisMediaRemote() override;

    // Whether any MPRIS player is on the bus now.
    bool hasPlayers() const;

    bool has(Function function) const override;
    void registerForNowPlayingNotifications(NotificationObserver observer) override;
    void getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion) override;
    void getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin& origin, int flags,
                                    Completion<std::optional<InfoDictionary>> completion) override;
    MediaOrigin localOrigin() const override { return {"session-bus"}; }
    void getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion) override;
    void getSupportedCommands(Completion<std::vector<CommandDescription>> completion) override;
    void getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion) override;
    void setRepeatMode(int mode) override;
    void setShuffleMode(int mode) override;

private:
    explicit MprisMediaRemote(std::shared_ptr<MprisBus> bus);
    void listen(NotificationObserver observer, std::promise<void>& subscribed);

    // How long registering waits for the listener to subscribe on a slow bus.
    static constexpr std::chrono::seconds subscriptionBound{5};

    std::shared_ptr<MprisBus> m_bus;
    std::atomic<bool> m_stopping{false};
    std::thread m_listener;
};

} // namespace quaymark::probe
