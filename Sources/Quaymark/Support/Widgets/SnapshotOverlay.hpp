#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace quaymark {

// Pictures of views drawn in their place while an animation moves them: a child covering its
// host, transparent for the mouse, on top of the host's other children. The layers sit in one
// plane whose (0, 0) is `origin` in the overlay; the plane is drawn through `transform` (in the
// plane's coordinates, applied before the move to the origin), at `opacity`, clipped to `clip`
// (overlay coordinates, untransformed) when set.
class SnapshotOverlay : public QWidget {
    Q_OBJECT
public:
    struct Layer {
        QPixmap picture;
        QPointF offset; // in the plane
        double opacity = 1;
        // Only this part of the plane shows of the layer, when set.
        std::optional<QRectF> clip = std::nullopt;
        // Drawn through this transform (plane to plane) in place of the plane's one.
        std::optional<QTransform> transform;
        // Only the picture's part inside this path of the plane is drawn.
        std::optional<QPainterPath> shape;
    };

    explicit SnapshotOverlay(QWidget* host);

    // The view as it draws now, at the screen's pixel ratio.
    static QPixmap snapshot(QWidget* source);

    void setLayers(QList<Layer> layers);
    const QList<Layer>& layers() const { return m_layers; }
    void setLayerOpacity(qsizetype index, double opacity);
    void setLayerOffset(qsizetype index, QPointF offset);
    void setLayerClip(qsizetype index, std::optional<QRectF> clip);
    void setLayerTransform(qsizetype index, std::optional<QTransform> transform);
    void setLayerShape(qsizetype index, std::optional<QPainterPath> shape);

    void setOrigin(QPointF origin);
    QPointF origin() const { return m_origin; }
    void setTransform(const QTransform& transform);
    QTransform transform() const { return m_transform; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    void setClip(std::optional<QRectF> clip);
    std::optional<QRectF> clip() const { return m_clip; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintLayersOneByOne(QPainter& painter);

    QList<Layer> m_layers;
    QPointF m_origin;
    QTransform m_transform;
    double m_opacity = 1;
    std::optional<QRectF> m_clip;
    QImage m_flattened; // the layers put together, reused from frame to frame
};

} // namespace quaymark
