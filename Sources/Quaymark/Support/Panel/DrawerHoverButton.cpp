#include "Support/Panel/DrawerHoverButton.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace quaymark {

DrawerHoverButtonStyle::Appearance DrawerHoverButtonStyle::appearance(bool hovered, bool pressed, bool enabled) const
{
    const bool active = hovered && enabled;
    Appearance look{.foreground = std::nullopt, .highlightOpacity = 0, .labelOpacity = 1};
    if (color)
        look.foreground = active ? hoverColor.value_or(*color) : *color;
    if (shape)
        look.highlightOpacity = active ? (pressed ? 0.12 : 0.06) : 0;
    else
        look.labelOpacity = pressed ? 0.7 : 1; // hovered or not
    return look;
}

std::function<QPainterPath(const QRectF&)> DrawerHoverButtonStyle::roundedRectangle(double radius)
{
    return [radius](const QRectF& r) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
}

std::function<QPainterPath(const QRectF&)> DrawerHoverButtonStyle::capsule()
{
    return [](const QRectF& r) {
        QPainterPath path;
        const double radius = std::min(r.width(), r.height()) / 2;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
}

std::function<QPainterPath(const QRectF&)> DrawerHoverButtonStyle::circle()
{
    return [](const QRectF& r) {
        QPainterPath path;
        const double side = std::min(r.width(), r.height());
        path.addEllipse(QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
        return path;
    };
}

DrawerHoverButton::DrawerHoverButton(DrawerHoverButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style)), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    m_animation->setEasingCurve(QuaymarkMotion::smallAnimationCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_activeProgress = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void DrawerHoverButton::setStyle(DrawerHoverButtonStyle style)
{
    m_style = std::move(style);
    update();
}

void DrawerHoverButton::setSymbol(const QString& symbolName, double pointSize)
{
    m_symbol = symbolName;
    m_symbolSize = pointSize;
    updateGeometry();
    update();
}

DrawerHoverButtonStyle::Appearance DrawerHoverButton::appearance() const
{
    return m_style.appearance(m_hovered, isDown(), isEnabled());
}

double DrawerHoverButton::drawnHighlightOpacity() const
{
    if (!m_style.shape)
        return 0;
    return m_activeProgress * (isDown() ? 0.12 : 0.06);
}

QSize DrawerHoverButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    int height = 0;
    if (!m_symbol.isEmpty()) {
        width += qCeil(m_symbolSize);
        height = qCeil(m_symbolSize);
    }
    if (!text().isEmpty()) {
        width += (width ? 5 : 0) + metrics.horizontalAdvance(text());
        height = std::max(height, metrics.height());
    }
    return {width + 12, height + 8};
}

void DrawerHoverButton::setActiveAnimated(bool wasActive)
{
    const bool active = m_hovered && isEnabled();
    if (active == wasActive)
        return;
    const double target = active ? 1.0 : 0.0;
    m_animation->stop();
    if (QuaymarkMotion::smallAnimationsAllowed()) {
        m_animation->setStartValue(m_activeProgress);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_activeProgress = target;
        update();
    }
}

void DrawerHoverButton::enterEvent(QEnterEvent* event)
{
    const bool wasActive = m_hovered && isEnabled();
    m_hovered = true;
    setActiveAnimated(wasActive);
    QAbstractButton::enterEvent(event);
}

void DrawerHoverButton::leaveEvent(QEvent* event)
{
    const bool wasActive = m_hovered && isEnabled();
    m_hovered = false;
    setActiveAnimated(wasActive);
    QAbstractButton::leaveEvent(event);
}

void DrawerHoverButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Being disabled drops the highlight at once.
        m_animation->stop();
        m_activeProgress = m_hovered && isEnabled() ? 1.0 : 0.0;
        update();
    }
    QAbstractButton::changeEvent(event);
}

void DrawerHoverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto look = appearance();
    const QColor foreground = look.foreground.value_or(palette().color(QPalette::ButtonText));
    const QRectF bounds = QRectF(rect());

    p.save();
    p.setOpacity(look.labelOpacity);
    const QFontMetricsF metrics(font());
    const double symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize;
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const double gap = symbolWidth > 0 && textWidth > 0 ? 5 : 0;
    double x = bounds.center().x() - (symbolWidth + gap + textWidth) / 2;
    if (!m_symbol.isEmpty()) {
        const QPixmap icon = QuaymarkIcons::pixmap(m_symbol, m_symbolSize, foreground, devicePixelRatioF());
        if (!icon.isNull())
            p.drawPixmap(QRectF(x, bounds.center().y() - m_symbolSize / 2, m_symbolSize, m_symbolSize), icon,
                         QRectF(icon.rect()));
        x += symbolWidth + gap;
    }
    if (!text().isEmpty()) {
        p.setPen(foreground);
        p.setFont(font());
        p.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    p.restore();

    // The highlight over the label; it takes no clicks, the button does.
    const double highlight = drawnHighlightOpacity();
    if (m_style.shape && highlight > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QuaymarkSystemColors::label().opacity(highlight).resolve());
        p.drawPath(m_style.shape(bounds));
    }
}

} // namespace quaymark
