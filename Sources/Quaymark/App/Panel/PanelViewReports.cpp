#include "App/Panel/PanelViewReports.hpp"

#include "Stores/AppState/AppState.hpp"
#include "Views/MainPanel/PanelView.hpp"

namespace quaymark {

PanelViewReports::PanelViewReports(std::shared_ptr<PanelPresenceSeam> panel) : m_panel(std::move(panel)) {}

void PanelViewReports::follow(PanelView& view, AppState& state)
{
    QPointer<AppState> target(&state);
    connect(&view, &PanelView::scrollActivity, this, [target] {
        if (target)
            target->notePanelScrollActivity();
    });
    connect(&view, &PanelView::tileDragActiveChanged, this, [this, target](bool dragging) {
        m_tileDragActive = dragging;
        if (target)
            target->wakeRefreshTick();
    });
    // A view that goes mid-drag leaves no drag behind.
    connect(&view, &QObject::destroyed, this, [this] { m_tileDragActive = false; });
}

void PanelViewReports::updateFrame()
{
    if (m_panel)
        m_panel->updateFrame();
}

void PanelViewReports::synchronizePinnedMode()
{
    if (m_panel)
        m_panel->synchronizePinnedMode();
}

void PanelViewReports::keepWarmTick()
{
    if (m_panel)
        m_panel->keepWarmTick();
}

} // namespace quaymark
