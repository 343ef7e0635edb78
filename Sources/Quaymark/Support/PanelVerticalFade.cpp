#include "Support/PanelVerticalFade.hpp"

#include <QBrush>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace quaymark {

QLinearGradient PanelVerticalFade::mask(double viewHeight, double topHeight, double bottomHeight)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    const double h = std::isfinite(viewHeight) ? std::max(viewHeight, 1.0) : 1.0;
    const double top = std::isfinite(topHeight) ? std::max(topHeight, 0.0) : 0.0;
    const double bottom = std::isfinite(bottomHeight) ? std::max(bottomHeight, 0.0) : 0.0;
    const double topStop = std::min(0.5, top / h);
    const double bottomStop = std::max(0.5, 1 - bottom / h);
    gradient.setColorAt(0, topStop > 0 ? clear : opaque);
    gradient.setColorAt(topStop, opaque);
    gradient.setColorAt(bottomStop, opaque);
    gradient.setColorAt(1, bottomStop < 1 ? clear : opaque);
    return gradient;
}

void PanelVerticalFade::apply(QGraphicsOpacityEffect* effect, double viewHeight, double topHeight, double bottomHeight)
{
    if (effect)
        effect->setOpacityMask(QBrush(mask(viewHeight, topHeight, bottomHeight)));
}

} // namespace quaymark
