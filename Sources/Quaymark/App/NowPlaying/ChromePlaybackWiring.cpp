#include "App/NowPlaying/ChromePlaybackWiring.hpp"

#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"

namespace quaymark::ChromePlaybackWiring {

ChromePlaybackMonitor makeMonitor(const platform::Platform& platform, const Clock& clock)
{
    return ChromePlaybackMonitor(ChromePlaybackAdapter::scripted(ChromePlaybackAdapter::runnerFor(platform.scriptRunner)), clock);
}

std::shared_ptr<ChromePlaybackArtworkLoader> makeArtworkLoader(const platform::Platform& platform,
                                                               const QuaymarkConfigurationStore& configuration,
                                                               RemoteFaviconLoader::AddressPolicy addresses)
{
    ChromePlaybackArtworkLoader::Options options;
    options.networkAccessAllowed = [&configuration, simulated = RemoteFaviconAccess::isSimulatedDesktop(platform)] {
        return RemoteFaviconAccess::isAllowed(configuration, simulated);
    };
    options.addressAllowed = std::move(addresses);
    return std::make_shared<ChromePlaybackArtworkLoader>(std::move(options));
}

} // namespace quaymark::ChromePlaybackWiring
