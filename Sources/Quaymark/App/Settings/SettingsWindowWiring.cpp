#include "App/Settings/SettingsWindowWiring.hpp"

#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Settings/SimulatedSettingsPaneWindow.hpp"

namespace quaymark {

SettingsWindowService* SettingsWindowWiring::install(QObject* owner, Inputs inputs)
{
    QPointer<PanelController> panel(inputs.panel);
    QPointer<PermissionFlowCoordinator> flow(inputs.flow);
    SettingsWindowService::Environment environment;
    environment.makeContent = std::move(inputs.makeContent);
    environment.setSettingsPreviewActive = [panel](bool active, std::optional<QuaymarkDisplay> screen) {
        if (panel)
            panel->setPreviewWindowActive(active, QStringLiteral("settings"), screen);
    };
    environment.registerSettingsHotKey = [panel] {
        if (panel)
            panel->registerSettingsHotKeyIfNeeded();
    };
    environment.unregisterSettingsHotKey = [panel] {
        if (panel)
            panel->unregisterSettingsHotKey();
    };
    environment.cancelPendingPermissionFlow = [flow] {
        // The waiting request goes, so a later check answers nothing and its action never runs.
        if (flow)
            flow->cancelPendingRequest();
    };
    environment.applicationDrawerFrame = [panel]() -> std::optional<QRectF> {
        if (panel && panel->applicationDrawerFrame)
            return panel->applicationDrawerFrame();
        return std::nullopt;
    };
    environment.hideApplicationDrawer = std::move(inputs.hideApplicationDrawer);
    auto* service = new SettingsWindowService(std::move(environment), owner);
    SettingsWindowService::installShared(service);
    if (panel) {
        panel->openSettings = [service = QPointer(service)] {
            if (service)
                service->open();
        };
        // Control-comma over the panel itself, before the window's own grab exists.
        if (auto* dock = dynamic_cast<DockPanel*>(panel->panel()))
            dock->settingsShortcutAction = panel->openSettings;
    }
    return service;
}

SimulatedSettingsPaneWindow* SettingsWindowWiring::installSimulatedSettingsWindow(const std::shared_ptr<platform::SettingsPanes>& panes,
                                                                                  QObject* owner)
{
    auto simulated = std::dynamic_pointer_cast<platform::SimulatedSettingsPanes>(panes);
    if (!simulated)
        return nullptr;
    auto* window = new SimulatedSettingsPaneWindow(*simulated);
    // A top level, so not the owner's child: it goes when the owner does, and the panes it uses
    // live until then.
    QObject::connect(owner, &QObject::destroyed, owner, [window, simulated] { delete window; });
    QObject::connect(simulated.get(), &platform::SimulatedSettingsPanes::paneOpened, window,
                     [window](const platform::SimulatedSettingsPane& pane) { window->showPane(pane); });
    QObject::connect(simulated.get(), &platform::SimulatedSettingsPanes::homeOpened, window, [window] { window->showHome(); });
    return window;
}

} // namespace quaymark
