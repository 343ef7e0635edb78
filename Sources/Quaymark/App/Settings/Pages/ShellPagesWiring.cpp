#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"
#include "App/Permissions/PermissionGuideWiring.hpp"
#include "Platform/Platform.hpp"
#include "Platform/System/LoginItems.hpp"
#include "Platform/System/SettingsPanes.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"
#include "Services/LaunchAtLoginService.hpp"
#include "Services/Permissions/PermissionGuideService.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Services/WindowLayout/WindowLayoutController.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>

namespace quaymark {

namespace {

const QString loginItemsPane = QStringLiteral("com.apple.LoginItems-Settings.extension");

// The hooks of one settings view over the started program's services.
SettingsView::Services shellServices(AppDelegate& delegate, QObject* context)
{
    SettingsView::Services services;
    const platform::Platform& platform = delegate.platformServices();
    if (std::shared_ptr<platform::LoginItems> items = platform.loginItems) {
        services.loginItemEnabled = [items] { return items->status() == platform::LoginItemStatus::Enabled; };
        services.loginItemRequiresApproval = [items] {
            return items->status() == platform::LoginItemStatus::RequiresApproval;
        };
        services.setLoginItemEnabled = [items](bool enabled) -> std::optional<QString> {
            const auto result = LaunchAtLoginService::setEnabled(*items, enabled);
            if (result)
                return std::nullopt;
            return result.error().message;
        };
    }
    if (std::shared_ptr<platform::SettingsPanes> panes = platform.settingsPanes)
        services.openLoginItemsSettings = [panes, context = QPointer<QObject>(context)] {
            if (context)
                QCoro::connect(panes->open(loginItemsPane), context.data(), [](const std::optional<QString>&) {});
        };
    services.refreshDockAutoHide = [] {
        if (VeroVavoroService* service = VeroVavoroService::shared())
            service->refreshDockAutoHide();
    };
    services.applyWindowLayoutSettings = [] {
        if (WindowLayoutController* controller = WindowLayoutController::shared())
            controller->applySettings();
    };
    QPointer<AppBackgroundActivityService> helper(delegate.appBackgroundActivity());
    services.checkBackgroundActivityHealth = [helper, context = QPointer<QObject>(context)](std::function<void()> done) {
        if (!helper || !context) {
            done();
            return;
        }
        QCoro::connect(helper->checkHealth(), context.data(), [done](bool) { done(); });
    };
    return services;
}

} // namespace

void SettingsPagesWiring::addShell(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    QPointer<AppDelegate> held(&delegate);
    registry.attachments.push_back([held](SettingsView& view) {
        if (!held)
            return;
        view.setServices(shellServices(*held, &view));
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &view, [&view](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                view.noteProgramBecameActive();
        });
        // The window went: the guide stops watching the desktop's settings for it.
        QObject::connect(&view, &SettingsView::hidden, &view, [guide = QPointer(held->permissionGuide())] {
            if (guide)
                guide->guide().stopWatching();
        });
        if (const std::shared_ptr<platform::Workspace>& workspace = held->platformServices().workspace) {
            const auto note = [&view](const platform::RunningApplication& application) {
                view.noteApplicationLaunchedOrActivated(application.bundleIdentifier);
            };
            QObject::connect(workspace.get(), &platform::Workspace::applicationLaunched, &view, note);
            QObject::connect(workspace.get(), &platform::Workspace::applicationActivated, &view, note);
        }
    });
}

} // namespace quaymark
