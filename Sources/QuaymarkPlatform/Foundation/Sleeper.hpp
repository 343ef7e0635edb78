#pragma once

#include "Foundation/Clock.hpp"

#include <QList>

#include <functional>

namespace quaymark {

// Pauses the calling thread. Waits on other applications sleep through one, so tests pause on a
// manual clock instead of the thread.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(Duration duration) = 0;
};

// The thread really sleeps. Never on the main thread.
class ThreadSleeper final : public Sleeper {
public:
    void sleep(Duration duration) override;
    static ThreadSleeper& shared();
};

// Each pause moves a manual clock forward by its length and is recorded; afterwards the hook runs
// (a test changes the world "while" the caller sleeps).
class ManualClockSleeper final : public Sleeper {
public:
    explicit ManualClockSleeper(ManualClock& clock) : m_clock(clock) {}

    void sleep(Duration duration) override;

    void setAfterPause(std::function<void()> hook) { m_afterPause = std::move(hook); }
    const QList<Duration>& pauses() const { return m_pauses; }
    void clear() { m_pauses.clear(); }

private:
    ManualClock& m_clock;
    QList<Duration> m_pauses;
    std::function<void()> m_afterPause;
};

} // namespace quaymark
