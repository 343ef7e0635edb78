#include "Support/Panel/DrawerFilledButton.hpp"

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
}

void DrawerFilledButton::setLabelColor(QuaymarkThemeColor color)
{
    m_labelColor = std::move(color);
    applyLabelColor();
}

void DrawerFilledButton::applyLabelColor()
{
    if (!m_labelColor)
        return;
    QPalette colors = m_button->palette();
    colors.setColor(QPalette::ButtonText, m_labelColor->resolve());
    m_button->setPalette(colors);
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
    // The label colour follows light and dark.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyLabelColor();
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
