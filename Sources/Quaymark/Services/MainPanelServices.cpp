#include "Services/MainPanelServices.hpp"

#include "Stores/QuaymarkConfigurationStore.hpp"

namespace quaymark {

AppSettings ConfigurationPanelState::settings() const
{
    return m_store.withConfiguration([](const QuaymarkConfiguration& c) { return c.appSettings; });
}

void ConfigurationPanelState::setPinnedScreenID(std::optional<quint32> displayID)
{
    m_store.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.pinnedScreenID = displayID; });
    if (m_panel) {
        m_panel->updateFrame();
        m_panel->synchronizePinnedMode();
    }
}

MainPanelServices::MainPanelServices(platform::Displays& displays, Scheduler& scheduler, PanelControllerState& state)
    : m_state(state), m_panel(displays, scheduler), m_edgeHover(m_panel)
{
    PanelController::installShared(&m_panel);
    m_panel.configure(&m_state);
}

MainPanelServices::~MainPanelServices()
{
    if (PanelController::shared() == &m_panel)
        PanelController::installShared(nullptr);
}

void MainPanelServices::startEdgeHover()
{
    m_edgeHover.start(&m_state);
    m_panel.synchronizePinnedMode();
}

} // namespace quaymark
