#pragma once

#include "Services/Panel/DrawerHoverCoordinator.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelKeepWarm.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Services/Panel/PanelWindow.hpp"
#include "Services/Panel/PinnedPanelWindowAvoider.hpp"

#include <memory>

namespace quaymark {

class QuaymarkConfigurationStore;

namespace platform {
struct Platform;
}

// The main panel and its edge trigger as start-up wires them: the controller configured with the
// state (which builds its window from makeWindow), then (after the central state started) the
// edge monitor and the pinned mode. The edge monitor reads the notch option from the
// configuration store, when there is one. The drawers' hover coordinator is installed as the
// shared one for as long as these services live.
class MainPanelServices {
public:
    MainPanelServices(platform::Displays& displays, Scheduler& scheduler, PanelControllerState& state,
                      PanelWindowFactory makeWindow, QuaymarkConfigurationStore* configuration = nullptr);
    ~MainPanelServices();

    // The window avoider of the pinned panel over the platform's applications, before
    // startEdgeHover; the pinned-mode synchronisation turns it on and off from then on.
    void installPinnedWindowAvoider(const platform::Platform& platform);
    PinnedPanelWindowAvoider* pinnedWindowAvoider() const { return m_avoider.get(); }

    // The program's six drawers beside the panel, their windows from makeWindow; Command-comma in
    // a drawer opens the settings window through the panel's settings action.
    void installHoverDrawers(HoverDrawerWindowFactory makeWindow);
    HoverDrawerInstances* hoverDrawers() const { return m_drawers.get(); }

    // The steps of start-up after the central state has started.
    void startEdgeHover();

    PanelController& panel() { return m_panel; }
    EdgeHoverMonitor& edgeHover() { return m_edgeHover; }
    DrawerHoverCoordinator& drawerHover() { return m_drawerHover; }
    // Called from the central state's one-second tick.
    PanelKeepWarm& keepWarm() { return m_keepWarm; }

private:
    PanelControllerState& m_state;
    // Before the panel, so it outlives the drawers the panel closes on the way down.
    DrawerHoverCoordinator m_drawerHover;
    PanelController m_panel;
    PanelKeepWarm m_keepWarm;
    EdgeHoverMonitor m_edgeHover;
    QuaymarkConfigurationStore* m_configuration = nullptr;
    std::unique_ptr<PinnedPanelWindowAvoider> m_avoider;
    std::unique_ptr<HoverDrawerInstances> m_drawers;
};

} // namespace quaymark
