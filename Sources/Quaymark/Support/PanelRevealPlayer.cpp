#include "Support/PanelRevealPlayer.hpp"

#include "Support/QuaymarkMotion.hpp"
#include "Support/SnapshotOverlay.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

PanelRevealPlayer::PanelRevealPlayer(Scheduler& scheduler, std::function<bool()> motionAllowed,
                                     const PanelRevealMotion::ProfileTable* table)
    : m_animator(scheduler)
    , m_motionAllowed(motionAllowed ? std::move(motionAllowed) : std::function<bool()>(&QuaymarkMotion::smallAnimationsAllowed))
    , m_table(table)
{
    m_animator.setValue(1);
}

PanelRevealPlayer::~PanelRevealPlayer()
{
    m_animator.stop();
    removeOverlay();
}

const PanelRevealMotion::ProfileTable& PanelRevealPlayer::table() const
{
    return m_table ? *m_table : PanelRevealMotion::profiles();
}

bool PanelRevealPlayer::canPlay(PanelAnimationStyle style) const
{
    if (style == PanelAnimationStyle::off || !m_motionAllowed())
        return false;
    const PanelRevealMotion::Profile* profile = PanelRevealMotion::profile(table(), style);
    return profile && !profile->samples.isEmpty();
}

void PanelRevealPlayer::prepareHidden(PanelRevealSurface& surface, PanelAnimationStyle style)
{
    if (!canPlay(style) || !ensureOverlay(surface, style))
        return;
    m_animator.setValue(0, [this](double time) { apply(time); });
}

void PanelRevealPlayer::animate(PanelRevealSurface& surface, PanelAnimationStyle style, bool shown,
                                std::function<void()> completion)
{
    if (!canPlay(style) || !ensureOverlay(surface, style)) {
        finishImmediately();
        if (completion)
            completion();
        return;
    }
    const double target = shown ? 1 : 0;
    const PanelRevealMotion::Profile* profile = PanelRevealMotion::profile(table(), style);
    // A reversal covers only the distance left, at the profile's pace.
    const double duration = profile->duration * std::abs(target - m_animator.value());
    m_animator.animate(
        target, AnimationTiming::curve(duration), [this](double time) { apply(time); },
        [this, completion = std::move(completion)](Animator::Generation) {
            removeOverlay();
            if (completion)
                completion();
        });
}

PanelRevealPlayer::Frame PanelRevealPlayer::centeredFrame(CenteredPanelAnimationStyle style, QSizeF size, double time)
{
    const double t = std::isfinite(time) ? std::clamp(time, 0.0, 1.0) : 0.0;
    Frame frame;
    frame.centeredStyle = style;
    frame.time = t;
    frame.sample.progress = t;
    switch (style) {
    case CenteredPanelAnimationStyle::off:
        break;
    case CenteredPanelAnimationStyle::butterfly: {
        frame.sample.opacity = t;
        const double sx = kButterflyHiddenScaleX + (1 - kButterflyHiddenScaleX) * t;
        const double sy = kButterflyHiddenScaleY + (1 - kButterflyHiddenScaleY) * t;
        const double cx = size.width() / 2;
        const double cy = size.height() / 2;
        frame.transform = Transform3D::translation(-cx, -cy).concat(Transform3D::scale(sx, sy)).concat(
            Transform3D::translation(cx, cy));
        break;
    }
    case CenteredPanelAnimationStyle::curtain:
        // The leading edge fades in over the first third so it does not start as a hard line.
        frame.sample.opacity = std::min(1.0, 3 * t);
        break;
    }
    return frame;
}

void PanelRevealPlayer::prepareHidden(PanelRevealSurface& surface, CenteredPanelAnimationStyle style)
{
    if (style == CenteredPanelAnimationStyle::off || !ensureOverlay(surface, m_style, style))
        return;
    m_animator.setValue(0, [this](double time) { applyCentered(time); });
}

void PanelRevealPlayer::animateCenteredButterfly(PanelRevealSurface& surface, bool shown,
                                                 CenteredPanelAnimationStyle style, std::function<void()> completion)
{
    (void)style;
    animateCentered(surface, CenteredPanelAnimationStyle::butterfly, shown, kCenteredButterflySeconds,
                    std::move(completion));
}

void PanelRevealPlayer::animateCenteredCurtain(PanelRevealSurface& surface, bool shown,
                                               CenteredPanelAnimationStyle style, std::function<void()> completion)
{
    (void)style;
    animateCentered(surface, CenteredPanelAnimationStyle::curtain, shown, kCenteredCurtainSeconds,
                    std::move(completion));
}

