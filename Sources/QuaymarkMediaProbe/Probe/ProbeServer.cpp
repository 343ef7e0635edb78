#include "ProbeServer.hpp"

#include "ProbeText.hpp"

#include <array>
#include <cstring>

namespace quaymark::probe {

ProbeServer::ProbeServer(MediaRemote& remote, ProbeTiming& timing, LineOutput& output)
    : m_remote(remote), m_timing(timing), m_output(output), m_reader(remote, timing)
{
}

ProbeServer::~ProbeServer() = default;

void ProbeServer::startNotifications(DelayedQueue& queue)
{
    if (m_watch || !m_remote.has(MediaRemote::Function::RegisterForNowPlayingNotifications))
        return;
    m_watchReader = std::make_unique<NowPlayingReader>(m_remote, m_timing);
    m_watch = std::make_unique<ChangeWatch>(queue, m_output, [reader = m_watchReader.get()] {
        return reader->playerSignature();
    });
    m_watch->start();
    m_remote.registerForNowPlayingNotifications([watch = m_watch.get()](const std::string& name) {
        static constexpr std::array<std::string_view, 4> watched = {
            notification_name::infoDidChange, notification_name::isPlayingDidChange,
            notification_name::applicationDidChange, notification_name::playerInfoDidChange};
        for (const auto candidate : watched) {
            if (name == candidate) {
                watch->notify();
                return;
            }
        }
    });
}

void ProbeServer::applyPlaybackMode(const PlaybackModeRequest& request)
{
    const std::optional<std::string> bundleIdentifier = targetBundleIdentifier(request.target);
    if (!bundleIdentifier)
        return;
    const std::optional<std::string> playing = m_reader.nowPlayingBundleID();
    if (!playing || !equalsIgnoringAsciiCase(*playing, *bundleIdentifier))
        return;
    if (!m_remote.has(MediaRemote::Function::SetRepeatMode) || !m_remote.has(MediaRemote::Function::SetShuffleMode))
        return;
    const std::optional<PlaybackMode> mode = playbackModeFromRaw(request.mode);
    if (!mode)
        return;
    switch (*mode) {
    case PlaybackMode::Off:
        m_remote.setRepeatMode(repeatModeOff);
        m_remote.setShuffleMode(shuffleModeOff);
        break;
    case PlaybackMode::SingleLoop:
        m_remote.setShuffleMode(shuffleModeOff);
        m_remote.setRepeatMode(repeatModeOne);
        break;
    case PlaybackMode::ListLoop:
        m_remote.setShuffleMode(shuffleModeOff);
        m_remote.setRepeatMode(repeatModeAll);
        break;
    case PlaybackMode::ListShuffle:
        m_remote.setRepeatMode(repeatModeOff);
        m_remote.setShuffleMode(shuffleModeOn);
        break;
    }
    m_timing.sleepFor(playbackModeSettleSeconds);
}

std::vector<ProbeItem> ProbeServer::snapshotItems()
{
    std::vector<ProbeItem> candidates = m_reader.allClientSnapshots().value_or(std::vector<ProbeItem>{});
    if (candidates.empty())
        candidates = m_reader.primarySnapshots();
    std::vector<ProbeItem> kept;
    for (ProbeItem& item : candidates) {
        if (hasUsefulContent(item) && !isFakeSource(item.source, item.title) && !isFakeSource(item.source, item.subtitle))
            kept.push_back(std::move(item));
    }
    return kept;
}

std::string ProbeServer::answer(std::string_view requestLine)
{
    const ProbeRequest request = parseRequest(requestLine);
    if (request.playbackMode)
        applyPlaybackMode(*request.playbackMode);
    return answerLine(snapshotItems());
}

void ProbeServer::serve(LineInput& input)
{
    while (const std::optional<std::string> line = input.readLine())
        m_output.writeLine(answer(*line));
}

} // namespace quaymark::probe
