#pragma once

#include "Services/AppUninstall/AppUninstallWindowFlow.hpp"
#include "Services/AppUninstall/Run/AppUninstallBatch.hpp"

#include <memory>

namespace quaymark {

class AppState;
class AppUninstallRunWiring;
class AppUninstallWindowService;
class ApplicationDrawerController;
class PermissionFlowCoordinator;

namespace platform {
class FileRecycler;
} // namespace platform

// The uninstaller joined to the program: the window service over the application drawer, its
// windows' content over the scan and the run, the permission gate, the file manager and the
// central state's Trash summary.
namespace AppUninstallWiring {

struct Services {
    ApplicationDrawerController* drawer = nullptr; // none: no drawer is told of the windows
    AppState* state = nullptr;                     // none: no Trash summary refresh, no gate
    PermissionFlowCoordinator* permissionFlow = nullptr;
    // The user's Trash; none: the freedesktop Trash of the environment.
    std::shared_ptr<platform::FileRecycler> recycler;
    // The scan and the run; a flow without a run goes through the uninstall service once the root
    // helper is joined to `runs`, else moves directly through the recycler.
    AppUninstallWindowFlow flow;
    AppUninstallRunWiring* runs = nullptr; // outlives the windows' runs
};

// A window's run through the uninstall service's batch in the environment: its permission gate,
// the helper for what is not the user's own; a stop of the batch is the run's.
QCoro::Task<AppUninstallRunResult> moveThroughBatch(QList<AppUninstallItem> items,
                                                    AppUninstallWindowFlow::PermissionRequest requestPermission,
                                                    AppUninstallWindowFlow::ItemFinished onItemFinished,
                                                    AppUninstallBatchEnvironment batch);

// The window service, ready to be the drawer's uninstaller; its windows go with it.
std::shared_ptr<AppUninstallWindowService> install(Services services);

} // namespace AppUninstallWiring

} // namespace quaymark
