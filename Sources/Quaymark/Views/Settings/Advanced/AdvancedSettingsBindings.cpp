#include "Views/Settings/Advanced/AdvancedSettingsBindings.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

namespace quaymark {

SettingsBinding<bool> previewEnhancementBinding(SettingsView& view, const AdvancedPageServices& services)
{
    const SettingsViewSettings& settings = view.settings();
    return {[&settings] { return settings.windowPreviewEnabled.value() || settings.browserTabPreviewEnabled.value(); },
            [&settings, stop = services.stopTabPreviews](const bool& on) {
                settings.windowPreviewEnabled.setValue(on);
                settings.browserTabPreviewEnabled.setValue(on);
                if (!on && stop)
                    stop();
            }};
}

SettingsBinding<bool> tabPreviewBinding(SettingsView& view, const AdvancedPageServices& services)
{
    const SettingsViewSettings& settings = view.settings();
    return {[&settings] { return settings.browserTabPreviewEnabled.value(); },
            [&settings, stop = services.stopTabPreviews](const bool& on) {
                settings.browserTabPreviewEnabled.setValue(on);
                if (!on && stop)
                    stop();
            }};
}

SettingsBinding<bool> windowManagementEnabledBinding(SettingsView& view, const AdvancedPageServices& services)
{
    const SettingsViewSettings& settings = view.settings();
    return {[&settings] { return settings.windowLayoutEnabled.value(); },
            [&view, &settings, services](const bool& on) {
                const bool trusted = !services.isAccessibilityTrusted || services.isAccessibilityTrusted();
                if (!on || trusted) {
                    settings.windowLayoutEnabled.setValue(on);
                    return;
                }
                PermissionFlowCoordinator* flow = view.state().permissionFlow().get();
                if (!flow)
                    return;
                PermissionActionRequest request;
                request.featureName = QuaymarkL10n::string(QStringLiteral("settings.category.windowManagement"),
                                                           QStringLiteral("Window Management"));
                request.permissions = {QuaymarkPermission::accessibility()};
                request.resumePolicy = PermissionResumePolicy::automaticOnce;
                request.presentationContext = QuaymarkWindowStyle::currentContext();
                // A copy of the setting: the action may run after this view is gone.
                request.action = [setting = settings.windowLayoutEnabled, open = services.openAdvancedPage] {
                    setting.setValue(true);
                    if (open)
                        open();
                };
                flow->setPendingRequest(std::move(request));
                flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
            }};
}

} // namespace quaymark
