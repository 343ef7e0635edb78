#include "Support/PanelVerticalFade.hpp"

#include <QBrush>
#include <QGraphicsOpacityEffect>

#include <algorithm>
#include <cmath>

namespace quaymark {

void PanelVerticalFade::addBottomFade(QLinearGradient& gradient, double h, double bottomHeight, double bottomInset)
{
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    const double bottom = std::isfinite(bottomHeight) ? std::max(bottomHeight, 0.0) : 0.0;
    const double inset = std::isfinite(bottomInset) ? std::clamp(bottomInset, 0.0, h / 2) : 0.0;
    const double end = 1 - inset / h;
    const double bottomStop = std::max(0.5, end - bottom / h);
    gradient.setColorAt(bottomStop, opaque);
    if (inset > 0) {
        gradient.setColorAt(std::max(bottomStop, end), clear);
        gradient.setColorAt(1, clear);
    } else {
        gradient.setColorAt(1, bottomStop < 1 ? clear : opaque);
    }
}

QLinearGradient PanelVerticalFade::mask(double viewHeight, double topHeight, double bottomHeight, double bottomInset)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    const double h = std::isfinite(viewHeight) ? std::max(viewHeight, 1.0) : 1.0;
    const double top = std::isfinite(topHeight) ? std::max(topHeight, 0.0) : 0.0;
    const double topStop = std::min(0.5, top / h);
    gradient.setColorAt(0, topStop > 0 ? clear : opaque);
    gradient.setColorAt(topStop, opaque);
    addBottomFade(gradient, h, bottomHeight, bottomInset);
    return gradient;
}

void PanelVerticalFade::apply(QGraphicsOpacityEffect* effect, double viewHeight, double topHeight, double bottomHeight,
                              double bottomInset)
{
    if (effect)
        effect->setOpacityMask(QBrush(mask(viewHeight, topHeight, bottomHeight, bottomInset)));
}

} // namespace quaymark
