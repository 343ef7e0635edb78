#include "App/BackgroundSounds/BackgroundSoundsWiring.hpp"

#include "Localization/QuaymarkResources.hpp"
#include "Services/BackgroundSounds/BackgroundSoundsStore.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerWindowService.hpp"

#include <memory>

namespace quaymark::BackgroundSoundsWiring {

BackgroundSoundsPickerWindowService* install(const platform::Platform& platform, bool simulatedDesktop, const QString& homeFolder,
                                             QObject* owner)
{
    BackgroundSoundsStore::Environment environment;
    environment.locations = simulatedDesktop ? BackgroundSoundsStore::demoLocations(QuaymarkResources::directory())
                                             : BackgroundSoundsStore::systemLocations(homeFolder);
    environment.preferences = platform.preferenceDomains;
    environment.workspace = platform.workspace;
    auto store = std::make_shared<const BackgroundSoundsStore>(std::move(environment));
    BackgroundSoundsStore::installShared(store);
    auto* service = new BackgroundSoundsPickerWindowService(store, owner);
    BackgroundSoundsPickerWindowService::installShared(service);
    // The shared store goes with the window service that was installed with it.
    QObject::connect(service, &QObject::destroyed, service, [weak = std::weak_ptr<const BackgroundSoundsStore>(store)] {
        if (const auto installed = weak.lock(); installed && BackgroundSoundsStore::shared() == installed)
            BackgroundSoundsStore::installShared(nullptr);
    });
    return service;
}

} // namespace quaymark::BackgroundSoundsWiring
