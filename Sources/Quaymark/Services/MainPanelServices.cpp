#include "Services/MainPanelServices.hpp"

namespace quaymark {

MainPanelServices::MainPanelServices(platform::Displays& displays, Scheduler& scheduler, PanelControllerState& state,
                                     PanelWindowFactory makeWindow)
    : m_state(state)
    , m_panel(displays, scheduler, std::move(makeWindow))
    , m_edgeHover(m_panel)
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
