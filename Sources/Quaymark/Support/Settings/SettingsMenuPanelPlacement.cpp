#include "Support/Settings/SettingsMenuPanelPlacement.hpp"

namespace quaymark {

QPointF SettingsMenuPanelPlacement::origin(const QRectF& anchor, const QSizeF& panelSize,
                                           const std::optional<QRectF>& visibleFrame)
{
    const double w = panelSize.width();
    const double h = panelSize.height();
    const double anchorMinY = anchor.y();
    const double anchorMaxY = anchor.y() + anchor.height();
    double x = anchor.x() + anchor.width() - w;
    double y = anchorMinY - h - gap;
    if (visibleFrame) {
        const QRectF& v = *visibleFrame;
        const double minX = v.x();
        const double maxX = v.x() + v.width();
        const double minY = v.y();
        if (x <= minX + screenMargin)
            x = minX + screenMargin;
        // The right margin wins when the panel is wider than the frame allows.
        if (maxX - w - screenMargin < x)
            x = maxX - w - screenMargin;
        // Above the control instead; there is no clamp at the top.
        if (y < minY + screenMargin)
            y = anchorMaxY + gap;
    }
    return {x, y};
}

} // namespace quaymark
