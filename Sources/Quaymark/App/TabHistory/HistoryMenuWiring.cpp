#include "App/TabHistory/HistoryMenuWiring.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QPointer>

namespace quaymark::HistoryMenuWiring {

std::unique_ptr<BrowserHistoryMenuSnapshotStore> install(const Inputs& inputs)
{
    auto store = std::make_unique<BrowserHistoryMenuSnapshotStore>(
        BrowserHistoryMenuSnapshotStore::serviceDependencies(inputs.platform.accessibility, inputs.platform.workspace));
    BrowserHistoryMenuSnapshotStore::installShared(store.get());

    // The submenus reach everything weakly: a menu may outlive this start-up (tests start many).
    BrowserHistoryMenuEnvironment environment;
    QPointer<FullDiskAccessSnapshotStore> fullDiskAccess =
        inputs.fullDiskAccess ? inputs.fullDiskAccess : &FullDiskAccessSnapshotStore::shared();
    environment.isFullDiskAccessEffective = [fullDiskAccess] {
        return fullDiskAccess && fullDiskAccess->effectiveState() == FullDiskAccessEffectiveState::effective;
    };
    const auto accessibility = inputs.platform.accessibility;
    environment.isAccessibilityTrusted = [accessibility] { return accessibility && accessibility->isProcessTrusted(); };
    if (inputs.edgeHover) {
        QPointer<EdgeHoverMonitor> edgeHover(inputs.edgeHover);
        environment.armPanelActionProtection = [edgeHover] {
            if (edgeHover)
                edgeHover->armPanelActionProtection();
        };
    }
    if (inputs.state)
        environment.permissionFlow = inputs.state->permissionFlow();
    BrowserHistoryMenuFactory::configure(std::move(environment));
    QObject::connect(store.get(), &QObject::destroyed, store.get(), [] { BrowserHistoryMenuFactory::configure({}); });

    if (AppState* state = inputs.state) {
        // A quit or relaunched browser's snapshot goes with its process.
        QObject::connect(state, &AppState::runningAppsChanged, store.get(),
                         [store = store.get(), state] { store->prune(state->runningApps()); });
    }
    return store;
}

} // namespace quaymark::HistoryMenuWiring
