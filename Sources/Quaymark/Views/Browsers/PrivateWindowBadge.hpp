#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace quaymark {

// Where the parts of the private-window mark lie in a badge of side `size`, drawn on a grid of
// 16 units (u = size / 16): a dark disc filling the square, a white hat (brim and crown) above a
// pair of white glasses, the glyph lowered by 1.1u. Rectangles are in the badge's own coordinates.
struct PrivateWindowBadgeGeometry {
    double unit = 1;
    QRectF disc;
    QRectF brim;       // a capsule
    QRectF crown;      // rounded by crownRadius
    double crownRadius = 0;
    QRectF glasses;    // the frame of both lenses and the bridge
    QRectF leftLens;   // circles stroked inside their bounds
    QRectF rightLens;
    QRectF bridge;
    double lensLineWidth = 0;
    double glyphOffsetY = 0;
    double shadowRadius = 0;
    double shadowOffsetY = 0;

    static PrivateWindowBadgeGeometry forSize(double size);
};

// The mark of private (incognito) browser windows and tabs: exactly size x size points.
class PrivateWindowBadge : public QWidget {
    Q_OBJECT
public:
    static const QColor discColor;          // sRGB 0.29, 0.28, 0.33
    static constexpr double shadowOpacity = 0.22;

    explicit PrivateWindowBadge(double size, QWidget* parent = nullptr);

    double badgeSize() const { return m_size; }
    QSize sizeHint() const override;

    // Paints the badge with its top-left corner at `origin`, shadow included (it reaches a little
    // beyond the square, so a host that paints it can show all of it).
    static void paint(QPainter& painter, QPointF origin, double size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};

} // namespace quaymark
