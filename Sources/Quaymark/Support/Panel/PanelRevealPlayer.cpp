#include "Support/Panel/PanelRevealPlayer.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
using CenteredPanelMotion::ButterflySide;

// One wing's picture: its half of the panel-sized content picture, rounded on the outer side.
QPixmap revealWingPicture(const QImage& whole, ButterflySide side)
{
    const int half = whole.width() / 2;
    const QRect source = side == ButterflySide::left ? QRect(0, 0, half, whole.height())
                                                      : QRect(half, 0, whole.width() - half, whole.height());
    QImage wing(source.size(), QImage::Format_ARGB32_Premultiplied);
    wing.setDevicePixelRatio(whole.devicePixelRatio());
    wing.fill(Qt::transparent);
    const double ratio = whole.devicePixelRatio();
    const QSizeF size = QSizeF(source.size()) / ratio;
    const double r = CenteredPanelMotion::kWingCornerRadius;
    QPainterPath rounded;
    // The inner corners fall outside the wing, so only the outer ones are rounded.
    rounded.addRoundedRect(side == ButterflySide::left ? QRectF(0, 0, size.width() + r, size.height())
                                                       : QRectF(-r, 0, size.width() + r, size.height()),
                           r, r);
    QPainter painter(&wing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(rounded);
    painter.drawImage(QPointF(0, 0), whole.copy(source));
    painter.end();
    return QPixmap::fromImage(std::move(wing));
}
} // namespace

PanelRevealPlayer::PanelRevealPlayer(Scheduler& scheduler, std::function<bool()> motionAllowed,
                                     const PanelRevealMotion::ProfileTable* table)
    : m_scheduler(scheduler)
    , m_animator(scheduler)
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

double PanelRevealPlayer::curtainOpacity(bool shown, double elapsedShare)
{
    const double eased = TimingCurve::easeOut().value(elapsedShare);
    return shown ? eased : 1 - eased;
}

double PanelRevealPlayer::positionNow()
{
    // The frame timer may lag behind the clock: the position is the one reached now.
    m_timeline.isAnimating = m_animator.isAnimating();
    const double now = std::chrono::duration<double>(m_scheduler.clock().monotonic()).count();
    return PanelPresentationTimeline::position(m_timeline, now);
}

Animator::Generation PanelRevealPlayer::start(double from, double to, double duration, Animator::FrameAction frame,
                                              std::function<void()> completion)
{
    m_animator.setValue(0);
    m_timeline = {from, to, std::chrono::duration<double>(m_scheduler.clock().monotonic()).count(), duration, true};
    return m_animator.animate(1, AnimationTiming::curve(duration), std::move(frame),
                              [this, completion = std::move(completion)](Animator::Generation) {
                                  m_timeline.isAnimating = false;
                                  removeOverlay();
                                  if (completion)
                                      completion();
                              });
}

void PanelRevealPlayer::prepareHidden(PanelRevealSurface& surface, PanelAnimationStyle style)
{
    finishImmediately();
    m_timeline.fromTime = m_timeline.toTime = 0;
    if (!canPlay(style) || !ensureOverlay(surface, style))
        return;
    m_keyframes = PanelPresentationTimeline::keyframes(*PanelRevealMotion::profile(table(), style), 0, 0);
    apply(0);
}

void PanelRevealPlayer::animate(PanelRevealSurface& surface, PanelAnimationStyle style, bool shown,
                                std::function<void()> completion)
{
    if (!canPlay(style) || surface.revealPanelRect().isEmpty() || !ensureOverlay(surface, style)) {
        finishImmediately();
        if (completion)
            completion();
        return;
    }
    const double from = positionNow();
    const double to = shown ? 1 : 0;
    m_keyframes = PanelPresentationTimeline::keyframes(*PanelRevealMotion::profile(table(), style), from, to);
    start(from, to, PanelPresentationTimeline::sideDuration(style, shown, from),
          [this](double share) { apply(share); }, std::move(completion));
}

void PanelRevealPlayer::prepareHidden(PanelRevealSurface& surface, CenteredPanelAnimationStyle style)
{
    finishImmediately();
    if (style == CenteredPanelAnimationStyle::off)
        return;
    m_timeline.fromTime = m_timeline.toTime = 0;
    if (!ensureOverlay(surface, m_style, style)) {
        finishImmediately();
        return;
    }
    if (style == CenteredPanelAnimationStyle::butterfly) {
        if (!buildButterfly()) {
            finishImmediately();
            return;
        }
        applyButterfly(0);
    } else {
        applyCurtain(0);
    }
}

void PanelRevealPlayer::animateCenteredButterfly(PanelRevealSurface& surface, bool shown,
                                                 CenteredPanelAnimationStyle style, std::function<void()> completion)
{
    if (surface.revealPanelRect().isEmpty()) {
        finishImmediately();
        if (completion)
            completion();
        return;
    }
    // A show keeps the wings prepared hidden; a hide always starts from a fresh picture.
    const bool prepared = shown && m_overlay && m_butterfly && m_surface == &surface;
    if (!prepared) {
        removeOverlay();
        if (!ensureOverlay(surface, m_style, CenteredPanelAnimationStyle::butterfly) || !buildButterfly()) {
            finishImmediately();
            if (completion)
                completion();
            return;
        }
    }
    m_butterfly = CenteredPanelMotion::butterflyKeyframes(m_butterfly->hostSize, shown);
    start(shown ? 0 : 1, shown ? 1 : 0, PanelPresentationTimeline::centeredDuration(style, shown),
          [this](double share) { applyButterfly(share); }, std::move(completion));
}

