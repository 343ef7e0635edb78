#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Spring.hpp"
#include "Foundation/TimingCurve.hpp"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace quaymark {

class Scheduler;

// How an animation moves in time: a duration with a timing curve, or a spring that runs until it
// settles. A non-finite or negative duration counts as 0 (an instant change).
class AnimationTiming {
public:
    static AnimationTiming curve(double seconds, TimingCurve curve = TimingCurve::linear());
    static AnimationTiming spring(Spring spring);

    double durationSeconds() const { return m_duration; }
    bool isInstant() const { return m_duration <= 0; }
    // The progress (0 at the start, 1 at the end; a spring may overshoot) after `seconds`.
    double progress(double seconds) const;

private:
    double m_duration = 0;
    TimingCurve m_curve;
    std::optional<Spring> m_spring;
};

// Drives one animated value over time, frame by frame on the injected scheduler. Each animation
// moves the value from where it is now to a target, so an animation started while another runs
// (a reversal) continues from the current value. Starting a new animation, stop() or setValue()
// supersede the running one: its completion never runs. A completion runs at most once, with the
// generation its animation was started with, when the animation reaches its end or is finished
// early with finishImmediately(). Where motion is not allowed, or the timing is instant, the value
// jumps to the target and the completion runs before animate() returns. Main thread.
class Animator {
public:
    using Generation = quint64;
    using FrameAction = std::function<void(double value)>;
    using Completion = std::function<void(Generation)>;

    static constexpr Duration kFrameInterval = Duration(16);

    // `motionAllowed` is asked at every start; empty means always.
    explicit Animator(Scheduler& scheduler, std::function<bool()> motionAllowed = {});
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    Generation animate(double target, AnimationTiming timing, FrameAction frame, Completion completion = {});

    // Jumps the value without animating (superseding a running animation); the frame action, when
    // given, is called once with it.
    void setValue(double value, const FrameAction& frame = {});
    // Ends the running animation at its target and runs its completion.
    void finishImmediately();
    // Ends the running animation where it is, without its completion.
    void stop();

    // The time between frames of the animations.
    Duration frameInterval() const { return m_frameInterval; }

    bool isAnimating() const { return m_running.has_value(); }
    double value() const { return m_value; }
    std::optional<double> target() const;
    Generation generation() const { return m_generation; }

    // Moves the running animation to the scheduler clock's current time (the frame timer calls
    // it; callers may to render a frame at once).
    void step();

private:
    struct Running {
        double from = 0;
        double target = 0;
        AnimationTiming timing;
        Duration startedAt{0};
        FrameAction frame;
        Completion completion;
        Generation generation = 0;
    };
    void complete();
    void stopTimer();

    Scheduler& m_scheduler;
    std::function<bool()> m_motionAllowed;
    std::optional<Running> m_running;
    double m_value = 0;
    Generation m_generation = 0;
    quint64 m_timer = 0;
    Duration m_frameInterval = kFrameInterval;
};

} // namespace quaymark
