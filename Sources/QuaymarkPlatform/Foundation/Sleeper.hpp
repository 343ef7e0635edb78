#pragma once

#include "Foundation/Clock.hpp"

#include <QList>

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

    // Every pause in order.
    const QList<Duration>& pauses() const { return m_pauses; }
    int sleepCount() const { return m_count; }
    Duration slept() const { return m_slept; }
    Duration longest() const { return m_longest; }
    void reset();

private:
    ManualClock& m_clock;
    std::function<void(Duration)> m_onSleep;
    QList<Duration> m_pauses;
    int m_count = 0;
    Duration m_slept{0};
    Duration m_longest{0};
};

} // namespace quaymark
