#pragma once

#include "Services/EdgeHoverMonitor.hpp"
#include "Services/PanelController.hpp"
#include "Services/PanelControllerState.hpp"
#include "Services/PanelWindow.hpp"
#include "Stores/AppStateSeams.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

// What the central state asks of the panel, answered by the panel controller.
class PanelControllerPresence final : public PanelPresenceSeam {
public:
    explicit PanelControllerPresence(PanelController& panel) : m_panel(&panel) {}

    // A controller that is gone counts as a hidden panel.
    bool isShown() const override { return m_panel && m_panel->isShown(); }
    bool isVisibleOnScreen() const override { return m_panel && m_panel->isVisibleOnScreen(); }
    // The application drawer and the icon drags are not built yet: never visible, never active.
    bool isApplicationDrawerVisible() const override { return false; }
    bool isAnyDragActive() const override { return false; }
    void updateFrame() override
    {
        if (m_panel)
            m_panel->updateFrame();
    }
    void synchronizePinnedMode() override
    {
        if (m_panel)
            m_panel->synchronizePinnedMode();
    }
    // Keeping the hidden panel's window warm comes with the panel's keep-warm timer.
    void keepWarmTick() override {}

private:
    QPointer<PanelController> m_panel;
};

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
    // The panel as the central state sees it.
    std::shared_ptr<PanelPresenceSeam> presence() const { return m_presence; }
    EdgeHoverMonitor& edgeHover() { return m_edgeHover; }

private:
    PanelControllerState& m_state;
    PanelController m_panel;
    EdgeHoverMonitor m_edgeHover;
    std::shared_ptr<PanelControllerPresence> m_presence;
};

} // namespace quaymark
