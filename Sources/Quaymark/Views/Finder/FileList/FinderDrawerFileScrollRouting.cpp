#include "Views/Finder/FileList/FinderDrawerFileScrollRouting.hpp"

#include <cmath>

namespace quaymark {

bool FinderDrawerFileScrollRouting::isAtEdge(double deltaY, double offset, double range)
{
    if (range <= 0.5)
        return true;
    if (deltaY > 0)
        return offset <= 0.5;
    return offset >= range - 0.5;
}

bool FinderDrawerFileScrollRouting::routesToOuter(const Event& event, double offset, double range)
{
    const bool discrete = event.phase == Phase::none && event.momentum == MomentumPhase::none;
    if (event.phase == Phase::began || event.phase == Phase::mayBegin) {
        isHorizontalGesture.reset();
        routesVerticalToOuter.reset();
    }
    if ((discrete || !isHorizontalGesture) && (event.deltaX != 0 || event.deltaY != 0))
        isHorizontalGesture = std::abs(event.deltaX) > std::abs(event.deltaY);
    if (isHorizontalGesture == false && (discrete || !routesVerticalToOuter) && event.deltaY != 0)
        routesVerticalToOuter = isAtEdge(event.deltaY, offset, range);
    const bool outer = isHorizontalGesture.value_or(false) || routesVerticalToOuter.value_or(false);
    if (discrete || event.phase == Phase::cancelled || event.momentum == MomentumPhase::ended) {
        isHorizontalGesture.reset();
        routesVerticalToOuter.reset();
    }
    return outer;
}

} // namespace quaymark
