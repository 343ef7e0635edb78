#pragma once

// The request grammar: one line per request. A line is a playback-mode request when its first
// space-separated field is "playbackMode" with at least two more; every other line asks for a
// snapshot.

#include "ProbeItem.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quaymark::probe {

inline constexpr std::string_view playbackModeWord = "playbackMode";
inline constexpr std::string_view systemPlayerPrefix = "system-player:";

struct PlaybackModeRequest {
    std::string mode;   // as sent; may name no mode
    std::string target; // as sent; may lack the prefix
    bool operator==(const PlaybackModeRequest&) const = default;
};

struct ProbeRequest {
    std::optional<PlaybackModeRequest> playbackMode; // none: a snapshot request
    bool operator==(const ProbeRequest&) const = default;
};

ProbeRequest parseRequest(std::string_view line);

// The bundle identifier a target names; nothing without the prefix or after it.
std::optional<std::string> targetBundleIdentifier(const std::string& target);

} // namespace quaymark::probe
