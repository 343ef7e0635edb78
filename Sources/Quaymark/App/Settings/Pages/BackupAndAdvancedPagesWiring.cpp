#include "App/Settings/SettingsPagesWiring.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Settings/ShortcutRecorderField.hpp"
#include "Views/Settings/Appearance/MenuBarSettingsCard.hpp"
#include "Views/Settings/General/MainPanelShortcutRecorder.hpp"

#include "App/AppDelegate.hpp"
#include "App/AutoQuit/AutoQuitSettingsWiring.hpp"
#include "App/TabPreviews/BrowserTabPreviewCacheSeam.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/TabPreviews/BrowserTabPreviewRecorder.hpp"
#include "Services/TabPreviews/BrowserTabPreviewSessionModel.hpp"
#include "Views/Settings/Advanced/AdvancedSettingsPage.hpp"
#include "Views/Settings/Advanced/ConfigurationBackupController.hpp"

#include <QDir>

namespace quaymark {

namespace {

// Closes the tab-preview drawer and its session, then stops the recorder, keeping its cache.
void stopTabPreviews(AppDelegate& delegate)
{
    if (MainPanelServices* panel = delegate.mainPanel())
        if (HoverDrawerInstances* drawers = panel->hoverDrawers()) {
            BrowserTabPreviewDrawerController& drawer = drawers->browserTabPreview();
            drawer.closeDrawer();
            if (BrowserTabPreviewSessionModel* session = drawer.session())
                session->close();
        }
    if (AppState* state = delegate.appState())
        if (const auto seam = std::dynamic_pointer_cast<BrowserTabPreviewCacheSeam>(state->seams().tabPreviews))
            if (BrowserTabPreviewRecorder* recorder = seam->recorder())
                recorder->stop(false);
}

AdvancedPageServices advancedPageServices(AppDelegate& delegate)
{
    AdvancedPageServices services;
    services.isAccessibilityTrusted = [accessibility = delegate.platformServices().accessibility] {
        return !accessibility || accessibility->isProcessTrusted();
    };
    services.stopTabPreviews = [&delegate] { stopTabPreviews(delegate); };
    services.openAdvancedPage = [] {
        if (SettingsWindowService* windows = SettingsWindowService::shared())
            windows->open(SettingsCategory::advanced);
    };
    services.menuBarCard = [](SettingsView& view) { return menuBarCard(view); };
    services.autoQuitSheet = [&delegate] {
        return AutoQuitSettingsWiring::addSheetServices(delegate.platformServices(), QDir::homePath());
    };
    services.windowLayoutShortcutRecorder = [hotKeys = delegate.platformServices().hotKeys](SettingsView&) -> QWidget* {
        auto* recorder = new MainPanelShortcutRecorder(QStringLiteral("windowLayout"), &QuaymarkConfiguration::windowLayoutShortcutData,
                                                       QuaymarkConfigurationStore::shared(), hotKeys.get());
        recorder->field()->setAccessibleName(
            QuaymarkL10n::string(QStringLiteral("settings.windowLayout.shortcut"), QStringLiteral("Shortcut")));
        return recorder;
    };
    return services;
}

} // namespace

void SettingsPagesWiring::addBackupAndAdvanced(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    // The backup operations outlive a rebuilt page: they belong to the view.
    registry.attachments.push_back([](SettingsView& view) { new ConfigurationBackupController(view, {}); });
    registry.pages.insert(SettingsCategory::advanced, [&delegate](SettingsView& view) -> QWidget* {
        return new AdvancedSettingsPage(view, advancedPageServices(delegate));
    });
}

} // namespace quaymark