void PanelRevealPlayer::animateCentered(PanelRevealSurface& surface, CenteredPanelAnimationStyle style, bool shown,
                                        double seconds, std::function<void()> completion)
{
    if (!ensureOverlay(surface, m_style, style)) {
        finishImmediately();
        if (completion)
            completion();
        return;
    }
    const double target = shown ? 1 : 0;
    const double duration = seconds * std::abs(target - m_animator.value());
    m_animator.animate(
        target, AnimationTiming::curve(duration, shown ? TimingCurve::easeOut() : TimingCurve::easeIn()),
        [this](double time) { applyCentered(time); },
        [this, completion = std::move(completion)](Animator::Generation) {
            removeOverlay();
            if (completion)
                completion();
        });
}

void PanelRevealPlayer::applyCentered(double time)
{
    if (!m_overlay || !m_centeredStyle)
        return;
    const Frame frame = centeredFrame(*m_centeredStyle, QSizeF(m_panelRect.size()), time);
    m_overlay->setTransform(frame.transform.toQTransform());
    m_overlay->setOpacity(frame.sample.opacity);
    m_overlay->setLayerOpacity(1, 1);
    m_overlay->setLayerOffset(1, QPointF(m_contentOffset));
    QRectF clip(m_panelRect);
    if (*m_centeredStyle == CenteredPanelAnimationStyle::curtain)
        clip.setHeight(clip.height() * frame.sample.progress);
    m_overlay->setClip(clip);
    m_frame = frame;
}

void PanelRevealPlayer::finishImmediately()
{
    m_animator.setValue(1);
    removeOverlay();
}

std::optional<PanelRevealPlayer::Frame> PanelRevealPlayer::currentFrame() const
{
    return m_overlay ? m_frame : std::nullopt;
}

SnapshotOverlay* PanelRevealPlayer::overlay() const
{
    return m_overlay.data();
}

bool PanelRevealPlayer::ensureOverlay(PanelRevealSurface& surface, PanelAnimationStyle style,
                                      std::optional<CenteredPanelAnimationStyle> centered)
{
    m_centeredStyle = centered;
    if (m_overlay && m_host && m_surface == &surface) {
        m_style = style;
        // The panel may have moved inside its window (a canvas of another size).
        const QRect panelRect = surface.revealPanelRect();
        if (panelRect != m_panelRect) {
            m_panelRect = panelRect;
            m_overlay->setOrigin(m_panelRect.topLeft());
        }
        return true;
    }
    removeOverlay();
    QWidget* host = surface.revealHost();
    if (!host)
        return false;
    m_surface = &surface;
    m_host = host;
    m_style = style;
    m_panelRect = surface.revealPanelRect();
    QList<SnapshotOverlay::Layer> layers{{surface.revealBackgroundSnapshot(), QPointF(0, 0), 1}};
    if (QWidget* content = surface.revealContent()) {
        m_contentOffset = content->mapTo(host, QPoint(0, 0)) - m_panelRect.topLeft();
        layers.append({SnapshotOverlay::snapshot(content), QPointF(m_contentOffset), 1});
    } else {
        m_contentOffset = {};
    }
    surface.setRevealPresentationActive(true);
    m_overlay = new SnapshotOverlay(host);
    m_overlay->setOrigin(m_panelRect.topLeft());
    m_overlay->setLayers(std::move(layers));
    return true;
}

void PanelRevealPlayer::apply(double time)
{
    if (!m_overlay || m_centeredStyle)
        return;
    const PanelRevealMotion::Profile* profile = PanelRevealMotion::profile(table(), m_style);
    const PanelRevealMotion::Sample sample = profile ? profile->sample(time) : PanelRevealMotion::Sample{};
    const Transform3D transform = PanelRevealMotion::transform(m_style, QSizeF(m_panelRect.size()), sample.progress);
    m_overlay->setTransform(transform.toQTransform());
    m_overlay->setOpacity(sample.opacity);
    m_overlay->setLayerOpacity(1, sample.contentOpacity);
    m_overlay->setLayerOffset(1, QPointF(m_contentOffset) + QPointF(sample.contentX, 0));
    if (m_style == PanelAnimationStyle::hinge) {
        m_overlay->setClip(std::nullopt);
    } else {
        QRectF clip(m_panelRect);
        if (m_style == PanelAnimationStyle::reveal) {
            const double shown = std::isfinite(sample.progress) ? std::clamp(sample.progress, 0.0, 1.0) : 0.0;
            clip.setWidth(clip.width() * shown);
        }
        m_overlay->setClip(clip);
    }
    m_frame = Frame{m_style, std::nullopt, time, sample, transform};
}

void PanelRevealPlayer::removeOverlay()
{
    if (m_overlay)
        delete m_overlay.data();
    if (m_surface && m_host)
        m_surface->setRevealPresentationActive(false);
    m_surface = nullptr;
    m_host = nullptr;
    m_frame.reset();
}

} // namespace quaymark
