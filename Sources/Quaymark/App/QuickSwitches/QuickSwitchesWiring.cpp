#include "App/QuickSwitches/QuickSwitchesWiring.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Platform/Platform.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

namespace quaymark {

VeroVavoroService& QuickSwitchesWiring::install(QObject* owner, const platform::Platform& platform, AppState& state,
                                                const Clock& clock, QuaymarkRuntimeStore& runtimeStore)
{
    auto environment = std::make_shared<VeroVavoroEnvironment>();
    environment->scriptRunner = platform.scriptRunner;
    environment->systemSettings = platform.systemSettings;
    environment->runtimeStore = &runtimeStore;
    environment->permissionFlow = state.permissionFlow().get();
    QPointer<AppState> guard(&state);
    environment->isSystemDockDisabled = [guard] { return guard && guard->isSystemDockDisabled(); };
    if (const std::shared_ptr<SystemDockSeam> dock = state.seams().systemDock)
        environment->restoreSystemDock = [dock] { return dock->restoreSystemDock(); };
    auto* service = new VeroVavoroService(std::move(environment), clock, NotificationCenter::shared(), owner);
    VeroVavoroService::setShared(service);
    return *service;
}

} // namespace quaymark
