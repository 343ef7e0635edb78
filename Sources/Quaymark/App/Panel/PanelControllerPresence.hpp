#pragma once

#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelKeepWarm.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <QPointer>

namespace quaymark {

// What the central state asks of the panel, answered by the panel controller.
class PanelControllerPresence final : public PanelPresenceSeam {
public:
    explicit PanelControllerPresence(PanelController& panel, PanelKeepWarm* keepWarm = nullptr)
        : m_panel(&panel)
        , m_keepWarm(keepWarm)
    {
    }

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
    void keepWarmTick() override
    {
        if (m_keepWarm)
            m_keepWarm->tick();
    }
    Duration keepWarmDueIn() const override { return m_keepWarm ? m_keepWarm->dueIn() : Duration::max(); }

private:
    QPointer<PanelController> m_panel;
    QPointer<PanelKeepWarm> m_keepWarm;
};

} // namespace quaymark
