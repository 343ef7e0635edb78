#pragma once

#include "Foundation/Clock.hpp"

#include <functional>

namespace quaymark {

// Blocks the calling thread for a while. Synchronous services that poll another application take
// one together with the Clock they read, so tests replace both and never sleep.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(Duration duration) = 0;
};

// Sleeps for real. Never use it on the main thread.
class ThreadSleeper final : public Sleeper {
public:
    void sleep(Duration duration) override;
    static ThreadSleeper& shared();
};

// Moves a manual clock instead of sleeping. A test can act at each sleep (another application
// reacting late, for example) through the hook, which sees the clock after it moved.
class ManualSleeper final : public Sleeper {
public:
    explicit ManualSleeper(ManualClock& clock) : m_clock(clock) {}

    void sleep(Duration duration) override;
    void setOnSleep(std::function<void(Duration now)> hook) { m_onSleep = std::move(hook); }

    int sleepCount() const { return m_count; }
    Duration slept() const { return m_slept; }
    Duration longest() const { return m_longest; }
    void reset();

private:
    ManualClock& m_clock;
    std::function<void(Duration)> m_onSleep;
    int m_count = 0;
    Duration m_slept{0};
    Duration m_longest{0};
};

// A deadline wait: the condition is evaluated at once and again after each pause until it holds
// (true) or the deadline has passed (false). Each pause is the smaller of the time left and the
// interval. A timeout of zero or less evaluates once.
bool waitUntil(const Clock& clock, Sleeper& sleeper, Duration timeout, const std::function<bool()>& condition,
               Duration interval = Duration(20));

} // namespace quaymark
