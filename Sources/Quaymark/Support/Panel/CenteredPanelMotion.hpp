#pragma once

#include "Foundation/TimingCurve.hpp"
#include "Foundation/Transform3D.hpp"
#include "Models/Panel/PanelAnimationStyle.hpp"

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QSizeF>
#include <QString>

#include <array>

namespace quaymark {

class QuaymarkConfigurationStore;

// The centred panel's animation styles: their titles for the settings page and whether the centred
// animation plays at all.
namespace CenteredPanelMotion {

inline constexpr std::array allCases{CenteredPanelAnimationStyle::off, CenteredPanelAnimationStyle::butterfly,
                                     CenteredPanelAnimationStyle::curtain};

QString title(CenteredPanelAnimationStyle style);

// True only when the configuration's `centeredPanelAnimationEnabled` is on, its
// `centeredPanelAnimationStyle` is not `off` (each read in its own locked section, in that order,
// stopping at the first that fails) and the desktop does not ask for reduced motion.
bool isEnabled(const QuaymarkConfigurationStore& store);

// The butterfly: the panel opens like two wings hinged on its vertical centre line, each turned
// about the y axis and seen through a perspective of 700 points.
enum class ButterflySide { left, right };

inline constexpr double kWingDegreesAtRest = 89.8; // at progress 0: edge-on, but not vanished
inline constexpr double kEyeDistance = 700;
inline constexpr double kWingCornerRadius = 22;
inline constexpr int kOutlineSteps = 8; // per straight edge and per quarter arc
inline constexpr TimingCurve kButterflyTiming = TimingCurve::cubicBezier(0.3, 0.65, 0.25, 1.0);

// A wing's turn for a progress (clamped to 0...1, not a number counts as 0): the rotation by
// ±(1 − p) × 89.8 degrees about y, the left wing positive, scaled down vertically by
// 1 − sin|θ| × W / 1400. The identity at 1.
Transform3D wingPose(ButterflySide side, QSizeF hostSize, double progress);
// From a wing's own coordinates (x 0...W/2, y 0...H) to the host's, through the pose about the
// hinge and the host's perspective.
Transform3D wingPlacement(ButterflySide side, QSizeF hostSize, const Transform3D& pose);
// The turned wing's outline in the host's coordinates, a closed polygon from the hinge's top along
// the top edge, the outer corners (radius min(22, W/2, H/2)) and the outer edge back along the
// bottom edge: 43 points.
QPolygonF wingOutline(ButterflySide side, QSizeF hostSize, double progress);

// The 65 poses and outlines of a butterfly towards shown or hidden, computed when it starts.
struct ButterflyKeyframes {
    QSizeF hostSize;
    QList<double> progress;
    QList<Transform3D> leftPoses, rightPoses;
    QList<QPolygonF> leftOutlines, rightOutlines;
};
ButterflyKeyframes butterflyKeyframes(QSizeF hostSize, bool shown);

// What the butterfly shows at an elapsed share of its time: the share goes through the Bézier
// timing and falls between two keyframes, whose values are mixed linearly.
struct ButterflyFrame {
    double progress = 1;
    Transform3D leftPose, rightPose;
    QPainterPath outline;
};
ButterflyFrame butterflyFrame(const ButterflyKeyframes& keyframes, double elapsedShare);

// Linear mixes, element by element and point by point (same point counts).
Transform3D mix(const Transform3D& a, const Transform3D& b, double f);
QPolygonF mix(const QPolygonF& a, const QPolygonF& b, double f);

} // namespace CenteredPanelMotion

} // namespace quaymark
