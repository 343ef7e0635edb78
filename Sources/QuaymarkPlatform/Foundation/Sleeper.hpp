#pragma once

#include "Foundation/Clock.hpp"

#include <functional>

namespace quaymark {

// Blocks the calling thread for a while: the short pauses and polls of the synchronous
// accessibility services, which run off the main thread. Tests use a sleeper that advances a
// manual clock instead of sleeping.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(Duration duration) = 0;
};

class ThreadSleeper final : public Sleeper {
public:
    void sleep(Duration duration) override;
    static ThreadSleeper& shared();
};

// Each sleep moves the manual clock forward by its duration and then runs the hook, so a test can
// change the world at a given moment of a wait.
class ManualClockSleeper final : public Sleeper {
public:
    explicit ManualClockSleeper(ManualClock& clock) : m_clock(clock) {}
    void sleep(Duration duration) override;

    // Runs after every sleep with the clock's new monotonic time.
    void setHook(std::function<void(Duration now)> hook) { m_hook = std::move(hook); }
    Duration total() const { return m_total; }
    int count() const { return m_count; }

private:
    ManualClock& m_clock;
    std::function<void(Duration)> m_hook;
    Duration m_total{0};
    int m_count = 0;
};

// A poll until a deadline: deadline = now + timeout; the condition is evaluated at once, and again
// after each sleep of the smaller of the time left and the interval, until it holds (true) or the
// deadline has passed (false).
bool waitUntil(const Clock& clock, Sleeper& sleeper, Duration timeout, const std::function<bool()>& condition,
               Duration interval = Duration(20));

} // namespace quaymark
