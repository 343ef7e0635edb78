#pragma once

// Time as the probe sees it: bounded waits, pauses and the wall clock, injectable so that tests
// check the bounds without waiting.

#include <condition_variable>
#include <functional>
#include <mutex>

namespace quaymark::probe {

class ProbeTiming {
public:
    virtual ~ProbeTiming() = default;
    // Waits on `condition` (with `lock` held) until `done` holds or `seconds` have passed;
    // returns whether `done` holds.
    virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double seconds,
                         const std::function<bool()>& done) = 0;
    virtual void sleepFor(double seconds) = 0;
    // Wall time in seconds since 1970.
    virtual double now() const = 0;
};

class SystemProbeTiming final : public ProbeTiming {
public:
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, double seconds,
                 const std::function<bool()>& done) override;
    void sleepFor(double seconds) override;
    double now() const override;
};

// A one-shot flag a completion sets and a caller waits for.
class CompletionLatch {
public:
    void signal()
    {
        {
            std::lock_guard guard(m_mutex);
            m_signalled = true;
        }
        m_condition.notify_all();
    }
    bool wait(ProbeTiming& timing, double seconds)
    {
        std::unique_lock lock(m_mutex);
        return timing.waitFor(lock, m_condition, seconds, [this] { return m_signalled; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_signalled = false;
};

} // namespace quaymark::probe
