#include "Services/Panel/CenteredPanelCoordinator.hpp"

#include "Services/Panel/PanelControllerState.hpp"
#include "Support/Panel/PanelCompositionLayout.hpp"

namespace quaymark {

bool CenteredPanelCoordinator::isCentered() const
{
    return m_state && quaymark::isCentered(m_state->settings().displayPosition);
}

bool CenteredPanelCoordinator::consumePreservedGestureDrawerSessionIfNeeded()
{
    if (!isCentered() || !preservesGestureDrawerSessionAfterClose)
        return false;
    preservesGestureDrawerSessionAfterClose = false;
    return true;
}

void CenteredPanelCoordinator::synchronizeMode()
{
    if (isCentered())
        return;
    activeDrawerIDs.clear();
    preservesGestureDrawerSessionAfterClose = false;
}

std::optional<QRectF> CenteredPanelCoordinator::mainFrame(const QRectF& visibleFrame, double width) const
{
    if (!m_state)
        return std::nullopt;
    const auto position = m_state->settings().displayPosition;
    if (!quaymark::isCentered(position))
        return std::nullopt;
    return PanelCompositionLayout::mainFrame(position, visibleFrame, width);
}

} // namespace quaymark
