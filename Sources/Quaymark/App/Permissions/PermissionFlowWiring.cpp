#include "App/Permissions/PermissionFlowWiring.hpp"

#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Permissions/ScreenRecordingGate.hpp"
#include "Services/Permissions/ScreenRecordingSnapshotStore.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Permissions/PermissionNoticeView.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

void PermissionFlowWiring::installSettingsPaneOpener(PermissionGuideWiring& guide,
                                                     const std::shared_ptr<platform::SettingsPanes>& panes)
{
    guide.useSettingsPaneOpener([panes, guide = QPointer<PermissionGuideWiring>(&guide)](PermissionGuidancePane pane) {
        QString settingsID;
        switch (pane) {
        case PermissionGuidancePane::accessibility:
            settingsID = QStringLiteral("com.apple.preference.security?Privacy_Accessibility");
            break;
        case PermissionGuidancePane::fullDiskAccess:
            settingsID = QStringLiteral("com.apple.preference.security?Privacy_AllFiles");
            break;
        case PermissionGuidancePane::screenRecording:
            settingsID = QStringLiteral("com.apple.preference.security?Privacy_ScreenCapture");
            break;
        }
        if (guide)
            QCoro::connect(panes->open(settingsID), guide.data(), [](const std::optional<QString>&) {});
    });
}

void PermissionFlowWiring::installInPanel(PermissionFlowCoordinator& coordinator, PanelView& content,
                                          PermissionGuideWiring* guideWiring)
{
    PermissionFlowCoordinator* flow = &coordinator;
    // A blocked action names what it lacks in the panel and opens the settings window's
    // Permissions page on the flow, once per action.
    flow->setOpenPermissionsPage([flow = QPointer(flow), notice = QPointer(content.permissionNotice())](
                                     const PermissionActionRequest& request) {
        if (flow && notice)
            notice->present(request.featureName, flow->missingPermissions());
        if (SettingsWindowService* settings = SettingsWindowService::shared())
            settings->open(SettingsCategory::permissions, request.presentationContext);
    });
    // Screen Recording through its gate, which keeps the previews' store current.
    if (guideWiring) {
        const QPointer<PermissionGuideWiring> guide(guideWiring);
        flow->setScreenRecordingSnapshotReader([guide](std::function<void(ScreenRecordingEffectiveState)> done) {
            if (!guide) {
                done(ScreenRecordingEffectiveState::unavailable);
                return;
            }
            guide->screenRecordingGate().refresh(false, [guide, done = std::move(done)](ScreenRecordingSnapshot snapshot) {
                if (guide)
                    guide->screenRecordingStore().apply(snapshot);
                done(snapshot.effectiveState);
            });
        });
    }
    // An Automation target is started hidden before a user action that drives it is checked.
    flow->setPrepareAutomationTarget([flow = QPointer(flow)](const QString& bundleIdentifier, std::function<void(bool)> done) {
        if (!flow) {
            done(false);
            return;
        }
        QCoro::connect(AutomationPermissionProcessProbe::prepareTargetForUserAction(bundleIdentifier), flow.data(),
                       [done = std::move(done)](bool started) { done(started); });
    });
}

} // namespace quaymark
