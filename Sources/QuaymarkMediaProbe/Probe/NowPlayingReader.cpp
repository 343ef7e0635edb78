#include "NowPlayingReader.hpp"

#include "JsonText.hpp"
#include "ProbeText.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace quaymark::probe {

namespace info_keys {
const InfoKeys title = {info_key::title, "title"};
const InfoKeys duration = {info_key::duration, "duration"};
const InfoKeys playbackRate = {info_key::playbackRate, "playbackRate"};
const InfoKeys artwork = {info_key::artworkData, "artworkData"};
const InfoKeys artist = {info_key::artist, "artist"};
const InfoKeys album = {info_key::album, "album"};
const InfoKeys assetUrl = {info_key::assetUrl, "MPNowPlayingInfoPropertyAssetURL", "assetURL", "url"};
const InfoKeys elapsedTime = {info_key::elapsedTime, "elapsedTime"};
const InfoKeys applicationName = {info_key::applicationDisplayName, info_key::clientBundleIdentifier};
} // namespace info_keys

namespace {

const InfoValue* lookUp(const InfoDictionary& info, const char* key)
{
    const auto it = info.find(key);
    return it == info.end() ? nullptr : &it->second;
}

std::optional<int> integerValue(const InfoDictionary& info, const char* key)
{
    const InfoValue* value = lookUp(info, key);
    const auto* number = value ? std::get_if<InfoNumber>(value) : nullptr;
    if (!number || !std::isfinite(number->value))
        return std::nullopt;
    return static_cast<int>(std::clamp(number->value, -1e9, 1e9));
}

void optionalArtworkBase64(const InfoDictionary& info, std::optional<std::string>& out)
{
    const auto bytes = dataValue(info, info_keys::artwork);
    if (bytes && bytes->size() <= maximumArtworkBytes)
        out = base64Encode(*bytes);
}

// Whether the text parses as a URL reference: no spaces, controls or bytes outside ASCII.
bool parsesAsUrl(std::string_view text)
{
    if (text.empty())
        return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^'
               || c == '`' || c == '{' || c == '|' || c == '}';
    });
}

bool isAppFileUrl(std::string_view url)
{
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringAsciiCase(url.substr(0, colon), "file"))
        return false;
    std::string_view path = url.substr(colon + 1);
    path = path.substr(0, path.find_first_of("?#"));
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    return equalsIgnoringAsciiCase(name.substr(dot + 1), "app");
}

} // namespace

std::optional<std::string> stringValue(const InfoDictionary& info, InfoKeys keys)
{
    for (const char* key : keys) {
        const InfoValue* value = lookUp(info, key);
        if (const auto* text = value ? std::get_if<InfoString>(value) : nullptr; text && !text->text.empty())
            return text->text;
    }
    return std::nullopt;
}

double doubleValue(const InfoDictionary& info, InfoKeys keys)
{
    for (const char* key : keys) {
        const InfoValue* value = lookUp(info, key);
        if (const auto* number = value ? std::get_if<InfoNumber>(value) : nullptr)
            return std::isfinite(number->value) ? number->value : 0;
    }
    return 0;
}

std::optional<std::string> dataValue(const InfoDictionary& info, InfoKeys keys)
{
    for (const char* key : keys) {
        const InfoValue* value = lookUp(info, key);
        if (const auto* data = value ? std::get_if<InfoData>(value) : nullptr)
            return data->bytes;
    }
    return std::nullopt;
}

