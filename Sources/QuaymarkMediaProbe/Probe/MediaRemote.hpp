#pragma once

// The media-session service the probe reads: the now-playing clients, their information, the
// primary now-playing item and its repeat and shuffle modes. Every read is asynchronous (the
// completion may run on any thread, late or never); callers bound their waits.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quaymark::probe {

// One value of an information dictionary. A key may hold a value of an unexpected type; readers
// skip those key by key.
struct InfoString {
    std::string text;
};
struct InfoNumber {
    double value = 0;
};
struct InfoData {
    std::string bytes;
};
struct InfoUrl {
    std::string absoluteString;
};
struct InfoDate {
    double secondsSince1970 = 0;
};
using InfoValue = std::variant<InfoString, InfoNumber, InfoData, InfoUrl, InfoDate>;
using InfoDictionary = std::map<std::string, InfoValue>;

// Information-dictionary keys the service fills.
namespace info_key {
inline constexpr const char* title = "kMRMediaRemoteNowPlayingInfoTitle";
inline constexpr const char* duration = "kMRMediaRemoteNowPlayingInfoDuration";
inline constexpr const char* playbackRate = "kMRMediaRemoteNowPlayingInfoPlaybackRate";
inline constexpr const char* artworkData = "kMRMediaRemoteNowPlayingInfoArtworkData";
inline constexpr const char* artist = "kMRMediaRemoteNowPlayingInfoArtist";
inline constexpr const char* album = "kMRMediaRemoteNowPlayingInfoAlbum";
inline constexpr const char* assetUrl = "kMRMediaRemoteNowPlayingInfoAssetURL";
inline constexpr const char* elapsedTime = "kMRMediaRemoteNowPlayingInfoElapsedTime";
inline constexpr const char* applicationDisplayName = "kMRMediaRemoteNowPlayingInfoApplicationDisplayName";
inline constexpr const char* clientBundleIdentifier = "kMRMediaRemoteNowPlayingInfoClientBundleIdentifier";
inline constexpr const char* timestamp = "kMRMediaRemoteNowPlayingInfoTimestamp";
inline constexpr const char* repeatMode = "kMRMediaRemoteNowPlayingInfoRepeatMode";
inline constexpr const char* shuffleMode = "kMRMediaRemoteNowPlayingInfoShuffleMode";
} // namespace info_key

// Change notifications the service posts.
namespace notification_name {
inline constexpr const char* infoDidChange = "kMRMediaRemoteNowPlayingInfoDidChangeNotification";
inline constexpr const char* isPlayingDidChange = "kMRMediaRemoteNowPlayingApplicationIsPlayingDidChangeNotification";
inline constexpr const char* applicationDidChange = "kMRMediaRemoteNowPlayingApplicationDidChangeNotification";
inline constexpr const char* playerInfoDidChange = "kMRMediaRemotePlayerNowPlayingInfoDidChangeNotification";
} // namespace notification_name

// Repeat mode 1 off, 2 repeat one, 3 repeat all; shuffle mode 1 off, 3 on.
inline constexpr int repeatModeOff = 1;
inline constexpr int repeatModeOne = 2;
inline constexpr int repeatModeAll = 3;
inline constexpr int shuffleModeOff = 1;
inline constexpr int shuffleModeOn = 3;
inline constexpr int commandChangeRepeatMode = 25;
inline constexpr int commandChangeShuffleMode = 26;

// One now-playing client. `owner` tells which service listed it.
struct NowPlayingClientRecord {
    std::string key;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> displayName;
    std::int32_t processIdentifier = 0;
    const void* owner = nullptr;
};
using NowPlayingClient = std::shared_ptr<const NowPlayingClientRecord>;

// The service's origin, passed on unchanged.
struct MediaOrigin {
    std::string name;
};

// One supported command; `command` is absent when the description could not be read.
struct CommandDescription {
    std::optional<int> command;
    std::vector<int> supportedRepeatModes;
    std::vector<int> supportedShuffleModes;
};

class MediaRemote {
public:
    // The operations by name; one that is missing disables only the step that needs it.
    enum class Function {
        RegisterForNowPlayingNotifications,
        GetNowPlayingClients,
        GetNowPlayingInfoForClient,
        ClientGetBundleIdentifier,
        ClientGetDisplayName,
        ClientGetProcessIdentifier,
        GetLocalOrigin,
        GetNowPlayingInfo,
        GetSupportedCommands,
        GetNowPlayingApplicationDisplayID,
        SetRepeatMode,
        SetShuffleMode,
    };

    using NotificationObserver = std::function<void(const std::string& name)>;
    template <typename T> using Completion = std::function<void(T)>;

    virtual ~MediaRemote() = default;

    virtual bool has(Function function) const = 0;

    // Registers the observer for the change notifications; it runs on whatever thread posts them.
    virtual void registerForNowPlayingNotifications(NotificationObserver observer) = 0;
    virtual void getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion) = 0;
    virtual void getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin& origin, int flags,
                                            Completion<std::optional<InfoDictionary>> completion) = 0;
    // What every remote's clients carry.
    std::optional<std::string> clientBundleIdentifier(const NowPlayingClient& client) const;
    std::optional<std::string> clientDisplayName(const NowPlayingClient& client) const;
    std::int32_t clientProcessIdentifier(const NowPlayingClient& client) const;
    virtual MediaOrigin localOrigin() const { return {}; }
    virtual void getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion) = 0;
    virtual void getSupportedCommands(Completion<std::vector<CommandDescription>> completion) = 0;
    virtual void getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion) = 0;
    virtual void setRepeatMode(int mode) = 0;
    virtual void setShuffleMode(int mode) = 0;
};

inline std::optional<std::string> MediaRemote::clientBundleIdentifier(const NowPlayingClient& client) const
{
    return client ? client->bundleIdentifier : std::nullopt;
}

inline std::optional<std::string> MediaRemote::clientDisplayName(const NowPlayingClient& client) const
{
    return client ? client->displayName : std::nullopt;
}

inline std::int32_t MediaRemote::clientProcessIdentifier(const NowPlayingClient& client) const
{
    return client ? client->processIdentifier : 0;
}

} // namespace quaymark::probe
