#include "Support/Panel/DrawerFilledButton.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace quaymark {

DrawerFilledButton::DrawerFilledButton(DrawerHoverButtonStyle style, QuaymarkThemeColor fill, Shape fillShape, QWidget* parent)
    : QWidget(parent)
    , m_button(new DrawerHoverButton(std::move(style), this))
    , m_fill(std::move(fill))
    , m_fillShape(std::move(fillShape))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void DrawerFilledButton::setSymbol(const QString& symbolName, double pointSize)
{
    m_button->setSymbol(QuaymarkIcons::image(symbolName, pointSize) ? symbolName : QString(), pointSize);
}

void DrawerFilledButton::setStyleColors(QuaymarkThemeColor color, std::optional<QuaymarkThemeColor> hoverColor)
{
    QuaymarkThemeBinding::follow(this, [this, color = std::move(color), hoverColor = std::move(hoverColor)] {
        DrawerHoverButtonStyle style = m_button->style();
        style.color = color.resolve();
        style.hoverColor = hoverColor ? std::optional(hoverColor->resolve()) : std::nullopt;
        m_button->setStyle(std::move(style));
    });
}

void DrawerFilledButton::setLabelColor(QuaymarkThemeColor color)
{
    QuaymarkThemeBinding::setColor(m_button, QPalette::ButtonText, color);
}

const QuaymarkThemeColor& DrawerFilledButton::systemRed()
{
    static const QuaymarkThemeColor red =
        QuaymarkThemeColor::adaptive(QuaymarkThemeColor::srgb(255, 59, 48), QuaymarkThemeColor::srgb(255, 69, 58));
    return red;
}

QPainterPath DrawerFilledButton::fillPath() const
{
    return m_fillShape ? m_fillShape(QRectF(rect())) : QPainterPath();
}

void DrawerFilledButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_button->setGeometry(rect());
}

bool DrawerFilledButton::event(QEvent* event)
{
    // A disabled button shows dimmed, fill and label alike.
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            setGraphicsEffect(nullptr);
        } else if (!graphicsEffect()) {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(kDisabledOpacity);
            setGraphicsEffect(dim);
        }
    }
    return QWidget::event(event);
}

void DrawerFilledButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(fillPath(), m_fill.resolve());
}

} // namespace quaymark
