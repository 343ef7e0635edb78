#include "Foundation/Animator.hpp"

#include "Foundation/Scheduler.hpp"

#include <cmath>

namespace quaymark {

AnimationTiming AnimationTiming::curve(double seconds, TimingCurve curve)
{
    AnimationTiming timing;
    timing.m_duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    timing.m_curve = curve;
    return timing;
}

AnimationTiming AnimationTiming::spring(Spring spring)
{
    AnimationTiming timing;
    timing.m_spring = spring;
    const double settle = spring.settlingDuration();
    timing.m_duration = std::isfinite(settle) && settle > 0 ? settle : 0;
    return timing;
}

double AnimationTiming::progress(double seconds) const
{
    if (m_duration <= 0 || !std::isfinite(seconds) || seconds >= m_duration)
        return 1;
    if (seconds <= 0)
        return 0;
    return m_spring ? m_spring->value(seconds) : m_curve.value(seconds / m_duration);
}

Animator::Animator(Scheduler& scheduler, std::function<bool()> motionAllowed)
    : m_scheduler(scheduler), m_motionAllowed(std::move(motionAllowed))
{
}

Animator::~Animator()
{
    stopTimer();
}

Animator::Generation Animator::animate(double target, AnimationTiming timing, FrameAction frame, Completion completion)
{
    stopTimer();
    m_running.reset();
    const Generation generation = ++m_generation;
    if (!std::isfinite(target))
        target = m_value;
    const bool allowed = !m_motionAllowed || m_motionAllowed();
    if (!allowed || timing.isInstant() || target == m_value) {
        m_value = target;
        if (frame)
            frame(m_value);
        if (completion && m_generation == generation)
            completion(generation);
        return generation;
    }
    m_running = Running{m_value, target, timing, m_scheduler.clock().monotonic(), std::move(frame),
                        std::move(completion), generation};
    if (m_running->frame)
        m_running->frame(m_value);
    if (m_running && m_running->generation == generation)
        m_timer = m_scheduler.every(m_frameInterval, nullptr, [this] { step(); });
    return generation;
}

void Animator::step()
{
    if (!m_running)
        return;
    const double elapsed = std::chrono::duration<double>(m_scheduler.clock().monotonic() - m_running->startedAt).count();
    if (elapsed >= m_running->timing.durationSeconds()) {
        complete();
        return;
    }
    const double p = m_running->timing.progress(elapsed);
    m_value = m_running->from + (m_running->target - m_running->from) * p;
    if (m_running->frame)
        m_running->frame(m_value);
}

void Animator::complete()
{
    stopTimer();
    Running done = std::move(*m_running);
    m_running.reset();
    m_value = done.target;
    if (done.frame)
        done.frame(m_value);
    // A frame action that started another animation superseded this one.
    if (done.completion && m_generation == done.generation && !m_running)
        done.completion(done.generation);
}

void Animator::finishImmediately()
{
    if (m_running)
        complete();
}

void Animator::stop()
{
    stopTimer();
    if (m_running) {
        m_running.reset();
        ++m_generation;
    }
}

void Animator::setValue(double value, const FrameAction& frame)
{
    stop();
    if (std::isfinite(value))
        m_value = value;
    if (frame)
        frame(m_value);
}

std::optional<double> Animator::target() const
{
    return m_running ? std::optional<double>(m_running->target) : std::nullopt;
}

void Animator::stopTimer()
{
    if (m_timer)
        m_scheduler.cancel(std::exchange(m_timer, 0));
}

} // namespace quaymark
