#pragma once

#include "Platform/Platform.hpp"
#include "Services/NowPlaying/ChromePlaybackArtworkLoader.hpp"
#include "Services/NowPlaying/ChromePlaybackMonitor.hpp"

#include <memory>

namespace quaymark {

class Clock;
class QuaymarkConfigurationStore;

// The program's browser media scan and artwork loader, as the now-playing service gets them.
namespace ChromePlaybackWiring {

// The monitor over the platform's script runner, with the program's time limits.
ChromePlaybackMonitor makeMonitor(const platform::Platform& platform, const Clock& clock);

// The artwork loader behind the same gate as web favicons; `addresses` empty: public addresses only.
std::shared_ptr<ChromePlaybackArtworkLoader> makeArtworkLoader(const platform::Platform& platform,
                                                               const QuaymarkConfigurationStore& configuration,
                                                               RemoteFaviconLoader::AddressPolicy addresses = {});

} // namespace ChromePlaybackWiring
} // namespace quaymark
