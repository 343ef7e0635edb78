#pragma once

#include "Views/Settings/SettingsPageRegistry.hpp"

namespace quaymark {

class AppDelegate;
class SettingsNavigationState;

// The settings window's pages, sheets and helpers over the started program. Each group of pages
// adds itself to the registry in a file of its own under App/Settings/Pages.
namespace SettingsPagesWiring {

// Everything a new settings window is made with; the builders read the program's services when
// a page is built, so the registry can be made before they all exist.
SettingsPageRegistry makeRegistry(AppDelegate& delegate);

// The window content: a settings view over the central state and the navigation.
QWidget* makeContent(AppDelegate& delegate, SettingsNavigationState& navigation);

void addShell(SettingsPageRegistry& registry, AppDelegate& delegate);
void addPermissionsData(SettingsPageRegistry& registry, AppDelegate& delegate);
void addPermissionsPage(SettingsPageRegistry& registry, AppDelegate& delegate);
void addPermissionGuides(SettingsPageRegistry& registry, AppDelegate& delegate);
void addGeneralAndAbout(SettingsPageRegistry& registry, AppDelegate& delegate);
void addBackupAndAdvanced(SettingsPageRegistry& registry, AppDelegate& delegate);
void addAppearanceAndBrowser(SettingsPageRegistry& registry, AppDelegate& delegate);
void addDockAndCredits(SettingsPageRegistry& registry, AppDelegate& delegate);

} // namespace SettingsPagesWiring

} // namespace quaymark