std::string fileUrlString(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || std::string_view("/-._~!$&'()*+,;=:@").find(c) != std::string_view::npos;
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> urlStringValue(const InfoDictionary& info)
{
    for (const char* key : info_keys::assetUrl) {
        const InfoValue* value = lookUp(info, key);
        if (!value)
            continue;
        if (const auto* url = std::get_if<InfoUrl>(value))
            return url->absoluteString;
        if (const auto* text = std::get_if<InfoString>(value); text && !text->text.empty())
            return text->text.front() == '/' ? fileUrlString(text->text) : text->text;
    }
    return std::nullopt;
}

std::string joinedSubtitle(const InfoDictionary& info)
{
    const auto artist = stringValue(info, info_keys::artist);
    const auto album = stringValue(info, info_keys::album);
    if (artist && album)
        return *artist + subtitleSeparator + *album;
    return artist.value_or(album.value_or(std::string()));
}

double currentElapsed(const InfoDictionary& info, double rate, double duration, double now)
{
    double elapsed = doubleValue(info, info_keys::elapsedTime);
    const InfoValue* stamp = lookUp(info, info_key::timestamp);
    if (const auto* date = stamp ? std::get_if<InfoDate>(stamp) : nullptr; date && rate > 0) {
        const double passed = now - date->secondsSince1970;
        if (std::isfinite(passed) && passed > 0)
            elapsed += passed * rate;
    }
    elapsed = std::max(0.0, elapsed);
    return duration > 0 ? std::min(elapsed, duration) : elapsed;
}

bool hasUsefulContent(const ProbeItem& item)
{
    const std::string_view title = trimmedWhitespace(item.title);
    const std::string_view subtitle = trimmedWhitespace(item.subtitle);
    if (!title.empty() && title != untitledText && subtitle != playingAudioText)
        return true;
    if (item.sourceURL && parsesAsUrl(*item.sourceURL) && !isAppFileUrl(*item.sourceURL))
        return true;
    return item.duration > 0 || item.elapsed > 0 || item.artworkBase64.has_value();
}

bool isFakeSource(const std::string& source, const std::string& text)
{
    return asciiLowercased(source) == "com.finetuneapp.finetune" || asciiLowercased(text) == "finetune";
}

bool isChromiumSource(const std::string& text)
{
    // Whole words of the name or identifier, so that a name merely holding the letters of a
    // marker ("Search", "Hedge") is not taken for a browser.
    static constexpr std::array<std::string_view, 8> markers = {"chrome", "edge", "edgemac", "brave",
                                                                "chromium", "arc", "vivaldi", "opera"};
    const std::string lowered = asciiLowercased(text);
    if (lowered.empty())
        return false;
    if (lowered == "company.thebrowser.browser")
        return true;
    std::size_t start = 0;
    while (start <= lowered.size()) {
        std::size_t end = start;
        while (end < lowered.size()
               && ((lowered[end] >= 'a' && lowered[end] <= 'z') || (lowered[end] >= '0' && lowered[end] <= '9')))
            ++end;
        const std::string_view word = std::string_view(lowered).substr(start, end - start);
        if (std::find(markers.begin(), markers.end(), word) != markers.end())
            return true;
        start = end + 1;
    }
    return false;
}

SupportedModes readSupportedModes(const std::vector<CommandDescription>& commands)
{
    SupportedModes modes;
    const auto contains = [](const std::vector<int>& values, int wanted) {
        return std::find(values.begin(), values.end(), wanted) != values.end();
    };
    for (const CommandDescription& description : commands) {
        if (!description.command)
            continue;
        if (*description.command == commandChangeShuffleMode) {
            modes.listShuffle = contains(description.supportedShuffleModes, shuffleModeOn);
        } else if (*description.command == commandChangeRepeatMode) {
            modes.singleLoop = contains(description.supportedRepeatModes, repeatModeOne);
            modes.listLoop = contains(description.supportedRepeatModes, repeatModeAll);
        }
    }
    return modes;
}

PlaybackMode primaryPlaybackMode(const InfoDictionary& info, const SupportedModes& supported)
{
    const int repeat = integerValue(info, info_key::repeatMode).value_or(0);
    const std::optional<int> shuffle = integerValue(info, info_key::shuffleMode);
    if (shuffle == shuffleModeOn && supported.listShuffle)
        return PlaybackMode::ListShuffle;
    if (repeat == repeatModeOne && supported.singleLoop)
        return PlaybackMode::SingleLoop;
    if (repeat == repeatModeAll && supported.listLoop)
        return PlaybackMode::ListLoop;
    return PlaybackMode::Off;
}

ProbeItem clientRecord(const std::string& bundleIdentifier, const std::string& displayName,
                       std::int32_t processIdentifier, const InfoDictionary& info, double now)
{
    ProbeItem item;
    item.id = bundleIdentifier.empty() ? "app:pid:" + std::to_string(processIdentifier) : "app:" + bundleIdentifier;
    item.title = stringValue(info, info_keys::title).value_or(displayName);
    const std::string subtitle = joinedSubtitle(info);
    item.subtitle = subtitle.empty() ? displayName : subtitle;
    item.source = bundleIdentifier.empty() ? displayName : bundleIdentifier;
    item.duration = doubleValue(info, info_keys::duration);
    const double rate = doubleValue(info, info_keys::playbackRate);
    item.elapsed = currentElapsed(info, rate, item.duration, now);
    item.isPlaying = rate > 0;
    // A client offers the modes whose state its information carries (an MPRIS player's LoopStatus
    // and Shuffle).
    SupportedModes supported;
    supported.singleLoop = supported.listLoop = integerValue(info, info_key::repeatMode).has_value();
    supported.listShuffle = integerValue(info, info_key::shuffleMode).has_value();
    item.playbackMode = primaryPlaybackMode(info, supported);
    item.supportsSingleLoop = supported.singleLoop;
    item.supportsListLoop = supported.listLoop;
    item.supportsListShuffle = supported.listShuffle;
    item.isSystemPrimary = true;
    item.playbackRate = rate;
    item.sourceURL = urlStringValue(info);
    optionalArtworkBase64(info, item.artworkBase64);
    if (!bundleIdentifier.empty())
        item.commandTargetBundleIdentifier = bundleIdentifier;
    return item;
}

std::optional<std::vector<ProbeItem>> NowPlayingReader::allClientSnapshots()
{
    using F = MediaRemote::Function;
    for (const F needed : {F::GetNowPlayingClients, F::GetNowPlayingInfoForClient, F::ClientGetBundleIdentifier,
                           F::ClientGetDisplayName, F::ClientGetProcessIdentifier, F::GetLocalOrigin}) {
        if (!m_remote.has(needed))
            return std::nullopt;
    }

    // Shared with the completions, which may still run after this call has given up on them.
    struct Table {
        std::mutex mutex;
        std::condition_variable condition;
        int outstanding = 0;
        std::map<std::size_t, ProbeItem> records;
        void leave()
        {
            {
                std::lock_guard guard(mutex);
                --outstanding;
            }
            condition.notify_all();
        }
    };
    auto table = std::make_shared<Table>();
    const MediaOrigin origin = m_remote.localOrigin();
    MediaRemote& remote = m_remote;
    const ProbeTiming& timing = m_timing;

    table->outstanding = 1;
    m_remote.getNowPlayingClients([table, origin, &remote, &timing](std::vector<NowPlayingClient> clients) {
        for (std::size_t index = 0; index < clients.size(); ++index) {
            const NowPlayingClient& client = clients[index];
            const std::string bundleIdentifier = remote.clientBundleIdentifier(client).value_or(std::string());
            const std::string displayName = remote.clientDisplayName(client).value_or(std::string());
            const std::int32_t processIdentifier = remote.clientProcessIdentifier(client);
            {
                std::lock_guard guard(table->mutex);
                ++table->outstanding;
            }
            // `timing` outlives the process-long reader; a late completion reads only the clock.
            remote.getNowPlayingInfoForClient(
                client, origin, 1,
                [table, index, bundleIdentifier, displayName, processIdentifier,
                 &timing](std::optional<InfoDictionary> info) {
                    if (info) {
                        ProbeItem record = clientRecord(bundleIdentifier, displayName, processIdentifier, *info,
                                                        timing.now());
                        std::lock_guard guard(table->mutex);
                        table->records.emplace(index, std::move(record));
                    }
                    table->leave();
                });
        }
        table->leave();
    });

    std::unique_lock lock(table->mutex);
    m_timing.waitFor(lock, table->condition, clientsWaitSeconds, [&] { return table->outstanding <= 0; });
    std::vector<ProbeItem> items;
    items.reserve(table->records.size());
    for (const auto& [index, record] : table->records)
        items.push_back(record);
    return items;
}

std::optional<std::string> NowPlayingReader::nowPlayingBundleID()
{
    if (!m_remote.has(MediaRemote::Function::GetNowPlayingApplicationDisplayID))
        return std::nullopt;
    struct Result {
        CompletionLatch latch;
        std::mutex mutex;
        std::optional<std::string> value;
    };
    auto result = std::make_shared<Result>();
    m_remote.getNowPlayingApplicationDisplayID([result](std::optional<std::string> value) {
        {
            std::lock_guard guard(result->mutex);
            result->value = std::move(value);
        }
        result->latch.signal();
    });
    result->latch.wait(m_timing, nowPlayingApplicationWaitSeconds);
    std::lock_guard guard(result->mutex);
    if (!result->value || result->value->empty())
        return std::nullopt;
    return result->value;
}

SupportedModes NowPlayingReader::supportedModes()
{
    if (!m_remote.has(MediaRemote::Function::GetSupportedCommands))
        return {};
    struct Result {
        CompletionLatch latch;
        std::mutex mutex;
        SupportedModes modes;
    };
    auto result = std::make_shared<Result>();
    m_remote.getSupportedCommands([result](std::vector<CommandDescription> commands) {
        const SupportedModes modes = readSupportedModes(commands);
        {
            std::lock_guard guard(result->mutex);
            result->modes = modes;
        }
        result->latch.signal();
    });
    result->latch.wait(m_timing, supportedCommandsWaitSeconds);
    std::lock_guard guard(result->mutex);
    return result->modes;
}

std::vector<ProbeItem> NowPlayingReader::primarySnapshots()
{
    if (!m_remote.has(MediaRemote::Function::GetNowPlayingInfo))
        return {};
    struct Result {
        CompletionLatch latch;
        std::mutex mutex;
        std::optional<InfoDictionary> info;
    };
    auto result = std::make_shared<Result>();
    m_remote.getNowPlayingInfo([result](std::optional<InfoDictionary> info) {
        {
            std::lock_guard guard(result->mutex);
            result->info = std::move(info);
        }
        result->latch.signal();
    });
    result->latch.wait(m_timing, primaryInfoWaitSeconds);
    std::optional<InfoDictionary> info;
    {
        std::lock_guard guard(result->mutex);
        info = result->info;
    }
    if (!info)
        return {};

    const std::optional<std::string> bundleIdentifier = nowPlayingBundleID();
    const std::string source =
        stringValue(*info, info_keys::applicationName).value_or(bundleIdentifier.value_or(std::string()));
    const SupportedModes supported = supportedModes();

    ProbeItem item;
    item.id = "system";
    item.title = stringValue(*info, info_keys::title).value_or(untitledText);
    const std::string subtitle = joinedSubtitle(*info);
    item.subtitle = subtitle.empty() ? source : subtitle;
    item.source = source;
    item.duration = doubleValue(*info, info_keys::duration);
    const double rate = doubleValue(*info, info_keys::playbackRate);
    item.elapsed = currentElapsed(*info, rate, item.duration, m_timing.now());
    item.isPlaying = rate > 0;
    item.playbackMode = primaryPlaybackMode(*info, supported);
    item.supportsSingleLoop = supported.singleLoop;
    item.supportsListLoop = supported.listLoop;
    item.supportsListShuffle = supported.listShuffle;
    item.isSystemPrimary = true;
    item.playbackRate = 0;
    item.sourceURL = urlStringValue(*info);
    optionalArtworkBase64(*info, item.artworkBase64);
    item.commandTargetBundleIdentifier = bundleIdentifier;

    if (!hasUsefulContent(item) || isChromiumSource(source) || isChromiumSource(bundleIdentifier.value_or("")))
        return {};
    return {item};
}

std::string NowPlayingReader::playerSignature()
{
    std::string signature;
    const std::vector<ProbeItem> items = allClientSnapshots().value_or(std::vector<ProbeItem>{});
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            signature.push_back('\n');
        signature += items[i].id + '|' + items[i].title + '|' + items[i].subtitle + '|' + (items[i].isPlaying ? "1" : "0");
    }
    return signature;
}

} // namespace quaymark::probe
