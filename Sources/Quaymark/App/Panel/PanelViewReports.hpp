#pragma once

#include "Stores/AppState/AppStateSeams.hpp"

#include <QObject>
#include <QPointer>

#include <memory>

namespace quaymark {

class AppState;
class PanelView;

// The panel as the central state sees it: the panel controller's answers, with what the panel's
// views report. A scroll-wheel event over the panel stamps the state's last scroll activity; a
// tile being dragged counts as a drag in progress until the drag ends.
class PanelViewReports final : public QObject, public PanelPresenceSeam {
    Q_OBJECT
public:
    explicit PanelViewReports(std::shared_ptr<PanelPresenceSeam> panel);

    // Follows the view's reports for as long as both exist.
    void follow(PanelView& view, AppState& state);

    bool isShown() const override { return m_panel && m_panel->isShown(); }
    bool isVisibleOnScreen() const override { return m_panel && m_panel->isVisibleOnScreen(); }
    bool isApplicationDrawerVisible() const override { return m_panel && m_panel->isApplicationDrawerVisible(); }
    void updateFrame() override;
    void synchronizePinnedMode() override;
    void keepWarmTick() override;
    Duration keepWarmDueIn() const override { return m_panel ? m_panel->keepWarmDueIn() : Duration::max(); }
    bool isAnyDragActive() const override { return m_tileDragActive || (m_panel && m_panel->isAnyDragActive()); }

private:
    std::shared_ptr<PanelPresenceSeam> m_panel;
    bool m_tileDragActive = false;
};

} // namespace quaymark
