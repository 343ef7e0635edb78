#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"

namespace quaymark {

QuaymarkWindowInteractionCoordinator& QuaymarkWindowInteractionCoordinator::shared()
{
    static QuaymarkWindowInteractionCoordinator coordinator;
    return coordinator;
}

void QuaymarkWindowInteractionCoordinator::addWindow(const QString& windowID)
{
    activeWindowIDs.insert(windowID);
    waitsForQuaymarkSurfaceReturn = false;
}

void QuaymarkWindowInteractionCoordinator::removeWindow(const QString& windowID)
{
    if (!activeWindowIDs.remove(windowID))
        return;
    if (activeWindowIDs.isEmpty())
        waitsForQuaymarkSurfaceReturn = true;
}

} // namespace quaymark
