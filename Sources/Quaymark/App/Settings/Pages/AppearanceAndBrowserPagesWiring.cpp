#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Support/Apps/MenuBarIconResolver.hpp"
#include "Views/Settings/Appearance/AppearancePage.hpp"
#include "Views/Settings/Appearance/AppearanceSettingsReactions.hpp"
#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"
#include "Views/Settings/Browser/BrowserPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

void SettingsPagesWiring::addAppearanceAndBrowser(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    registry.pages[SettingsCategory::appearance] = [](SettingsView& view) -> QWidget* { return new AppearancePage(view); };
    registry.pages[SettingsCategory::browser] = [](SettingsView& view) -> QWidget* { return new BrowserPage(view); };
    registry.headers[SettingsCategory::browser] = [](SettingsView& view) -> QWidget* { return new BrowserPageHeader(view); };
    registry.attachments.push_back([](SettingsView& view) { AppearanceSettingsReactions::attach(view); });
    // The menu-bar card (placed by the Advanced page) opens the desktop's menu-bar settings page.
    registry.attachments.push_back([&delegate](SettingsView& view) {
        MenuBarSettingsActions::Services services;
        std::shared_ptr<platform::SettingsPanes> panes = delegate.platformServices().settingsPanes;
        services.openMenuBarSettings = [panes, context = QPointer<SettingsView>(&view)] {
            // A page the desktop lacks, or one that fails to open, is passed over in silence.
            if (panes && context)
                QCoro::connect(panes->open(MenuBarSettingsActions::menuBarSettingsPaneID), context.data(),
                               [](const std::optional<QString>&) {});
        };
        services.icons = [](const RunningAppInfo& app) -> std::optional<QIcon> {
            if (const MenuBarIconHandle icon = MenuBarIconResolver::shared().icon(app))
                return icon->toIcon();
            return std::nullopt;
        };
        new MenuBarSettingsActions(view, std::move(services));
    });
}

} // namespace quaymark
