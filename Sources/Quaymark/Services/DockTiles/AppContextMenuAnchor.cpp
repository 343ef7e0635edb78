#include "Services/DockTiles/AppContextMenuAnchor.hpp"

#include <algorithm>

namespace quaymark::AppContextMenuAnchor {

double adjustedX(double x, double menuWidth, double submenuWidth, const QRectF& visibleFrame)
{
    if (!(submenuWidth > 0))
        return x;
    const double reserved = std::max(submenuWidth, kMinimumSubmenuWidth) + std::max(menuWidth, 0.0) + kSubmenuGap;
    const double lowest = visibleFrame.left() + kScreenInset;
    const double highest = visibleFrame.left() + visibleFrame.width() - kScreenInset - reserved;
    if (lowest <= highest)
        return std::min(highest, std::max(x, lowest));
    return lowest;
}

} // namespace quaymark::AppContextMenuAnchor
