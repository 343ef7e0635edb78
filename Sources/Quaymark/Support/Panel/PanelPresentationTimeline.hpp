#pragma once

#include "Models/Panel/PanelAnimationStyle.hpp"
#include "Support/Panel/PanelRevealMotion.hpp"

#include <QList>

namespace quaymark {

// The panel presentation's clock, shared by the side and the centred styles: a position on the
// motion's axis (0 hidden, 1 shown) that runs linearly from `fromTime` to `toTime` over
// `duration` seconds, and the 65 evenly spaced keyframes every animated property is played from.
namespace PanelPresentationTimeline {

inline constexpr qsizetype kKeyframeCount = 65;
inline constexpr double kMinimumDuration = 0.001;
// A full hide, from 1 to 0, for every side style.
inline constexpr double kHideRate = 0.12;

// Seconds of a full show from 0 to 1: 0.52 for the hinges and `magnetic`, 0.46 for `reveal`.
double showRate(PanelAnimationStyle style);
// A side animation from `from` towards shown or hidden covers only the distance left.
double sideDuration(PanelAnimationStyle style, bool shown, double from);
// The centred styles' fixed lengths (`off` 0.001 s, butterfly 0.3 s, curtain 0.22 s in and
// 0.165 s out).
double centeredDuration(CenteredPanelAnimationStyle style, bool shown);

struct State {
    double fromTime = 1;
    double toTime = 1;
    double startedAt = 0; // seconds
    double duration = 0;
    bool isAnimating = false;
};

// The elapsed share 0...1 at `now` (1 without a duration) and the position reached: `toTime` at
// rest, else the linear way from `fromTime` by that share.
double elapsed(const State& state, double now);
double position(const State& state, double now);

// Where a share of an animation falls between its keyframes: the keyframe before it and the
// fraction (0...1) of the way to the next. Not a number counts as 0; out of range is clamped.
struct KeyframeSpan {
    qsizetype index = 0;
    double fraction = 0;
};
KeyframeSpan locate(qsizetype count, double share);

// The profile's samples at from + (to − from) × i / 64, i = 0...64.
QList<PanelRevealMotion::Sample> keyframes(const PanelRevealMotion::Profile& profile, double from, double to);
// The value of linearly interpolated keyframes at a share of the animation.
PanelRevealMotion::Sample sampleKeyframes(const QList<PanelRevealMotion::Sample>& values, double share);

} // namespace PanelPresentationTimeline

} // namespace quaymark
