#include "Views/Browsers/PrivateWindowBadge.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace quaymark {

const QColor PrivateWindowBadge::discColor = QColor::fromRgbF(0.29f, 0.28f, 0.33f, 1.0f);

PrivateWindowBadgeGeometry PrivateWindowBadgeGeometry::forSize(double size)
{
    PrivateWindowBadgeGeometry g;
    const double u = size / 16;
    g.unit = u;
    g.disc = QRectF(0, 0, size, size);
    g.glyphOffsetY = 1.1 * u;
    g.shadowRadius = u;
    g.shadowOffsetY = 0.5 * u;

    // The glyph is a vertical stack (hat, 1.2u gap, glasses) centred in the square, then lowered.
    const double brimWidth = 9.8 * u;
    const double brimHeight = 2.2 * u;
    const double glassesWidth = 10.2 * u;
    const double glassesHeight = 4.8 * u;
    const double spacing = 1.2 * u;
    const double stackHeight = brimHeight + spacing + glassesHeight;
    const double top = (size - stackHeight) / 2 + g.glyphOffsetY;
    const double centreX = size / 2;

    g.brim = QRectF(centreX - brimWidth / 2, top, brimWidth, brimHeight);
    // The crown hangs from the brim's top edge, centred, then is raised by 2.8u.
    const double crownWidth = 5.8 * u;
    const double crownHeight = 3.8 * u;
    g.crown = QRectF(centreX - crownWidth / 2, top - 2.8 * u, crownWidth, crownHeight);
    g.crownRadius = 1.1 * u;

    g.glasses = QRectF(centreX - glassesWidth / 2, top + brimHeight + spacing, glassesWidth, glassesHeight);
    // Lens, bridge, lens side by side, neighbours overlapping by 0.4u; the lenses share what the
    // bridge leaves of the frame's width and are circles as wide as that share.
    const double overlap = 0.4 * u;
    const double bridgeWidth = 2.2 * u;
    const double bridgeHeight = 1.5 * u;
    const double lensSlot = (glassesWidth - bridgeWidth + 2 * overlap) / 2;
    const double lensDiameter = std::min(lensSlot, glassesHeight);
    const double midY = g.glasses.center().y();
    const double left = g.glasses.left();
    g.leftLens = QRectF(left + (lensSlot - lensDiameter) / 2, midY - lensDiameter / 2, lensDiameter, lensDiameter);
    const double bridgeLeft = left + lensSlot - overlap;
    g.bridge = QRectF(bridgeLeft, midY - bridgeHeight / 2, bridgeWidth, bridgeHeight);
    const double rightSlot = bridgeLeft + bridgeWidth - overlap;
    g.rightLens = QRectF(rightSlot + (lensSlot - lensDiameter) / 2, midY - lensDiameter / 2, lensDiameter, lensDiameter);
    g.lensLineWidth = 1.7 * u;
    return g;
}

PrivateWindowBadge::PrivateWindowBadge(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QSize PrivateWindowBadge::sizeHint() const
{
    const int side = static_cast<int>(std::lround(m_size));
    return {side, side};
}

void PrivateWindowBadge::paint(QPainter& painter, QPointF origin, double size)
{
    const auto g = PrivateWindowBadgeGeometry::forSize(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    painter.setPen(Qt::NoPen);

    // A soft shadow below the disc: black at 0.22, blurred by u, lowered by u/2.
    const QPointF shadowCentre = g.disc.center() + QPointF(0, g.shadowOffsetY);
    const double radius = size / 2;
    const double outer = radius + g.shadowRadius;
    QRadialGradient shadow(shadowCentre, outer);
    QColor dark(0, 0, 0);
    dark.setAlphaF(shadowOpacity);
    QColor clear(0, 0, 0, 0);
    shadow.setColorAt(0, dark);
    shadow.setColorAt(std::max(0.0, (radius - g.shadowRadius) / outer), dark);
    shadow.setColorAt(1, clear);
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, outer, outer);

    painter.setBrush(discColor);
    painter.drawEllipse(g.disc);

    painter.setBrush(Qt::white);
    painter.drawRoundedRect(g.crown, g.crownRadius, g.crownRadius);
    painter.drawRoundedRect(g.brim, g.brim.height() / 2, g.brim.height() / 2);
    painter.drawRect(g.bridge);

    QPen lens(Qt::white, g.lensLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    lens.setMiterLimit(10);
    painter.setPen(lens);
    painter.setBrush(Qt::NoBrush);
    const double inset = g.lensLineWidth / 2; // stroked inside the lens bounds
    for (const QRectF& r : {g.leftLens, g.rightLens})
        painter.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

void PrivateWindowBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_size);
}

} // namespace quaymark
