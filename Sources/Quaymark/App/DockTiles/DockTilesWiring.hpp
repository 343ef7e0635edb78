#pragma once

#include <QPointer>

#include "Services/AppLibrary/Actions/ApplicationDrawerAppMenu.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AppState;
class AppStateDockOrderState;
class AppStateRunningAppsAdapter;
class DockOrderState;
class DockHoverMagnifier;
class DockHoverTracker;
class MainGridDropZone;
class PanelView;
class QuaymarkConfigurationStore;
class Scheduler;
class UnifiedDockOrder;

namespace platform {
class Workspace;
}

// The dock row's one order, made once at start-up: the order over the central state, handed to
// the running-apps views, and the row's drop zone for the floating icon drags.
class DockTilesWiring {
public:
    DockTilesWiring(AppState& state, QuaymarkConfigurationStore& configuration, Scheduler& scheduler,
                    std::shared_ptr<platform::Workspace> workspace);
    ~DockTilesWiring();

    UnifiedDockOrder& order() { return *m_order; }
    AppStateDockOrderState& state() { return *m_state; }
    MainGridDropZone& dropZone() { return *m_dropZone; }
    // The row's hover: the tracker on the program's scheduler, paused by every menu, and the one
    // record of the magnified tile.
    DockHoverTracker& hoverTracker() { return *m_hoverTracker; }
    DockHoverMagnifier& hoverMagnifier() { return *m_hoverMagnifier; }

    // Before the panel's views are built: their tile strips follow the order and the hover.
    void installInRunningApps(AppStateRunningAppsAdapter& runningApps);
    // The zone is anchored at the panel's tile strip and registered with the icon drag controller.
    void installDropZone(PanelView& panel);

    // The main panel's tile of an application path: its screen frame and its key in the order.
    static std::function<std::optional<ApplicationDrawerMainPanelTile>(const QString& appPath)> mainPanelTile(DockOrderState& state);
    // Holds the slot of a tile key open in the row a moment (a removal's flight).
    static std::function<void(const QString& key)> holdGap(UnifiedDockOrder& order, DockOrderState& state);

private:
    std::unique_ptr<AppStateDockOrderState> m_state;
    std::unique_ptr<UnifiedDockOrder> m_order;
    std::unique_ptr<MainGridDropZone> m_dropZone;
    std::unique_ptr<DockHoverTracker> m_hoverTracker;
    std::unique_ptr<DockHoverMagnifier> m_hoverMagnifier;
};

} // namespace quaymark
