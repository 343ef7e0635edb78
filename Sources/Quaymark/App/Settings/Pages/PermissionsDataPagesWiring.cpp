#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Platform/Platform.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Services/Permissions/Alerts/SystemPermissionAlertService.hpp"
#include "Services/Permissions/Automation/SettingsAutomationPermissionRequester.hpp"
#include "Simulated/Settings/SimulatedAutomationConsent.hpp"
#include "Views/Settings/Permissions/SettingsPermissionsController.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Settings/SimulatedAutomationConsentAlert.hpp"
#include "Views/Settings/SimulatedSettingsPaneWindow.hpp"

#include <QApplication>

namespace quaymark {

namespace {

// The simulated desktop's consent prompt, once for the program.
void installSimulatedConsentAlert(AppDelegate& delegate)
{
    auto* consent = dynamic_cast<platform::SimulatedAutomationConsent*>(delegate.platformServices().automationConsent.get());
    if (!consent || delegate.findChild<SimulatedAutomationConsentAlert*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new SimulatedAutomationConsentAlert(*consent, &delegate);
}

SettingsPermissionsController::Dependencies dependencies(AppDelegate& delegate)
{
    SettingsPermissionsController::Dependencies deps;
    if (PermissionGuideWiring* guide = delegate.permissionGuide()) {
        deps.scheduler = &guide->scheduler();
        deps.fullDiskAccessGate = &guide->fullDiskAccessGate();
        deps.fullDiskAccessStore = &guide->fullDiskAccessStore();
        deps.screenRecordingGate = &guide->screenRecordingGate();
        deps.screenRecordingStore = &guide->screenRecordingStore();
        deps.guide = &guide->guide();
    }
    const platform::Platform& platform = delegate.platformServices();
    deps.workspace = platform.workspace;
    deps.accessibility = platform.accessibility;
    deps.settingsPanes = platform.settingsPanes;
    deps.backgroundActivity = delegate.appBackgroundActivity();
    auto requester = std::make_shared<SettingsAutomationPermissionRequester>(platform.automationConsent);
    deps.requestAutomation = [requester](const QString& target) { return requester->request(target); };
    deps.isSimulatedSystemSettingsActive = [] {
        return qobject_cast<SimulatedSettingsPaneWindow*>(QApplication::activeWindow()) != nullptr;
    };
    return deps;
}

// The sheet asking to allow the program in the desktop's background items, unless the shell
// joined one of its own.
void joinLoginItemsApprovalSheet(SettingsView& view, std::shared_ptr<platform::SettingsPanes> panes)
{
    SettingsView::Services services = view.services();
    if (services.showLoginItemsApprovalSheet)
        return;
    services.showLoginItemsApprovalSheet = [panes](QWidget* window) {
        SystemPermissionAlertService::showLoginItemsApproval(window, [panes] {
            if (!panes)
                return;
            [](std::shared_ptr<platform::SettingsPanes> opener) -> QCoro::Task<void> {
                static_cast<void>(co_await opener->open(QStringLiteral("com.apple.LoginItems-Settings.extension")));
            }(panes);
        });
    };
    view.setServices(std::move(services));
}

} // namespace

void SettingsPagesWiring::addPermissionsData(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    installSimulatedConsentAlert(delegate);
    registry.attachments.push_back([delegate = QPointer<AppDelegate>(&delegate)](SettingsView& view) {
        if (!delegate)
            return;
        new SettingsPermissionsController(view, dependencies(*delegate));
        joinLoginItemsApprovalSheet(view, delegate->platformServices().settingsPanes);
    });
}

} // namespace quaymark
