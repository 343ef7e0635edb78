#include "Views/FadingSingleLineTitle.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace quaymark {

FadingSingleLineTitle::FadingSingleLineTitle(QString title, QFont font, std::optional<double> height, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_font(std::move(font))
    , m_height(height)
{
    setFont(m_font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void FadingSingleLineTitle::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    updateGeometry();
    update();
}

void FadingSingleLineTitle::setColor(std::optional<QuaymarkThemeColor> color)
{
    m_color = std::move(color);
    update();
}

QColor FadingSingleLineTitle::effectiveColor() const
{
    return (m_color ? *m_color : QuaymarkSystemColors::label()).resolve();
}

bool FadingSingleLineTitle::fades(double textWidth, double availableWidth, bool hasFixedHeight)
{
    if (hasFixedHeight)
        return textWidth > availableWidth * opaqueFraction;
    return textWidth > availableWidth;
}

double FadingSingleLineTitle::naturalTextWidth() const
{
    return QFontMetricsF(m_font).horizontalAdvance(m_title);
}

bool FadingSingleLineTitle::isFading() const
{
    return fades(naturalTextWidth(), width(), m_height.has_value());
}

QSize FadingSingleLineTitle::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const double h = m_height.value_or(metrics.height());
    return {static_cast<int>(std::ceil(naturalTextWidth())), static_cast<int>(std::ceil(h))};
}

QSize FadingSingleLineTitle::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void FadingSingleLineTitle::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    paint(painter, QRectF(0, 0, width(), height()), m_title, m_font, effectiveColor(), m_height.has_value(),
          devicePixelRatioF());
}

void FadingSingleLineTitle::paint(QPainter& painter, const QRectF& box, const QString& title, const QFont& font,
                                  const QColor& color, bool hasFixedHeight, qreal ratio)
{
    if (title.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    const QFontMetricsF metrics(font);
    // One line at its natural width, centred vertically, from the leading edge.
    const double baseline = (box.height() - metrics.height()) / 2 + metrics.ascent();
    if (!fades(metrics.horizontalAdvance(title), box.width(), hasFixedHeight)) {
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QPointF(box.left(), box.top() + baseline), title);
        return;
    }

    const QSize pixels(int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio)));
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter text(&layer);
        text.setRenderHint(QPainter::TextAntialiasing);
        text.setFont(font);
        text.setPen(color);
        text.drawText(QPointF(0, baseline), title);
        // The mask: opaque to 82 % of the width, clear at the trailing edge.
        QLinearGradient mask(0, 0, box.width(), 0);
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(opaqueFraction, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        text.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        text.fillRect(QRectF(0, 0, box.width(), box.height()), mask);
    }
    painter.drawImage(box.topLeft(), layer);
}

} // namespace quaymark
