#include "Views/Settings/Appearance/PanelAnimationReplayButton.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>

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
    QPainter painter(this);
    const QPixmap symbol = QuaymarkIcons::pixmap(QStringLiteral("play.fill"), 12, QuaymarkThemeColors::accentLink().resolve(),
                                                 devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

} // namespace quaymark
