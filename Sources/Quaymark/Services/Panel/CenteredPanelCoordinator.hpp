#pragma once

#include "Settings/AppSettings.hpp"

#include <QRectF>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

class PanelControllerState;

// State of the centred layout: the drawers presented beside the centred panel.
class CenteredPanelCoordinator {
public:
    void setState(PanelControllerState* state) { m_state = state; }

    // Outside a centred position the set and the gesture hand-off flag are cleared.
    void synchronizeMode();
    // The centred panel's frame; none outside a centred position.
    std::optional<QRectF> mainFrame(const QRectF& visibleFrame, double width) const;
    bool isCentered() const;
    // In a centred position with the hand-off flag set: clears it and answers true.
    bool consumePreservedGestureDrawerSessionIfNeeded();

    QSet<QString> activeDrawerIDs;
    bool preservesGestureDrawerSessionAfterClose = false;

private:
    PanelControllerState* m_state = nullptr;
};

} // namespace quaymark
