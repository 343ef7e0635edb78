#include "App/Browsers/RemoteFaviconAccess.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

namespace quaymark::RemoteFaviconAccess {

bool isSimulatedDesktop(const platform::Platform& platform)
{
    return dynamic_cast<const platform::SimulatedScriptRunner*>(platform.scriptRunner.get()) != nullptr;
}

bool isAllowed(const QuaymarkConfigurationStore& configuration, bool onSimulatedDesktop)
{
    if (!configuration.withConfiguration([](const QuaymarkConfiguration& c) { return c.networkAccessEnabled; }))
        return false;
    return !onSimulatedDesktop || configuration.value<bool>(simulatedDesktopKey, false);
}

std::shared_ptr<RemoteFaviconLoader> makeLoader(const platform::Platform& platform,
                                                const QuaymarkConfigurationStore& configuration, const Clock& clock,
                                                RemoteFaviconLoader::AddressPolicy addresses)
{
    RemoteFaviconLoader::Options options;
    options.networkAccessAllowed = [&configuration, simulated = isSimulatedDesktop(platform)] {
        return isAllowed(configuration, simulated);
    };
    options.clock = &clock;
    options.addressAllowed = std::move(addresses);
    return std::make_shared<RemoteFaviconLoader>(std::move(options));
}

} // namespace quaymark::RemoteFaviconAccess
