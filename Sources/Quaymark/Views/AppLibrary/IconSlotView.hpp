#pragma once

#include "Foundation/Animator.hpp"

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace quaymark {

class Clock;
class Scheduler;

// The icon of one application in a drawer grid: a light object the grid places over the icon
// square of its cell and paints. It shimmers while the icon loads (every slot in one wave from a
// shared epoch), carries the lock badge, grows under the pointer and shakes when an open or a drag
// is declined. It takes no pointer events: the grid hit-tests its frame. Main thread.
class IconSlotView {
public:
    static constexpr double kHoverScale = 1.14;
    static constexpr double kScaleSeconds = 0.22;
    static constexpr double kShakeSeconds = 0.36;
    static constexpr double kShakeAmplitude = 4;
    static constexpr double kShimmerPeriodSeconds = 1.2;
    // A slot this many points further right starts its shimmer half a period later.
    static constexpr double kShimmerWaveWidth = 600;
    static constexpr double kShapeInsetFraction = 0.09;
    static constexpr double kShapeCornerFraction = 0.225;

    // The monotonic time the first slot that needed it took, shared by every slot of the grids of
    // one drawer so that their shimmers run in one phase.
    using ShimmerEpoch = std::shared_ptr<std::optional<double>>;

    // `motionAllowed` is asked at each start of an effect; `repaint` gets the grid area to redraw.
    IconSlotView(QString appID, Scheduler& scheduler, std::function<bool()> motionAllowed,
                 std::function<void(const QRectF&)> repaint, ShimmerEpoch shimmerEpoch);
    IconSlotView(const IconSlotView&) = delete;
    IconSlotView& operator=(const IconSlotView&) = delete;

    const QString& appID() const { return m_appID; }

    // In the grid's coordinates: the icon square of the cell (or where a reorder moves it).
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    // The icon picture, scaled once for the frame at the device pixel ratio when it is first
    // painted; a null image shows the placeholder shape.
    void setPicture(const QImage& icon, double devicePixelRatio);
    bool hasPicture() const { return !m_pixmap.isNull() || !m_source.isNull(); }

    // Starts the shimmer when motion is allowed and none runs (windowX: the slot's left edge in
    // its window, which sets its place in the wave); stops it otherwise.
    void setLoading(bool loading, double windowX = 0);
    bool isShimmering() const { return m_shimmerBegin.has_value(); }
    std::optional<double> shimmerBeginSeconds() const { return m_shimmerBegin; }
    // The gradient's three stops (fractions of the slot's width) at a time: from (-1, -0.5, 0) to
    // (1, 1.5, 2) every period, held at the first before the begin time.
    static std::array<double, 3> shimmerLocations(double nowSeconds, double beginSeconds);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    // The badge in the slot's own coordinates, recomputed for the current size.
    std::optional<QRectF> lockBadgeFrame() const;

    // Scales the icon about its centre; animated from the size on screen over 0.22 s when asked
    // and motion is allowed, else at once.
    void setScale(double factor, bool animated);
    double scale() const { return m_scale.value(); }
    double targetScale() const { return m_scale.target().value_or(m_scale.value()); }

    // Three swings of 4 points over 0.36 s, added to wherever the icon is; only with motion.
    void shake();
    double shakeOffset() const { return m_shakeOffset; }
    bool isShaking() const { return m_shake.isAnimating(); }

    // What painting may touch: the frame grown for the hover scale and the shake.
    QRectF paintBounds() const;
    void paint(QPainter& painter, double nowSeconds) const;

    // The placeholder the slot and the drag image show without an icon.
    static void drawFallbackIcon(QPainter& painter, const QRectF& rect);

private:
    void repaint() const;
    // The picture scaled for the frame, made from the source at the first call.
    const QPixmap& picture() const;

    QString m_appID;
    Scheduler& m_scheduler;
    std::function<bool()> m_motionAllowed;
    std::function<void(const QRectF&)> m_repaint;
    QRectF m_frame;
    bool m_hidden = false;
    mutable QImage m_source;   // the icon until it is scaled
    mutable QPixmap m_pixmap; // null until painted
    qint64 m_pictureKey = 0;
    QSizeF m_pictureSize;
    double m_pictureRatio = 0;
    std::optional<double> m_shimmerBegin;
    bool m_locked = false;
    Animator m_scale;
    Animator m_shake;
    ShimmerEpoch m_shimmerEpoch;
    double m_shakeOffset = 0;
};

} // namespace quaymark
