#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Platform/Platform.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/Alerts/SystemPermissionAlertService.hpp"
#include "Services/Permissions/Automation/TCCPermissionReader.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"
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

// On the simulated desktop a silent re-read asks its grant table, which knows an undecided target
// (no stored row, no running probe copy of an installed program to ask).
QCoro::Task<TCCPermissionStatus> simulatedAutomationStatus(std::shared_ptr<platform::Permissions> permissions, QString target)
{
    co_return toTCCPermissionStatus(permissions->automationStatus(target));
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
    deps.accessibilitySwitch = platform.accessibilitySwitch;
    deps.settingsPanes = platform.settingsPanes;
    deps.backgroundActivity = delegate.appBackgroundActivity();
    auto requester = std::make_shared<SettingsAutomationPermissionRequester>(platform.automationConsent);
    deps.requestAutomation = [requester](const QString& target) { return requester->request(target); };
    if (dynamic_cast<platform::SimulatedAutomationConsent*>(platform.automationConsent.get()) && platform.permissions)
    {
        deps.refreshTarget = [permissions = platform.permissions](QString target) {
            return simulatedAutomationStatus(permissions, std::move(target));
        };
        // The stored grants first, as everywhere; a target they leave open is the table's.
        deps.readAutomationStatuses = [permissions = platform.permissions](const QStringList& targets) {
            QHash<QString, TCCPermissionStatus> statuses = TCCPermissionReader::automationStatuses(targets);
            for (const QString& target : targets)
                if (statuses.value(target, TCCPermissionStatus::unknown) == TCCPermissionStatus::unknown)
                    statuses.insert(target, toTCCPermissionStatus(permissions->automationStatus(target)));
            return statuses;
        };
    }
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
