#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
double unit(double value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

void snapshotOverlayDraw(QPainter& painter, const SnapshotOverlay::Layer& layer)
{
    if (!layer.clip) {
        painter.drawPixmap(layer.offset, layer.picture);
        return;
    }
    painter.save();
    painter.setClipRect(*layer.clip, Qt::IntersectClip);
    painter.drawPixmap(layer.offset, layer.picture);
    painter.restore();
}
} // namespace

SnapshotOverlay::SnapshotOverlay(QWidget* host) : QWidget(host)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    if (host) {
        setGeometry(host->rect());
        host->installEventFilter(this);
    }
    raise();
    show();
}

QPixmap SnapshotOverlay::snapshot(QWidget* source)
{
    return source ? source->grab() : QPixmap();
}

void SnapshotOverlay::setLayers(QList<Layer> layers)
{
    m_layers = std::move(layers);
    update();
}

void SnapshotOverlay::setLayerOpacity(qsizetype index, double opacity)
{
    if (index < 0 || index >= m_layers.size())
        return;
    m_layers[index].opacity = unit(opacity);
    update();
}

void SnapshotOverlay::setLayerOffset(qsizetype index, QPointF offset)
{
    if (index < 0 || index >= m_layers.size())
        return;
    m_layers[index].offset = offset;
    update();
}

void SnapshotOverlay::setLayerClip(qsizetype index, std::optional<QRectF> clip)
{
    if (index < 0 || index >= m_layers.size())
        return;
    m_layers[index].clip = clip;
    update();
}

void SnapshotOverlay::setLayerTransform(qsizetype index, std::optional<QTransform> transform)
{
    if (index < 0 || index >= m_layers.size())
        return;
    m_layers[index].transform = std::move(transform);
    update();
}

void SnapshotOverlay::setLayerShape(qsizetype index, std::optional<QPainterPath> shape)
{
    if (index < 0 || index >= m_layers.size())
        return;
    m_layers[index].shape = std::move(shape);
    update();
}

void SnapshotOverlay::setOrigin(QPointF origin)
{
    m_origin = origin;
    update();
}

void SnapshotOverlay::setTransform(const QTransform& transform)
{
    m_transform = transform;
    update();
}

void SnapshotOverlay::setOpacity(double opacity)
{
    m_opacity = unit(opacity);
    update();
}

void SnapshotOverlay::setClip(std::optional<QRectF> clip)
{
    m_clip = clip;
    update();
}

bool SnapshotOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void SnapshotOverlay::paintEvent(QPaintEvent*)
{
    if (m_opacity <= 0 || !m_transform.isInvertible())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_clip)
        painter.setClipRect(*m_clip);
    if (std::any_of(m_layers.cbegin(), m_layers.cend(), [](const Layer& l) { return l.transform || l.shape; })) {
        paintLayersOneByOne(painter);
        return;
    }
    painter.setTransform(m_transform * QTransform::fromTranslate(m_origin.x(), m_origin.y()));
    int visible = 0;
    QRectF plane;
    for (const Layer& layer : m_layers) {
        if (layer.picture.isNull() || layer.opacity <= 0)
            continue;
        ++visible;
        plane |= QRectF(layer.offset, layer.picture.deviceIndependentSize());
    }
    // Drawing through a turn or a perspective costs far more than a plain copy: the layers are
    // put together flat first and the result goes through the transform once. The same holds for
    // a fade: the plane's opacity applies to the layers together, not to each over the other.
    if (visible > 1 && (m_transform.type() > QTransform::TxTranslate || m_opacity < 1)) {
        const double ratio = devicePixelRatioF();
        const QSize pixels = (plane.size() * ratio).toSize();
        if (m_flattened.size() != pixels || m_flattened.devicePixelRatio() != ratio) {
            m_flattened = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_flattened.setDevicePixelRatio(ratio);
        }
        m_flattened.fill(Qt::transparent);
        {
            QPainter flat(&m_flattened);
            flat.translate(-plane.topLeft());
            for (const Layer& layer : m_layers) {
                if (layer.picture.isNull() || layer.opacity <= 0)
                    continue;
                flat.setOpacity(layer.opacity);
                snapshotOverlayDraw(flat, layer);
            }
        }
        painter.setOpacity(m_opacity);
        painter.drawImage(plane.topLeft(), m_flattened);
        return;
    }
    for (const Layer& layer : m_layers) {
        if (layer.picture.isNull() || layer.opacity <= 0)
            continue;
        painter.setOpacity(m_opacity * layer.opacity);
        snapshotOverlayDraw(painter, layer);
    }
}

void SnapshotOverlay::paintLayersOneByOne(QPainter& painter)
{
    const QTransform toOverlay = QTransform::fromTranslate(m_origin.x(), m_origin.y());
    for (const Layer& layer : m_layers) {
        if (layer.picture.isNull() || layer.opacity <= 0)
            continue;
        if (layer.transform && !layer.transform->isInvertible())
            continue;
        painter.save();
        painter.setOpacity(m_opacity * layer.opacity);
        if (layer.clip) {
            painter.setTransform(m_transform * toOverlay);
            painter.setClipRect(*layer.clip, Qt::IntersectClip);
        }
        if (layer.shape && !layer.transform) {
            // Filling the shape with the picture costs less than clipping to it.
            painter.setTransform(m_transform * toOverlay);
            QBrush brush(layer.picture);
            brush.setTransform(QTransform::fromTranslate(layer.offset.x(), layer.offset.y()));
            painter.fillPath(*layer.shape, brush);
            painter.restore();
            continue;
        }
        if (layer.shape) {
            painter.setTransform(m_transform * toOverlay);
            painter.setClipPath(*layer.shape, Qt::IntersectClip);
        }
        painter.setTransform((layer.transform ? *layer.transform : m_transform) * toOverlay);
        painter.drawPixmap(layer.offset, layer.picture);
        painter.restore();
    }
}

} // namespace quaymark
