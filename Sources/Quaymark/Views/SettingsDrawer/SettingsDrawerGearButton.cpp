#include "Views/SettingsDrawer/SettingsDrawerGearButton.hpp"

#include "Support/Style/QuaymarkIcons.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quaymark {

SettingsDrawerGearButton::SettingsDrawerGearButton(const QString& accessibleLabel, QWidget* parent) : QAbstractButton(parent)
{
    setAccessibleName(accessibleLabel);
    setToolTip(accessibleLabel);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
}

void SettingsDrawerGearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor primary = palette().color(QPalette::WindowText);
    QColor fill = primary;
    fill.setAlphaF(isDown() ? 0.12 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    QColor glyph = primary;
    glyph.setAlphaF(0.72);
    const qreal ratio = devicePixelRatioF();
    const std::optional<QImage> image = QuaymarkIcons::tintedImage(QStringLiteral("gearshape.fill"), kGlyphPointSize, glyph, ratio);
    if (!image || image->isNull())
        return; // an empty 11 x 11 space
    const QSizeF size = QSizeF(image->size()) / ratio;
    painter.drawImage(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), *image);
}

bool SettingsDrawerGearButton::hitButton(const QPoint& position) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    return circle.contains(position);
}

} // namespace quaymark
