#include "Views/RunningAppsList/Drag/RefusedDragShake.hpp"

#include "Support/Style/QuaymarkMotion.hpp"

#include <cmath>
#include <numbers>

namespace quaymark {

double RefusedDragShake::offset(double progress)
{
    return std::sin(progress * std::numbers::pi * 2 * swings) * amplitude;
}

RefusedDragShake::RefusedDragShake(Scheduler& scheduler)
    : m_animator(scheduler, [] { return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion(); })
{
}

void RefusedDragShake::play(std::function<void(double offset)> apply, double seconds)
{
    m_animator.setValue(0);
    m_animator.animate(1, AnimationTiming::curve(seconds), [apply](double progress) {
        if (apply)
            apply(progress >= 1 ? 0 : offset(progress));
    });
}

} // namespace quaymark
