#include "Views/AppLibrary/IconSlotView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Foundation/KeyframeTrack.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quaymark {

namespace {

double monotonicSeconds(const Clock& clock)
{
    return std::chrono::duration<double>(clock.monotonic()).count();
}

// sin(i / 12 x pi x 6) x 4 for i = 0 ... 12: three full swings, at rest at both ends.
const KeyframeTrack<double>& shakeTrack()
{
    static const KeyframeTrack<double> track = [] {
        QList<double> values;
        for (int i = 0; i <= 12; ++i)
            values.append(i % 6 == 0 ? 0.0 : std::sin(i / 12.0 * std::numbers::pi * 6) * IconSlotView::kShakeAmplitude);
        return KeyframeTrack<double>(values);
    }();
    return track;
}

QPainterPath iconShape(const QRectF& rect)
{
    const QRectF inset = rect.adjusted(rect.width() * IconSlotView::kShapeInsetFraction, rect.height() * IconSlotView::kShapeInsetFraction,
                                       -rect.width() * IconSlotView::kShapeInsetFraction, -rect.height() * IconSlotView::kShapeInsetFraction);
    QPainterPath path;
    path.addRoundedRect(inset, inset.width() * IconSlotView::kShapeCornerFraction, inset.height() * IconSlotView::kShapeCornerFraction);
    return path;
}

} // namespace

IconSlotView::IconSlotView(QString appID, Scheduler& scheduler, std::function<bool()> motionAllowed,
                           std::function<void(const QRectF&)> repaint, ShimmerEpoch shimmerEpoch)
    : m_appID(std::move(appID)), m_scheduler(scheduler), m_motionAllowed(std::move(motionAllowed)), m_repaint(std::move(repaint)),
      m_scale(scheduler, m_motionAllowed), m_shake(scheduler, m_motionAllowed),
      m_shimmerEpoch(shimmerEpoch ? std::move(shimmerEpoch) : std::make_shared<std::optional<double>>())
{
    m_scale.setValue(1);
}

void IconSlotView::repaint() const
{
    if (m_repaint)
        m_repaint(paintBounds());
}

void IconSlotView::setFrame(const QRectF& frame)
{
    if (frame == m_frame)
        return;
    repaint();
    m_frame = frame;
    repaint();
}

void IconSlotView::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    repaint();
}

void IconSlotView::setPicture(const QImage& icon, double devicePixelRatio)
{
    const qint64 key = icon.isNull() ? 0 : icon.cacheKey();
    if (key == m_pictureKey && m_pictureSize == m_frame.size() && m_pictureRatio == devicePixelRatio)
        return;
    m_pictureKey = key;
    m_pictureSize = m_frame.size();
    m_pictureRatio = devicePixelRatio;
    // Scaled when first painted: a grid of hundreds shows a few dozen at once.
    m_pixmap = QPixmap();
    m_source = icon.isNull() || m_frame.isEmpty() ? QImage() : icon;
    repaint();
}

const QPixmap& IconSlotView::picture() const
{
    if (m_pixmap.isNull() && !m_source.isNull()) {
        const QSize pixels(std::max(1, int(std::ceil(m_pictureSize.width() * m_pictureRatio))),
                           std::max(1, int(std::ceil(m_pictureSize.height() * m_pictureRatio))));
        m_pixmap = QPixmap::fromImage(m_source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_pixmap.setDevicePixelRatio(m_pictureRatio);
        m_source = QImage();
    }
    return m_pixmap;
}

void IconSlotView::setLoading(bool loading, double windowX)
{
    const bool motion = !m_motionAllowed || m_motionAllowed();
    if (loading && motion) {
        if (!m_shimmerBegin) {
            if (!*m_shimmerEpoch)
                *m_shimmerEpoch = monotonicSeconds(m_scheduler.clock());
            const double epoch = **m_shimmerEpoch;
            m_shimmerBegin = epoch + (windowX / kShimmerWaveWidth) * kShimmerPeriodSeconds * 0.5;
            repaint();
        }
        return;
    }
    if (m_shimmerBegin) {
        m_shimmerBegin.reset();
        repaint();
    }
}

std::array<double, 3> IconSlotView::shimmerLocations(double nowSeconds, double beginSeconds)
{
    double fraction = 0;
    if (nowSeconds > beginSeconds)
        fraction = std::fmod((nowSeconds - beginSeconds) / kShimmerPeriodSeconds, 1.0);
    const double shift = 2 * fraction;
    return {-1 + shift, -0.5 + shift, shift};
}

void IconSlotView::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    repaint();
}

