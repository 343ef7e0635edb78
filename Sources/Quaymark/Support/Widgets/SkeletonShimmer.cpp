#include "Support/Widgets/SkeletonShimmer.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/WindowVisibilityProbe.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

namespace quaymark {

double SkeletonShimmer::bandWidth(double contentWidth)
{
    return std::max(contentWidth * 0.5, 60.0);
}

double SkeletonShimmer::bandOffset(double progress, double contentWidth)
{
    const double band = bandWidth(contentWidth);
    return progress * (band + contentWidth) - band;
}

SkeletonShimmer::SkeletonShimmer(QWidget* view) : QObject(view), m_view(view), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kSweepMilliseconds);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        if (m_view)
            m_view->update();
    });
    auto* probe = new WindowVisibilityProbe(view);
    connect(probe, &WindowVisibilityProbe::visibilityChanged, this, &SkeletonShimmer::setWindowVisible);
}

bool SkeletonShimmer::isSweeping() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void SkeletonShimmer::setWindowVisible(bool visible)
{
    m_windowVisible = visible;
    if (visible && QuaymarkMotion::smallAnimationsAllowed()) {
        if (!isSweeping())
            m_animation->start();
        return;
    }
    m_animation->stop();
    m_progress = 0;
    if (m_view)
        m_view->update();
}

void SkeletonShimmer::paint(QPainter& painter, const QPainterPath& shapes, const QColor& base, double contentWidth) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shapes, base);
    if (isSweeping()) {
        const double band = bandWidth(contentWidth);
        const double left = bandOffset(m_progress, contentWidth);
        QLinearGradient gradient(left, 0, left + band, 0);
        gradient.setColorAt(0, QColor(255, 255, 255, 0));
        gradient.setColorAt(0.5, QColor(255, 255, 255, 128));
        gradient.setColorAt(1, QColor(255, 255, 255, 0));
        painter.setClipPath(shapes);
        painter.fillRect(QRectF(left, shapes.boundingRect().top(), band, shapes.boundingRect().height()), gradient);
    }
    painter.restore();
}

} // namespace quaymark
