#pragma once

// The request loop: one answer line per request line, in order, with the event lines of the
// change watch written in between.

#include "ChangeWatch.hpp"
#include "LineInput.hpp"
#include "LineOutput.hpp"
#include "MediaRemote.hpp"
#include "NowPlayingReader.hpp"
#include "ProbeRequest.hpp"

#include <memory>
#include <optional>
#include <string>

namespace quaymark::probe {

inline constexpr double playbackModeSettleSeconds = 0.2;

class ProbeServer {
public:
    ProbeServer(MediaRemote& remote, ProbeTiming& timing, LineOutput& output);
    ~ProbeServer();

    // Registers for change notifications when the service can post them; the first signature is
    // read here, before any request.
    void startNotifications(DelayedQueue& queue);

    std::string answer(std::string_view requestLine);
    // Answers every line until the input ends.
    void serve(LineInput& input);

    std::vector<ProbeItem> snapshotItems();
    void applyPlaybackMode(const PlaybackModeRequest& request);

private:
    MediaRemote& m_remote;
    ProbeTiming& m_timing;
    LineOutput& m_output;
    NowPlayingReader m_reader;
    std::unique_ptr<NowPlayingReader> m_watchReader;
    std::unique_ptr<ChangeWatch> m_watch;
};

} // namespace quaymark::probe
