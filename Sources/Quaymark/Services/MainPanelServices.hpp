#pragma once

#include "Services/EdgeHoverMonitor.hpp"
#include "Services/PanelController.hpp"
#include "Services/PanelControllerState.hpp"
#include "Services/PanelWindow.hpp"

namespace quaymark {

// The main panel and its edge trigger as start-up wires them: the controller configured with the
// state (which builds its window from makeWindow), then (after the central state started) the
// edge monitor and the pinned mode.
class MainPanelServices {
public:
    MainPanelServices(platform::Displays& displays, Scheduler& scheduler, PanelControllerState& state,
                      PanelWindowFactory makeWindow);
    ~MainPanelServices();

    // The steps of start-up after the central state has started.
    void startEdgeHover();

    PanelController& panel() { return m_panel; }
    EdgeHoverMonitor& edgeHover() { return m_edgeHover; }

private:
    PanelControllerState& m_state;
    PanelController m_panel;
    EdgeHoverMonitor m_edgeHover;
};

} // namespace quaymark
