#include "Support/Panel/PanelPresentationTimeline.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark::PanelPresentationTimeline {

double showRate(PanelAnimationStyle style)
{
    switch (style) {
    case PanelAnimationStyle::off:
        return 0;
    case PanelAnimationStyle::hinge:
    case PanelAnimationStyle::hingeInward:
    case PanelAnimationStyle::magnetic:
        return 0.52;
    case PanelAnimationStyle::reveal:
        return 0.46;
    }
    return 0;
}

double sideDuration(PanelAnimationStyle style, bool shown, double from)
{
    const double to = shown ? 1 : 0;
    const double distance = std::isfinite(from) ? std::abs(to - from) : 1;
    return std::max(distance * (shown ? showRate(style) : kHideRate), kMinimumDuration);
}

double centeredDuration(CenteredPanelAnimationStyle style, bool shown)
{
    switch (style) {
    case CenteredPanelAnimationStyle::off:
        return kMinimumDuration;
    case CenteredPanelAnimationStyle::butterfly:
        return 0.3;
    case CenteredPanelAnimationStyle::curtain:
        return shown ? 0.22 : 0.165;
    }
    return kMinimumDuration;
}

double elapsed(const State& state, double now)
{
    if (!(state.duration > 0))
        return 1;
    const double e = (now - state.startedAt) / state.duration;
    return std::isfinite(e) ? std::clamp(e, 0.0, 1.0) : 1.0;
}

double position(const State& state, double now)
{
    if (!state.isAnimating)
        return state.toTime;
    return state.fromTime + elapsed(state, now) * (state.toTime - state.fromTime);
}

KeyframeSpan locate(qsizetype count, double share)
{
    if (count < 2)
        return {};
    const double s = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    const double x = s * double(count - 1);
    const qsizetype index = std::min<qsizetype>(qsizetype(x), count - 2);
    return {index, x - double(index)};
}

QList<PanelRevealMotion::Sample> keyframes(const PanelRevealMotion::Profile& profile, double from, double to)
{
    QList<PanelRevealMotion::Sample> values;
    values.reserve(kKeyframeCount);
    for (qsizetype i = 0; i < kKeyframeCount; ++i)
        values.append(profile.sample(from + (to - from) * double(i) / double(kKeyframeCount - 1)));
    return values;
}

PanelRevealMotion::Sample sampleKeyframes(const QList<PanelRevealMotion::Sample>& values, double share)
{
    if (values.isEmpty())
        return {};
    if (values.size() == 1)
        return values.front();
    const KeyframeSpan span = locate(values.size(), share);
    const PanelRevealMotion::Sample& a = values[span.index];
    const PanelRevealMotion::Sample& b = values[span.index + 1];
    const double f = span.fraction;
    return {a.progress + f * (b.progress - a.progress), a.opacity + f * (b.opacity - a.opacity),
            a.contentOpacity + f * (b.contentOpacity - a.contentOpacity), a.contentX + f * (b.contentX - a.contentX)};
}

} // namespace quaymark::PanelPresentationTimeline
