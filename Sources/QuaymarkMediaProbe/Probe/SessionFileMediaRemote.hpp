#pragma once

// Media sessions read from a JSON file (the demo desktop's): its top-level "mediaSessions" array,
// each entry {"bundleIdentifier", "title", "artist", "album", "duration", "elapsed", "playing",
// "mode" ("off", "singleLoop", "listLoop" or "listShuffle"), "listLoop", "listShuffle"}, and
// optionally "name", "pid" and "url"; without a name or pid, those of the file's application of the
// same bundle identifier ("applications"). The file is
// read again on every request; repeat and shuffle changes are kept in memory only. A session's
// elapsed time counts from when the probe first saw that track, so a playing one advances.

#include "MediaRemote.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace quaymark::probe {

// The file is a fixture of a few kilobytes; a larger one is not read.
inline constexpr std::size_t maximumSessionFileBytes = 1024 * 1024;

struct FileMediaSession {
    std::string bundleIdentifier;
    std::string name;
    std::int32_t processIdentifier = 0;
    InfoDictionary info;
    bool canLoop = false;
    bool canShuffle = false;
};

// Sessions of the file's text; nothing when it is not such a document.
std::optional<std::vector<FileMediaSession>> parseMediaSessions(std::string_view text, double now);

class SessionFileMediaRemote final : public MediaRemote {
public:
    // `path` must be absolute. `now`: wall time in seconds since 1970.
    explicit SessionFileMediaRemote(std::string path, std::function<double()> now = {});

    bool has(Function function) const override;
    void registerForNowPlayingNotifications(NotificationObserver) override {}
    void getNowPlayingClients(Completion<std::vector<NowPlayingClient>> completion) override;
    void getNowPlayingInfoForClient(const NowPlayingClient& client, const MediaOrigin& origin, int flags,
                                    Completion<std::optional<InfoDictionary>> completion) override;
    void getNowPlayingInfo(Completion<std::optional<InfoDictionary>> completion) override;
    void getSupportedCommands(Completion<std::vector<CommandDescription>> completion) override;
    void getNowPlayingApplicationDisplayID(Completion<std::optional<std::string>> completion) override;
    void setRepeatMode(int mode) override;
    void setShuffleMode(int mode) override;

private:
    std::vector<FileMediaSession> sessions() const;
    std::optional<FileMediaSession> primary() const;

    std::string m_path;
    std::function<double()> m_now;
    mutable std::mutex m_mutex;
    mutable std::map<std::string, double> m_firstSeen; // by bundle identifier and title
    std::map<std::string, std::pair<std::optional<int>, std::optional<int>>> m_modes; // by bundle identifier
};

} // namespace quaymark::probe
