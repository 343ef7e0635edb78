#include "ProbeItem.hpp"

#include "JsonText.hpp"

namespace quaymark::probe {

const char* toRaw(PlaybackMode mode)
{
    switch (mode) {
    case PlaybackMode::Off: return "off";
    case PlaybackMode::SingleLoop: return "singleLoop";
    case PlaybackMode::ListLoop: return "listLoop";
    case PlaybackMode::ListShuffle: return "listShuffle";
    }
    return "off";
}

std::optional<PlaybackMode> playbackModeFromRaw(const std::string& raw)
{
    for (const PlaybackMode mode :
         {PlaybackMode::Off, PlaybackMode::SingleLoop, PlaybackMode::ListLoop, PlaybackMode::ListShuffle}) {
        if (raw == toRaw(mode))
            return mode;
    }
    return std::nullopt;
}

bool appendItemJson(std::string& out, const ProbeItem& item)
{
    bool ok = true;
    bool first = true;
    const auto key = [&](const char* name) {
        if (!first)
            out.push_back(',');
        first = false;
        ok = appendJsonString(out, name) && ok;
        out.push_back(':');
    };
    const auto text = [&](const char* name, const std::string& value) {
        key(name);
        ok = appendJsonString(out, value) && ok;
    };
    const auto number = [&](const char* name, double value) {
        key(name);
        ok = appendJsonNumber(out, value) && ok;
    };
    const auto boolean = [&](const char* name, bool value) {
        key(name);
        out += value ? "true" : "false";
    };
    out.push_back('{');
    text("id", item.id);
    text("title", item.title);
    text("subtitle", item.subtitle);
    text("source", item.source);
    number("duration", item.duration);
    number("elapsed", item.elapsed);
    boolean("isPlaying", item.isPlaying);
    text("playbackMode", toRaw(item.playbackMode));
    boolean("supportsSingleLoop", item.supportsSingleLoop);
    boolean("supportsListLoop", item.supportsListLoop);
    boolean("supportsListShuffle", item.supportsListShuffle);
    boolean("isSystemPrimary", item.isSystemPrimary);
    number("playbackRate", item.playbackRate);
    if (item.sourceURL)
        text("sourceURL", *item.sourceURL);
    if (item.artworkBase64)
        text("artworkBase64", *item.artworkBase64);
    if (item.commandTargetBundleIdentifier)
        text("commandTargetBundleIdentifier", *item.commandTargetBundleIdentifier);
    out.push_back('}');
    return ok;
}

std::string answerLine(const std::vector<ProbeItem>& items)
{
    std::string out = R"({"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        if (!appendItemJson(out, items[i]))
            return emptyAnswer;
    }
    out += "]}";
    return out;
}

} // namespace quaymark::probe
