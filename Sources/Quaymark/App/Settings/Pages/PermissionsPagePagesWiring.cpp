#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Services/AppUninstall/AppUninstallWindowService.hpp"
#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"
#include "Services/Apps/AppRelauncher.hpp"
#include "Views/Settings/Permissions/PermissionRowActions.hpp"
#include "Views/Settings/Permissions/PermissionsPage.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QGuiApplication>
#include <QPointer>

namespace quaymark {

void SettingsPagesWiring::addPermissionsPage(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    const QPointer<AppDelegate> program(&delegate);
    // The rows' actions live as long as the view: a grant may come after the page was left.
    registry.attachments.push_back([program](SettingsView& view) {
        if (!program)
            return;
        const QPointer<SettingsView> guarded(&view);
        PermissionRowActions::Dependencies deps;
        if (PermissionGuideWiring* guide = program->permissionGuide()) {
            deps.guide = &guide->guide();
            // The program's own store, the one its gate fills.
            deps.fullDiskAccessStore = &guide->fullDiskAccessStore();
        }
        deps.settingsPanes = program->platformServices().settingsPanes;
        deps.snapshot = [guarded] {
            const SettingsPermissionsController* controller = guarded ? SettingsPermissionsController::of(*guarded) : nullptr;
            return controller ? controller->permissionSnapshot() : SettingsPermissionSnapshot::unknown();
        };
        deps.refreshSnapshot = [guarded] {
            if (SettingsPermissionsController* controller = guarded ? SettingsPermissionsController::of(*guarded) : nullptr)
                controller->refreshPermissionSnapshot();
        };
        deps.appBackgroundActivityStatus = [program] {
            AppBackgroundActivityService* service = program ? program->appBackgroundActivity() : nullptr;
            return service ? service->permissionStatus() : platform::PermissionStatus::Unknown;
        };
        deps.enableAppBackgroundActivity = [program]() -> QCoro::Task<std::optional<QString>> {
            AppBackgroundActivityService* service = program ? program->appBackgroundActivity() : nullptr;
            if (!service)
                co_return AppBackgroundActivityError{}.description();
            const std::expected<void, AppBackgroundActivityError> result = co_await service->requestEnable();
            if (!result)
                co_return result.error().description();
            co_return std::nullopt;
        };
        // In front of the uninstall window that asked for the helper, which stands above settings.
        deps.backgroundActivityAlertOwner = [program]() -> const QWidget* {
            AppUninstallWindowService* windows = program ? program->uninstallWindows() : nullptr;
            return windows ? windows->frontWindow() : nullptr;
        };
        deps.openLoginItems = [guarded] {
            if (guarded && guarded->services().openLoginItemsSettings)
                guarded->services().openLoginItemsSettings();
        };
        deps.isProgramActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
        deps.restart = [] { return AppRelauncher::restart(); };
        if (const std::shared_ptr<platform::AccessibilitySwitch> accessibilitySwitch = program->platformServices().accessibilitySwitch)
            deps.turnOnAccessibilitySwitch = [accessibilitySwitch] { accessibilitySwitch->turnOn(); };
        new PermissionRowActions(view, std::move(deps));
    });
    registry.headers[SettingsCategory::permissions] = [](SettingsView& view) -> QWidget* {
        return new PermissionsPageHeader(view);
    };
    registry.pages[SettingsCategory::permissions] = [](SettingsView& view) -> QWidget* {
        return new PermissionsPage(view, view.findChild<PermissionRowActions*>(QStringLiteral("permissionRowActions")));
    };
}

} // namespace quaymark