std::optional<QRectF> IconSlotView::lockBadgeFrame() const
{
    if (!m_locked)
        return std::nullopt;
    const double side = std::min(m_frame.width(), m_frame.height());
    const AppLockBadgeLayout layout = AppIconGeometry::lockBadge(side, 1.0);
    const double d = layout.diameter;
    const double inset = (side - layout.visibleSide) / 2 - 0.12 * d;
    return QRectF(m_frame.width() - d - inset, m_frame.height() - d - inset, d, d);
}

void IconSlotView::setScale(double factor, bool animated)
{
    if (animated) {
        if (m_scale.target().value_or(m_scale.value()) == factor)
            return;
        m_scale.animate(factor, AnimationTiming::curve(kScaleSeconds, TimingCurve::easeInOut()), [this](double) { repaint(); });
        return;
    }
    if (!m_scale.isAnimating() && m_scale.value() == factor)
        return;
    repaint();
    m_scale.setValue(factor);
    repaint();
}

void IconSlotView::shake()
{
    if (m_motionAllowed && !m_motionAllowed())
        return;
    m_shake.setValue(0);
    m_shake.animate(1, AnimationTiming::curve(kShakeSeconds), [this](double progress) {
        m_shakeOffset = shakeTrack().value(progress);
        repaint();
    });
}

QRectF IconSlotView::paintBounds() const
{
    const double grownScale = std::max(scale(), kHoverScale);
    const double dx = m_frame.width() * (grownScale - 1) / 2 + kShakeAmplitude + 1;
    const double dy = m_frame.height() * (grownScale - 1) / 2 + 1;
    return m_frame.adjusted(-dx, -dy, dx, dy);
}

void IconSlotView::drawFallbackIcon(QPainter& painter, const QRectF& rect)
{
    QColor fill = QuaymarkSystemColors::label().resolve();
    fill.setAlphaF(fill.alphaF() * 0.09f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(iconShape(rect), fill);
    painter.restore();
}

void IconSlotView::paint(QPainter& painter, double nowSeconds) const
{
    if (m_hidden || m_frame.isEmpty())
        return;
    painter.save();
    painter.translate(m_frame.center().x() + m_shakeOffset, m_frame.center().y());
    const double k = scale();
    if (k != 1)
        painter.scale(k, k);
    const QRectF local(-m_frame.width() / 2, -m_frame.height() / 2, m_frame.width(), m_frame.height());
    if (const QPixmap& pixmap = picture(); !pixmap.isNull()) {
        const QSizeF size = pixmap.deviceIndependentSize();
        painter.drawPixmap(QRectF(local.center().x() - size.width() / 2, local.center().y() - size.height() / 2, size.width(), size.height()),
                           pixmap, QRectF(pixmap.rect()));
    } else {
        drawFallbackIcon(painter, local);
    }
    if (m_shimmerBegin) {
        const auto stops = shimmerLocations(nowSeconds, *m_shimmerBegin);
        QLinearGradient gradient(local.left() + stops[0] * local.width(), 0, local.left() + stops[2] * local.width(), 0);
        gradient.setColorAt(0, QColor(255, 255, 255, 0));
        gradient.setColorAt(0.5, QColor(255, 255, 255, 128));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(iconShape(local), gradient);
    }
    if (const auto badge = lockBadgeFrame())
        painter.drawImage(badge->translated(local.topLeft()), AppLockBadge::image(badge->width()));
    painter.restore();
}

} // namespace quaymark
