#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "Views/Settings/SettingsView.hpp"

namespace quaymark {

SettingsPageRegistry SettingsPagesWiring::makeRegistry(AppDelegate& delegate)
{
    SettingsPageRegistry registry;
    addShell(registry, delegate);
    addPermissionsData(registry, delegate);
    addPermissionsPage(registry, delegate);
    addPermissionGuides(registry, delegate);
    addGeneralAndAbout(registry, delegate);
    addBackupAndAdvanced(registry, delegate);
    addAppearanceAndBrowser(registry, delegate);
    addDockAndCredits(registry, delegate);
    return registry;
}

QWidget* SettingsPagesWiring::makeContent(AppDelegate& delegate, SettingsNavigationState& navigation)
{
    AppState* state = delegate.appState();
    if (!state)
        return nullptr;
    return new SettingsView(*state, navigation, makeRegistry(delegate));
}

} // namespace quaymark
