#include "Support/Panel/PanelVerticalFade.hpp"

#include <QBrush>
#include <QGraphicsOpacityEffect>
#include <QPaintEngine>
#include <QPainter>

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

EdgeFadeEffect::EdgeFadeEffect(QObject* parent) : QGraphicsOpacityEffect(parent) {}

std::optional<std::pair<int, int>> EdgeFadeEffect::opaqueRows(const QBrush& mask, int height)
{
    const QGradient* gradient = mask.gradient();
    if (mask.style() != Qt::LinearGradientPattern || !gradient || height <= 0 ||
        gradient->coordinateMode() != QGradient::ObjectMode || gradient->spread() != QGradient::PadSpread)
        return std::nullopt;
    const auto* linear = static_cast<const QLinearGradient*>(gradient);
    // Vertical from the box's top to its bottom: a stop's position is a fraction of the height.
    if (linear->start() != QPointF(0, 0) || linear->finalStop() != QPointF(0, 1))
        return std::nullopt;
    const QGradientStops stops = linear->stops();
    // The longest run of neighbouring opaque stops.
    double bestTop = 0, bestBottom = 0;
    for (qsizetype i = 0; i < stops.size();) {
        if (stops[i].second.alpha() != 255) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j + 1 < stops.size() && stops[j + 1].second.alpha() == 255)
            ++j;
        // A pad spread keeps the first and last colours beyond the ends.
        const double top = i == 0 ? 0.0 : stops[i].first;
        const double bottom = j == stops.size() - 1 ? 1.0 : stops[j].first;
        if (bottom - top > bestBottom - bestTop) {
            bestTop = top;
            bestBottom = bottom;
        }
        i = j + 1;
    }
    const int top = int(std::ceil(bestTop * height));
    const int bottom = int(std::floor(bestBottom * height));
    if (bottom <= top)
        return std::nullopt;
    return std::pair(top, bottom);
}

void EdgeFadeEffect::draw(QPainter* painter)
{
    // The region being repainted, in the view's coordinates: the system clip the widget machinery
    // sets around an effect's drawing (none when the view is rendered whole).
    const QPaintEngine* engine = painter->paintEngine();
    const QRegion deviceDirty = engine ? engine->systemClip() : QRegion();
    if (!deviceDirty.isEmpty() && opacity() >= 1 && painter->deviceTransform().isAffine()) {
        const QRect bounds = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect();
        const std::optional<std::pair<int, int>> rows = opaqueRows(opacityMask(), bounds.height());
        if (rows) {
            const QRect dirty = painter->deviceTransform().inverted().mapRect(QRectF(deviceDirty.boundingRect())).toAlignedRect();
            const QRect opaque(bounds.left(), bounds.top() + rows->first, bounds.width(), rows->second - rows->first);
            if (opaque.contains(dirty.intersected(bounds))) {
                ++m_directDraws;
                drawSource(painter);
                return;
            }
        }
    }
    ++m_maskedDraws;
    if (opacity() <= 0 || sourceIsPixmap() || !drawMaskedEdgesOnly(painter))
        QGraphicsOpacityEffect::draw(painter);
}

// As QGraphicsOpacityEffect draws a widget through its mask, but the mask is laid over the faded
// rows only: over the opaque rows it would keep every pixel as it is.
bool EdgeFadeEffect::drawMaskedEdgesOnly(QPainter* painter)
{
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRect whole = bounds.toAlignedRect();
    const std::optional<std::pair<int, int>> rows = opaqueRows(opacityMask(), whole.height());
    if (!rows || whole.isEmpty())
        return false;
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return true;
    // The bounding box's gradient in the box's own coordinates, so a part of it can be filled.
    const auto* object = static_cast<const QLinearGradient*>(opacityMask().gradient());
    QLinearGradient gradient(QPointF(0, bounds.top()), QPointF(0, bounds.bottom()));
    gradient.setStops(object->stops());
    const QBrush mask(gradient);
    {
        QPainter pixmapPainter(&pixmap);
        pixmapPainter.setRenderHints(painter->renderHints());
        pixmapPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        pixmapPainter.setWorldTransform(painter->worldTransform() * QTransform::fromTranslate(-offset.x(), -offset.y()));
        const double opaqueTop = whole.top() + rows->first;
        const double opaqueBottom = whole.top() + rows->second;
        if (opaqueTop > bounds.top())
            pixmapPainter.fillRect(QRectF(bounds.left(), bounds.top(), bounds.width(), opaqueTop - bounds.top()), mask);
        if (opaqueBottom < bounds.bottom())
            pixmapPainter.fillRect(QRectF(bounds.left(), opaqueBottom, bounds.width(), bounds.bottom() - opaqueBottom), mask);
    }
    painter->save();
    painter->setOpacity(opacity());
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
    return true;
}

} // namespace quaymark
