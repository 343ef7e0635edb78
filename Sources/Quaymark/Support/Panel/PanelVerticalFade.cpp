#include "Support/Panel/PanelVerticalFade.hpp"

#include <QBrush>
#include <QGraphicsOpacityEffect>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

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

// Only the edges fade: the middle is drawn whole (an opacity effect's own default is 0.7).
EdgeFadeEffect::EdgeFadeEffect(QObject* parent) : QGraphicsOpacityEffect(parent)
{
    setOpacity(1);
}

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

namespace {
// Whether a widget inside `widget`'s `area` (its own coordinates) has an effect of its own. Such a
// widget is drawn by a painter of its own on the window's pixels, which a draw straight through
// holds already: it must go through the picture of the view.
bool hasOwnEffectWithin(const QWidget& widget, const QRect& area)
{
    for (const QObject* child : widget.children()) {
        const auto* inner = qobject_cast<const QWidget*>(child);
        if (!inner || inner->isWindow() || inner->isHidden())
            continue;
        const QRect overlap = inner->geometry().intersected(area);
        if (overlap.isEmpty())
            continue;
        if (inner->graphicsEffect() && inner->graphicsEffect()->isEnabled())
            return true;
        if (hasOwnEffectWithin(*inner, overlap.translated(-inner->pos())))
            return true;
    }
    return false;
}
} // namespace

void EdgeFadeEffect::draw(QPainter* painter)
{
    // The region being repainted, in the view's coordinates: the system clip the widget machinery
    // sets around an effect's drawing (none when the view is rendered whole).
    if (s_unmaskedScopes > 0) {
        ++m_directDraws;
        drawSource(painter);
        return;
    }
    const QPaintEngine* engine = painter->paintEngine();
    const QRegion deviceDirty = engine ? engine->systemClip() : QRegion();
    if (!deviceDirty.isEmpty() && opacity() >= 1 && painter->deviceTransform().isAffine()) {
        const QRect bounds = sourceBoundingRect(Qt::LogicalCoordinates).toAlignedRect();
        const std::optional<std::pair<int, int>> rows = opaqueRows(opacityMask(), bounds.height());
        if (rows) {
            const QRect dirty = painter->deviceTransform().inverted().mapRect(QRectF(deviceDirty.boundingRect())).toAlignedRect();
            const QRect opaque(bounds.left(), bounds.top() + rows->first, bounds.width(), rows->second - rows->first);
            // The effect belongs to its view (made with it as parent); another is drawn through the picture.
            const auto* view = qobject_cast<const QWidget*>(parent());
            const QRect drawn = dirty.intersected(bounds);
            if (opaque.contains(drawn) && view && view->graphicsEffect() == this && !hasOwnEffectWithin(*view, drawn)) {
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
// rows only: over the opaque rows it would keep every pixel as it is. Only the faded rows are
// copied out of the source picture (which the effect's cache shares) to be masked; the opaque rows
// are drawn from it as they are.
bool EdgeFadeEffect::drawMaskedEdgesOnly(QPainter* painter)
{
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QRect whole = bounds.toAlignedRect();
    const std::optional<std::pair<int, int>> rows = opaqueRows(opacityMask(), whole.height());
    if (!rows || whole.isEmpty())
        return false;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return true;
    // The bounding box's gradient in the box's own coordinates, so a part of it can be filled.
    const auto* object = static_cast<const QLinearGradient*>(opacityMask().gradient());
    QLinearGradient gradient(QPointF(0, bounds.top()), QPointF(0, bounds.bottom()));
    gradient.setStops(object->stops());
    const QBrush mask(gradient);
    const QTransform toPixmap = painter->worldTransform() * QTransform::fromTranslate(-offset.x(), -offset.y());
    const double opaqueTop = whole.top() + rows->first;
    const double opaqueBottom = whole.top() + rows->second;
    QList<QRectF> fades;
    if (opaqueTop > bounds.top())
        fades.append(QRectF(bounds.left(), bounds.top(), bounds.width(), opaqueTop - bounds.top()));
    if (opaqueBottom < bounds.bottom())
        fades.append(QRectF(bounds.left(), opaqueBottom, bounds.width(), bounds.bottom() - opaqueBottom));

    const qreal ratio = pixmap.devicePixelRatio();
    const int height = pixmap.height();
    // Each fade's rows of the picture, in whole device pixels; only a picture that is not turned
    // or sheared has its fades in rows.
    struct Band {
        int top;
        int bottom;
        QRectF fade;
    };
    QList<Band> bands;
    const bool inRows = toPixmap.type() <= QTransform::TxScale && toPixmap.m22() > 0;
    if (inRows) {
        for (const QRectF& fade : std::as_const(fades)) {
            const QRectF inPixmap = toPixmap.mapRect(fade);
            const int top = std::clamp(int(std::floor(inPixmap.top() * ratio)), 0, height);
            const int bottom = std::clamp(int(std::ceil(inPixmap.bottom() * ratio)), 0, height);
            if (bottom > top)
                bands.append({top, bottom, fade});
        }
        if (bands.size() == 2 && bands[1].top < bands[0].bottom) {
            bands[0] = {bands[0].top, std::max(bands[0].bottom, bands[1].bottom), QRectF()};
            bands.removeLast();
        }
    }
    const auto maskPicture = [&](QPixmap& picture, double shiftRows, const QList<QRectF>& areas) {
        QPainter pixmapPainter(&picture);
        pixmapPainter.setRenderHints(painter->renderHints());
        pixmapPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        pixmapPainter.setWorldTransform(toPixmap * QTransform::fromTranslate(0, -shiftRows / ratio));
        for (const QRectF& area : areas)
            pixmapPainter.fillRect(area, mask);
    };

    painter->save();
    painter->setOpacity(opacity());
    painter->setWorldTransform(QTransform());
    if (!inRows) {
        QPixmap masked = pixmap;
        maskPicture(masked, 0, fades);
        painter->drawPixmap(offset, masked);
    } else {
        int row = 0;
        const auto drawRows = [&](const QPixmap& picture, int top, int bottom, int sourceTop) {
            painter->drawPixmap(QPointF(offset) + QPointF(0, top / ratio), picture,
                                QRectF(0, sourceTop, picture.width(), bottom - top));
        };
        for (const Band& band : std::as_const(bands)) {
            if (band.top > row)
                drawRows(pixmap, row, band.top, row);
            QPixmap part = pixmap.copy(0, band.top, pixmap.width(), band.bottom - band.top);
            part.setDevicePixelRatio(ratio);
            maskPicture(part, band.top, band.fade.isNull() ? fades : QList<QRectF>{band.fade});
            drawRows(part, band.top, band.bottom, 0);
            row = band.bottom;
        }
        if (row < height)
            drawRows(pixmap, row, height, row);
    }
    painter->restore();
    return true;
}

} // namespace quaymark
