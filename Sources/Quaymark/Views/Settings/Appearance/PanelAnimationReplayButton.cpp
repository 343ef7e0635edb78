#include "Views/Settings/Appearance/PanelAnimationReplayButton.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quaymark {

PanelAnimationReplayButton::PanelAnimationReplayButton(QWidget* parent) : QAbstractButton(parent)
{
    const QString label = QuaymarkL10n::string(QStringLiteral("settings.panel.animation.play"), QStringLiteral("Play Animation"));
    setAccessibleName(label);
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    quaymarkTip(this, label);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void PanelAnimationReplayButton::paintEvent(QPaintEvent*)
{
    // A filled play triangle, 12 points high, its visual centre on the frame's centre.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    const double side = 12;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double left = centre.x() - side * 0.4;
    QPainterPath triangle;
    triangle.moveTo(left, centre.y() - side / 2);
    triangle.lineTo(left + side * 0.87, centre.y());
    triangle.lineTo(left, centre.y() + side / 2);
    triangle.closeSubpath();
    const QColor colour = QuaymarkThemeColors::accentLink().resolve();
    painter.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPath(triangle);
}

} // namespace quaymark
