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

bool PanelRevealPlayer::ensureOverlay(PanelRevealSurface& surface, PanelAnimationStyle style)
{
    if (m_overlay && m_host && m_surface == &surface) {
        m_style = style;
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
    if (!m_overlay)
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
    m_frame = Frame{m_style, time, sample, transform};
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
