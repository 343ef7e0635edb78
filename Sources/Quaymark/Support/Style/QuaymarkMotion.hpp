#pragma once

#include <QEasingCurve>

#include <QByteArray>

#include <functional>
#include <optional>

namespace quaymark {

// Whether the small interface animations (hover and state changes of buttons and switches, the
// placeholder shimmer) may run: only while the configuration's panel animation is on and the
// desktop does not ask for reduced motion. Both are read at the moment of a change.
namespace QuaymarkMotion {

inline constexpr int kSmallAnimationMilliseconds = 140;
inline QEasingCurve smallAnimationCurve() { return QEasingCurve(QEasingCurve::OutCubic); }

// Reads `appearance.panelAnimationEnabled` of the current configuration; until one is installed
// panel animation counts as on (the configuration's default).
void setPanelAnimationEnabledProvider(std::function<bool()> provider);
bool panelAnimationEnabled();

// The desktop's reduce-motion setting, kept current by the program as the desktop changes it.
void setReduceMotion(bool reduce);
// An override of the desktop's setting, $QUAYMARK_REDUCE_MOTION as it is at each read: "1"
// forces reduced motion, "0" full motion, anything else leaves the desktop's setting in force.
std::optional<bool> reduceMotionOverride(const QByteArray& environmentValue);
// The override when there is one, else the desktop's setting.
bool reduceMotion();

bool smallAnimationsAllowed();

} // namespace QuaymarkMotion

} // namespace quaymark