void PanelRevealPlayer::animateCenteredCurtain(PanelRevealSurface& surface, bool shown,
                                               CenteredPanelAnimationStyle style, std::function<void()> completion)
{
    if (surface.revealPanelRect().isEmpty() || !ensureOverlay(surface, m_style, CenteredPanelAnimationStyle::curtain)) {
        finishImmediately();
        if (completion)
            completion();
        return;
    }
    start(shown ? 0 : 1, shown ? 1 : 0, PanelPresentationTimeline::centeredDuration(style, shown),
          [this](double share) { applyCurtain(share); }, std::move(completion));
}

bool PanelRevealPlayer::buildButterfly()
{
    m_butterfly.reset();
    if (!m_overlay || m_panelRect.isEmpty())
        return false;
    QList<SnapshotOverlay::Layer> layers = m_overlay->layers();
    const bool withContent = layers.size() > 1 && !layers[1].picture.isNull();
    const QPixmap& source = withContent ? layers[1].picture : layers[0].picture;
    if (source.isNull())
        return false;
    // The wings carry the content at its place in the panel, split at the panel's centre line.
    const double ratio = source.devicePixelRatio();
    QImage whole((QSizeF(m_panelRect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (whole.isNull())
        return false;
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::transparent);
    {
        QPainter painter(&whole);
        painter.drawPixmap(withContent ? QPointF(m_contentOffset) : QPointF(), source);
    }
    QList<SnapshotOverlay::Layer> wings;
    if (withContent) {
        // The panel's surface shows only through the wings' outline.
        SnapshotOverlay::Layer surface = layers[0];
        surface.shape = QPainterPath();
        wings.append(std::move(surface));
    }
    for (ButterflySide side : {ButterflySide::left, ButterflySide::right}) {
        SnapshotOverlay::Layer wing{revealWingPicture(whole, side), QPointF(0, 0), 1};
        wing.transform = QTransform();
        wings.append(std::move(wing));
    }
    m_overlay->setLayers(std::move(wings));
    m_overlay->setTransform(QTransform());
    m_overlay->setOpacity(1);
    m_overlay->setClip(std::nullopt);
    m_butterfly = CenteredPanelMotion::butterflyKeyframes(QSizeF(m_panelRect.size()), true);
    return true;
}

void PanelRevealPlayer::applyButterfly(double share)
{
    if (!m_overlay || !m_butterfly)
        return;
    const CenteredPanelMotion::ButterflyFrame pose = CenteredPanelMotion::butterflyFrame(*m_butterfly, share);
    const QSizeF size = m_butterfly->hostSize;
    const qsizetype first = m_overlay->layers().size() - 2;
    if (first > 0)
        m_overlay->setLayerShape(0, pose.outline);
    m_overlay->setLayerTransform(
        first, CenteredPanelMotion::wingPlacement(ButterflySide::left, size, pose.leftPose).toQTransform());
    m_overlay->setLayerTransform(
        first + 1, CenteredPanelMotion::wingPlacement(ButterflySide::right, size, pose.rightPose).toQTransform());
    Frame frame;
    frame.style = m_style;
    frame.centeredStyle = CenteredPanelAnimationStyle::butterfly;
    frame.time = m_timeline.fromTime + share * (m_timeline.toTime - m_timeline.fromTime);
    frame.sample.progress = pose.progress;
    frame.butterfly = pose;
    m_frame = std::move(frame);
}

void PanelRevealPlayer::applyCurtain(double share)
{
    if (!m_overlay)
        return;
    const bool shown = m_timeline.toTime >= m_timeline.fromTime;
    const double opacity = m_timeline.fromTime == m_timeline.toTime ? m_timeline.toTime : curtainOpacity(shown, share);
    m_overlay->setTransform(QTransform());
    m_overlay->setOpacity(opacity);
    m_overlay->setLayerOpacity(1, 1);
    m_overlay->setLayerOffset(1, QPointF(m_contentOffset));
    m_overlay->setClip(QRectF(m_panelRect));
    Frame frame;
    frame.style = m_style;
    frame.centeredStyle = CenteredPanelAnimationStyle::curtain;
    frame.time = m_timeline.fromTime + share * (m_timeline.toTime - m_timeline.fromTime);
    frame.sample.progress = frame.time;
    frame.sample.opacity = opacity;
    m_frame = std::move(frame);
}

void PanelRevealPlayer::finishImmediately()
{
    m_animator.setValue(1);
    m_timeline.fromTime = m_timeline.toTime = 1;
    m_timeline.isAnimating = false;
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
    if (m_overlay && m_host && m_surface == &surface && m_centeredStyle == centered
        && surface.revealPanelRect().size() == m_panelRect.size()) {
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
    m_centeredStyle = centered;
    QWidget* host = surface.revealHost();
    if (!host || surface.revealPanelRect().isEmpty())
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

void PanelRevealPlayer::apply(double share)
{
    if (!m_overlay || m_centeredStyle)
        return;
    const PanelRevealMotion::Sample sample = PanelPresentationTimeline::sampleKeyframes(m_keyframes, share);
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
    const double time = m_timeline.fromTime + share * (m_timeline.toTime - m_timeline.fromTime);
    m_frame = Frame{m_style, std::nullopt, time, sample, transform, std::nullopt};
}

void PanelRevealPlayer::removeOverlay()
{
    if (m_overlay)
        delete m_overlay.data();
    if (m_surface && m_host)
        m_surface->setRevealPresentationActive(false);
    m_surface = nullptr;
    m_host = nullptr;
    m_centeredStyle.reset();
    m_butterfly.reset();
    m_frame.reset();
}

} // namespace quaymark
