#pragma once

#include "Services/EdgeHoverMonitor.hpp"
#include "Services/PanelController.hpp"
#include "Services/PanelControllerState.hpp"

#include <memory>

namespace quaymark {

class QuaymarkConfigurationStore;

// The panel's settings from the configuration store, for the panel controller while the central
// state is not there to serve them. Saving the pinned display writes the configuration and
// re-applies the frame and the pinned mode, as a settings change does.
class ConfigurationPanelState final : public PanelControllerState {
public:
    explicit ConfigurationPanelState(QuaymarkConfigurationStore& store) : m_store(store) {}
    void setPanel(PanelController* panel) { m_panel = panel; }

    AppSettings settings() const override;
    void setPinnedScreenID(std::optional<quint32> displayID) override;
    // Nothing to refresh without the central state.
    void refreshBrowserProgramAccess() override {}
    void refreshPanelContent(bool) override {}
    void clearBrowserTabShortcutTarget() override {}

private:
    QuaymarkConfigurationStore& m_store;
    PanelController* m_panel = nullptr;
};

// The main panel and its edge trigger as start-up wires them: the controller configured with the
// state, then (after the central state started) the edge monitor and the pinned mode.
class MainPanelServices {
public:
    MainPanelServices(platform::Displays& displays, Scheduler& scheduler, PanelControllerState& state);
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
