#include "Views/WindowLayout/WindowLayoutHoverButtonStyle.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quaymark {

void WindowLayoutHoverButtonStyle::paintBackground(QPainter& painter, const QRectF& rect, bool isHovered,
                                                   bool isPressed) const
{
    if (!isHovered && !isPressed)
        return;
    QPainterPath path;
    path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, windowLayoutFaded(colors.ink, kHighlightOpacity));
    painter.restore();
}

WindowLayoutHoverButton::WindowLayoutHoverButton(WindowLayoutHoverButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style))
{
    setAttribute(Qt::WA_Hover);
}

void WindowLayoutHoverButton::setStyle(const WindowLayoutHoverButtonStyle& style)
{
    m_style = style;
    update();
}

void WindowLayoutHoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_style.paintBackground(painter, QRectF(rect()), m_isHovered, isDown());
}

void WindowLayoutHoverButton::enterEvent(QEnterEvent* event)
{
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowLayoutHoverButton::leaveEvent(QEvent* event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quaymark
