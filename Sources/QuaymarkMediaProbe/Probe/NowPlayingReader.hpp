#pragma once

// Turns the media-session service's state into item records: every client with its own
// information (preferred) or the single primary item, the primary player's supported modes,
// the filters that decide what is worth reporting, and the signature the change watch compares.

#include "MediaRemote.hpp"
#include "ProbeItem.hpp"
#include "ProbeTiming.hpp"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace quaymark::probe {

// Bounds of the waits, seconds.
inline constexpr double clientsWaitSeconds = 1.5;
inline constexpr double primaryInfoWaitSeconds = 3.0;
inline constexpr double supportedCommandsWaitSeconds = 1.0;
inline constexpr double nowPlayingApplicationWaitSeconds = 1.0;

// Artwork larger than this is left out of the record: one player must not make every answer line
// (and the main program's buffer) grow without bound.
inline constexpr std::size_t maximumArtworkBytes = 2 * 1024 * 1024;

struct SupportedModes {
    bool singleLoop = false;
    bool listLoop = false;
    bool listShuffle = false;
    bool operator==(const SupportedModes&) const = default;
};

using InfoKeys = std::initializer_list<const char*>;
namespace info_keys {
extern const InfoKeys title;
extern const InfoKeys duration;
extern const InfoKeys playbackRate;
extern const InfoKeys artwork;
extern const InfoKeys artist;
extern const InfoKeys album;
extern const InfoKeys assetUrl;
extern const InfoKeys elapsedTime;
extern const InfoKeys applicationName;
} // namespace info_keys

std::optional<std::string> stringValue(const InfoDictionary& info, InfoKeys keys);
double doubleValue(const InfoDictionary& info, InfoKeys keys);
std::optional<std::string> dataValue(const InfoDictionary& info, InfoKeys keys);
std::optional<std::string> urlStringValue(const InfoDictionary& info);
std::string joinedSubtitle(const InfoDictionary& info);
// Seconds played at `now`: the stored elapsed time advanced by the rate since its timestamp,
// never below 0 and, with a known duration, never past it.
double currentElapsed(const InfoDictionary& info, double rate, double duration, double now);
// The absolute string of the file URL for an absolute path.
std::string fileUrlString(const std::string& path);

bool hasUsefulContent(const ProbeItem& item);
bool isFakeSource(const std::string& source, const std::string& text);
// True for names and identifiers of Chromium-family browsers.
bool isChromiumSource(const std::string& text);

SupportedModes readSupportedModes(const std::vector<CommandDescription>& commands);
PlaybackMode primaryPlaybackMode(const InfoDictionary& info, const SupportedModes& supported);

ProbeItem clientRecord(const std::string& bundleIdentifier, const std::string& displayName,
                       std::int32_t processIdentifier, const InfoDictionary& info, double now);

class NowPlayingReader {
public:
    NowPlayingReader(MediaRemote& remote, ProbeTiming& timing) : m_remote(remote), m_timing(timing) {}

    // Records of all clients in client order; nothing when the service lacks a needed function.
    std::optional<std::vector<ProbeItem>> allClientSnapshots();
    // Zero or one record for the primary item, Chromium-family browsers left out.
    std::vector<ProbeItem> primarySnapshots();
    std::optional<std::string> nowPlayingBundleID();
    SupportedModes supportedModes();
    // The comparison text of the current client list.
    std::string playerSignature();

private:
    MediaRemote& m_remote;
    ProbeTiming& m_timing;
};

} // namespace quaymark::probe
