#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "App/SystemDock/SystemDockWiring.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/QuaymarkUpdateService.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Views/Settings/About/AboutPage.hpp"
#include "Views/Settings/Contact/SettingsContactButton.hpp"
#include "Views/Settings/General/GeneralPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QPointer>

namespace quaymark {

void SettingsPagesWiring::addGeneralAndAbout(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    QPointer<AppDelegate> program(&delegate);
    registry.pages[SettingsCategory::general] = [program](SettingsView& view) -> QWidget* {
        GeneralPageServices services;
        services.dock.switches = VeroVavoroService::shared();
        services.configuration = &QuaymarkConfigurationStore::shared();
        if (program) {
            if (SystemDockWiring* dock = SystemDockWiring::of(program)) {
                QPointer<SystemDockWiring> guard(dock);
                services.dock.disableSystemDock = [guard] { return guard && guard->service().disableSystemDock(); };
            }
            services.hotKeys = program->platformServices().hotKeys.get();
            // No touchpad that tells where a tap lands: the top centre's row is not offered.
            const auto& multitouch = program->platformServices().multitouch;
            services.touchpadTapPositions = multitouch && multitouch->reportsContactPositions();
        }
        return new GeneralPage(view, std::move(services));
    };
    registry.pages[SettingsCategory::about] = [](SettingsView& view) -> QWidget* {
        AboutPageServices services;
        services.updates = &QuaymarkUpdateService::shared();
        services.makeContactButton = [] {
            return new SettingsContactButton(SettingsContactChannels::weChatID(), SettingsContactChannels::supportEmail());
        };
        return new AboutPage(view, std::move(services));
    };
}

} // namespace quaymark
