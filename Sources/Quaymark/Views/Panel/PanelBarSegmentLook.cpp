#include "Views/Panel/PanelBarSegmentLook.hpp"

#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>

namespace quaymark {

namespace {
constexpr double barSegmentIconSide = 18;
constexpr double barSegmentDotSide = 3;
} // namespace

PanelBarSegmentLook::PanelBarSegmentLook(Content content, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
    , m_scale(scheduler, [] { return QuaymarkMotion::smallAnimationsAllowed(); })
{
    setFixedSize(segmentSize);
    m_scale.setValue(1);
}

double PanelBarSegmentLook::targetScale() const
{
    // No growth while an icon drag of the dock tiles runs.
    return (m_isHovering && !IconDragController::isDragging() && QuaymarkMotion::smallAnimationsAllowed()) ? hoverScale : 1.0;
}

void PanelBarSegmentLook::setCurrent(bool current)
{
    if (current == m_isCurrent)
        return;
    m_isCurrent = current;
    update();
}

void PanelBarSegmentLook::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_scale.animate(targetScale(), AnimationTiming::curve(hoverSeconds, TimingCurve::easeOut()),
                    [this](double) { update(); });
}

QRectF PanelBarSegmentLook::iconFrame() const
{
    const double side = barSegmentIconSide * m_scale.value();
    const QPointF centre(segmentSize.width() / 2.0, segmentSize.height() / 2.0);
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

std::optional<QRectF> PanelBarSegmentLook::dotFrame() const
{
    if (!m_isCurrent)
        return std::nullopt;
    // Centred on the frame's bottom edge, raised by 1.5.
    const double bottom = segmentSize.height() - 1.5;
    return QRectF(segmentSize.width() / 2.0 - barSegmentDotSide / 2, bottom - barSegmentDotSide / 2,
                  barSegmentDotSide, barSegmentDotSide);
}

void PanelBarSegmentLook::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_content)
        m_content(painter, iconFrame());
    if (const auto dot = dotFrame()) {
        QColor fill = QuaymarkSystemColors::label().resolve();
        fill.setAlphaF(0.6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(*dot);
    }
}

} // namespace quaymark
