#include "Support/Style/QuaymarkSymbolView.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QPainter>

#include <cmath>

namespace quaymark {

QuaymarkSymbolView::QuaymarkSymbolView(const QString& symbolName, double pointSize, QWidget* parent)
    : QWidget(parent), m_symbolName(symbolName), m_pointSize(pointSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void QuaymarkSymbolView::setSymbolName(const QString& name)
{
    if (name == m_symbolName)
        return;
    m_symbolName = name;
    update();
}

void QuaymarkSymbolView::setPointSize(double pointSize)
{
    if (pointSize == m_pointSize)
        return;
    m_pointSize = pointSize;
    updateGeometry();
    update();
}

void QuaymarkSymbolView::setColor(std::optional<QuaymarkThemeColor> color)
{
    m_color = std::move(color);
    update();
}

QColor QuaymarkSymbolView::effectiveColor() const
{
    if (m_color)
        return m_color->resolve();
    return palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
}

QSize QuaymarkSymbolView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_pointSize));
    return {side, side};
}

void QuaymarkSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPixmap pixmap = QuaymarkIcons::pixmap(m_symbolName, m_pointSize, effectiveColor(), devicePixelRatioF());
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), pixmap);
}

} // namespace quaymark
