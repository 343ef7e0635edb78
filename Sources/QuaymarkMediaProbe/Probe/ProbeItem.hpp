#pragma once

// One now-playing item as the probe reports it, and the answer line over a list of them.

#include <optional>
#include <string>
#include <vector>

namespace quaymark::probe {

// Fixed texts of the item records.
inline constexpr const char* untitledText = "暂无标题";
inline constexpr const char* playingAudioText = "正在播放音频";
inline constexpr const char* subtitleSeparator = " · ";
inline constexpr const char* emptyAnswer = R"({"items":[]})";
inline constexpr const char* changedEvent = "!changed";

enum class PlaybackMode { Off, SingleLoop, ListLoop, ListShuffle };
const char* toRaw(PlaybackMode mode);
std::optional<PlaybackMode> playbackModeFromRaw(const std::string& raw);

struct ProbeItem {
    std::string id;
    std::string title;
    std::string subtitle;
    std::string source;
    double duration = 0;
    double elapsed = 0;
    bool isPlaying = false;
    PlaybackMode playbackMode = PlaybackMode::Off;
    bool supportsSingleLoop = false;
    bool supportsListLoop = false;
    bool supportsListShuffle = false;
    bool isSystemPrimary = true;
    double playbackRate = 0;
    std::optional<std::string> sourceURL;
    std::optional<std::string> artworkBase64;
    std::optional<std::string> commandTargetBundleIdentifier;

    bool operator==(const ProbeItem&) const = default;
};

// Appends the item as a JSON object; false when a text is not UTF-8 or a number is not finite.
bool appendItemJson(std::string& out, const ProbeItem& item);

// The one-line answer {"items":[...]}; the empty answer when an item cannot be written.
std::string answerLine(const std::vector<ProbeItem>& items);

} // namespace quaymark::probe
