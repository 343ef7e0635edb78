#include "Support/Style/QuaymarkGlassToneView.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"

#include <QPainter>

namespace quaymark {

QuaymarkGlassToneView::QuaymarkGlassToneView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void QuaymarkGlassToneView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QuaymarkGlassMaterial::tone(QuaymarkAppearance::shared().environment()));
}

} // namespace quaymark
