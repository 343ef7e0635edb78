#include "Views/FadingSingleLineTitle.hpp"

#include "Support/QuaymarkThemeColors.hpp"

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
}

void FadingSingleLineTitle::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    updateGeometry();
    update();
}

void FadingSingleLineTitle::setColor(const QColor& color)
{
    m_color = color;
    update();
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
    if (m_title.isEmpty() || width() <= 0 || height() <= 0)
        return;
    const QColor color = m_color.isValid() ? m_color : QuaymarkSystemColors::label().resolve();
    const QFontMetricsF metrics(m_font);
    // One line at its natural width, centred vertically, from the leading edge.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();

    QPainter painter(this);
    if (!isFading()) {
        painter.setFont(m_font);
        painter.setPen(color);
        painter.drawText(QPointF(0, baseline), m_title);
        return;
    }

    const qreal ratio = devicePixelRatioF();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter text(&layer);
        text.setRenderHint(QPainter::TextAntialiasing);
        text.setFont(m_font);
        text.setPen(color);
        text.drawText(QPointF(0, baseline), m_title);
        // The mask: opaque to 82 % of the width, clear at the trailing edge.
        QLinearGradient mask(0, 0, width(), 0);
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(opaqueFraction, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        text.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        text.fillRect(QRectF(0, 0, width(), height()), mask);
    }
    painter.drawImage(QPointF(0, 0), layer);
}

} // namespace quaymark
