#pragma once

#include <QEasingCurve>

#include <functional>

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

// The desktop's reduce-motion setting; $QUAYMARK_REDUCE_MOTION=1 turns it on at start.
void setReduceMotion(bool reduce);
bool reduceMotion();

bool smallAnimationsAllowed();

} // namespace QuaymarkMotion

} // namespace quaymark
