#include "Support/Panel/PanelCompositionLayout.hpp"

#include <algorithm>

namespace quaymark::PanelCompositionLayout {

using namespace AppKitRect;

double panelWidth(const AppSettings& settings)
{
    return settings.effectivePanelWidth(settings.displayPosition);
}

QRectF mainFrame(PanelDisplayPosition position, const QRectF& visibleFrame, double width)
{
    const double h = visibleFrame.height();
    if (isSide(position))
        return {minX(visibleFrame) + kSideInset, minY(visibleFrame) + kSideInset, width,
                std::max(h - 2 * kSideInset, kMinimumHeight)};
    const double height = std::min(std::max(0.76 * h, kMinimumHeight), h);
    const double x = midX(visibleFrame) - width / 2;
    const double y = position == PanelDisplayPosition::center ? midY(visibleFrame) - height / 2
                                                              : maxY(visibleFrame) - height - (h - height) / 12;
    return {x, y, width, height};
}

QuickDrawerLayout quickDrawerLayout(const QSizeF& drawerSize, const QRectF& v, const QRectF& p, double g)
{
    const double width = std::min(drawerSize.width(), std::max(maxX(v) - maxX(p) - 2 * g, 1.0));
    const double height = std::min(drawerSize.height(), std::max(v.height() - 2 * g, 1.0));
    double y = maxY(p) - height;
    if (y < minY(v) + g)
        y = minY(v) + g;
    if (y > maxY(v) - height - g)
        y = maxY(v) - height - g;
    return {p, QRectF(maxX(p) + g, y, width, height)};
}

} // namespace quaymark::PanelCompositionLayout
