#include "Views/NowPlaying/ProgressScrubber.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quaymark {

ProgressScrubber::ProgressScrubber(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double ProgressScrubber::valueAt(double x, double width, double lower, double upper)
{
    const double w = std::max(width, 1.0);
    return lower + (std::clamp(x, 0.0, w) / w) * std::max(upper - lower, 0.0);
}

double ProgressScrubber::fraction(double value, double lower, double upper)
{
    const double span = std::max(upper - lower, 0.0001);
    return std::clamp((value - lower) / span, 0.0, 1.0);
}

void ProgressScrubber::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void ProgressScrubber::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
    update();
}

void ProgressScrubber::setScrubbingEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void ProgressScrubber::setColors(const QuaymarkThemeColor& active, const QuaymarkThemeColor& inactive)
{
    m_active = active;
    m_inactive = inactive;
    update();
}

void ProgressScrubber::setTrackHeight(double height)
{
    m_trackHeight = height;
    update();
}

void ProgressScrubber::setVerticalAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ProgressScrubber::setTrackHidden(bool hidden)
{
    m_trackHidden = hidden;
    update();
}

void ProgressScrubber::paintEvent(QPaintEvent*)
{
    if (m_trackHidden)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_enabled ? 1.0 : 0.56);
    const double w = std::max(double(width()), 1.0);
    double top = (height() - m_trackHeight) / 2;
    if (m_alignment & Qt::AlignTop)
        top = 0;
    else if (m_alignment & Qt::AlignBottom)
        top = height() - m_trackHeight;
    const double radius = m_trackHeight / 2;
    QPainterPath whole;
    whole.addRoundedRect(QRectF(0, top, w, m_trackHeight), radius, radius);
    painter.fillPath(whole, m_inactive.resolve());
    const double played = w * fraction(m_value, m_lower, m_upper);
    if (played > 0) {
        QPainterPath part;
        part.addRoundedRect(QRectF(0, top, played, m_trackHeight), radius, radius);
        painter.fillPath(part, m_active.resolve());
    }
}

void ProgressScrubber::updateValue(double x)
{
    m_value = valueAt(x, width(), m_lower, m_upper);
    update();
    if (onValueChanged)
        onValueChanged(m_value);
}

void ProgressScrubber::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mouseMoveEvent(event);
}

void ProgressScrubber::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_enabled) {
        event->ignore();
        return;
    }
    if (!m_isScrubbing) {
        m_isScrubbing = true;
        if (onEditingChanged)
            onEditingChanged(true);
    }
    updateValue(event->position().x());
}

void ProgressScrubber::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_enabled || !m_isScrubbing) {
        event->ignore();
        return;
    }
    updateValue(event->position().x());
    m_isScrubbing = false;
    if (onEditingChanged)
        onEditingChanged(false);
}

} // namespace quaymark
