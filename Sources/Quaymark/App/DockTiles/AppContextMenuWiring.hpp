#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Platform/Platform.hpp"

#include <functional>

#include <memory>

namespace quaymark {

class AppContextMenuFactory;
class AppLockService;
class AppState;
class DockOrderState;
class EdgeHoverMonitor;
class PanelView;
class QuaymarkConfigurationStore;
class Scheduler;
class UnifiedDockOrder;

// Builds the one application context menu factory of the program from its services and hands it
// to the panel's dock row and group headers.
namespace AppContextMenuWiring {

struct Inputs {
    platform::Platform platform;
    AppState* state = nullptr;
    Scheduler* scheduler = nullptr;
    QuaymarkConfigurationStore* configuration = nullptr;
    EdgeHoverMonitor* edgeHover = nullptr; // none: no action protection
    AppLockService* appLock = nullptr;     // none: no app lock item
    bool isSimulatedDesktop = false;       // other applications' menus and the settings program differ
    // A new window appeared: the window previews showing the application reload.
    std::function<void(const RunningAppInfo& app)> afterNewWindow;
    // The dock row's order and its state: a tile a menu removes keeps its slot a moment.
    UnifiedDockOrder* dockOrder = nullptr;
    DockOrderState* dockOrderState = nullptr;
};

std::shared_ptr<AppContextMenuFactory> make(const Inputs& inputs);
// The panel's dock-row tiles and group headers open the factory's menu.
void installInPanel(const std::shared_ptr<AppContextMenuFactory>& factory, PanelView& panel);

} // namespace AppContextMenuWiring

} // namespace quaymark
