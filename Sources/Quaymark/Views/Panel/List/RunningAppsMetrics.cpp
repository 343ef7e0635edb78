#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace RunningAppsMetrics {
double clampedIconSize(double size)
{
    if (!std::isfinite(size))
        return 34;
    return std::clamp(size, 22.0, 64.0);
}
double primaryFontSize(double panelFontSize) { return std::max(panelFontSize, 10.0); }
double secondaryFontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }

std::optional<QPixmap> iconPixmap(const RunningAppInfo& app, double side, double devicePixelRatio)
{
    if (!app.icon || app.icon->isNull())
        return std::nullopt;
    const int pixels = int(std::ceil(side * devicePixelRatio));
    QPixmap pixmap = app.icon->pixmap(QSize(pixels, pixels));
    // An icon only drawn smaller is grown here once, so that every paint draws it unscaled.
    if (!pixmap.isNull() && pixmap.width() < pixels && pixmap.height() < pixels)
        pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
} // namespace RunningAppsMetrics

} // namespace quaymark
