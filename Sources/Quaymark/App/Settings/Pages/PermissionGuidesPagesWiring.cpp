#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/PermissionDetails.hpp"
#include "Views/Settings/PermissionGuides/BrowserJavaScriptGuideRow.hpp"
#include "Views/Settings/PermissionGuides/PermissionDetailsView.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

// Opens the installed browser, launching and activating it; nothing when it is not installed.
QCoro::Task<void> openGuideBrowser(std::shared_ptr<platform::Workspace> workspace, QString bundleIdentifier)
{
    if (!workspace)
        co_return;
    const auto path = workspace->applicationPath(bundleIdentifier);
    if (!path)
        co_return;
    co_await workspace->openApplication(*path, platform::OpenConfiguration{});
}

} // namespace

void SettingsPagesWiring::addPermissionGuides(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    QPointer<AppDelegate> program(&delegate);
    registry.attachments.push_back([program](SettingsView& view) {
        BrowserJavaScriptGuide::Services services;
        if (program) {
            const auto accessibility = program->platformServices().accessibility;
            const auto workspace = program->platformServices().workspace;
            if (accessibility && workspace)
                services.menuPath = [accessibility, workspace](const QString& bundleIdentifier) {
                    return BrowserJavaScriptAccessStore::menuPath(*accessibility, *workspace, bundleIdentifier);
                };
            services.openBrowser = [workspace](const QString& bundleIdentifier) {
                openGuideBrowser(workspace, bundleIdentifier);
            };
        }
        new BrowserJavaScriptGuide(std::move(services), &view);
    });

    registry.permissionDetailsSheet = [](SettingsView& view, const QString& permissionID) -> QWidget* {
        const PermissionDetails* details = PermissionDetails::forPermissionID(permissionID);
        if (!details)
            return nullptr;
        QPointer<SettingsView> owner(&view);
        return new PermissionDetailsView(*details, [owner] {
            if (owner)
                owner->updateLocal([](SettingsViewLocalState& local) { local.selectedPermissionDetails.reset(); });
        });
    };
}

} // namespace quaymark
