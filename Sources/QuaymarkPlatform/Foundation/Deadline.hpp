#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Sleeper.hpp"

#include <algorithm>
#include <functional>

namespace quaymark {

// A point on a clock's monotonic time by which a wait or a search gives up.
class Deadline {
public:
    Deadline(const Clock& clock, Duration timeout) : m_clock(&clock), m_end(clock.monotonic() + timeout) {}

    bool hasPassed() const { return m_clock->monotonic() >= m_end; }
    Duration remaining() const { return std::max(m_end - m_clock->monotonic(), Duration(0)); }

    // Sleeps for the smaller of the time left and the interval; false (and no sleep) once the
    // deadline has passed.
    bool pause(Sleeper& sleeper, Duration interval) const
    {
        const Duration left = remaining();
        if (left.count() <= 0)
            return false;
        sleeper.sleep(std::min(left, interval));
        return true;
    }

private:
    const Clock* m_clock;
    Duration m_end;
};

// The polling interval of waits on other applications.
inline constexpr Duration defaultPollInterval = Duration(20);

// Evaluates the condition at once and then after every pause, until it holds or the deadline
// passes (a last evaluation at the deadline included). Answers whether it held.
template <typename Condition>
bool pollUntil(const Deadline& deadline, Sleeper& sleeper, Condition condition,
               Duration pollInterval = defaultPollInterval)
{
    while (true) {
        if (condition())
            return true;
        if (!deadline.pause(sleeper, pollInterval))
            return false;
    }
}

// A deadline wait of its own: the condition is evaluated at once and again after each pause until
// it holds (true) or the deadline has passed (false). Each pause is the smaller of the time left
// and the interval. A timeout of zero or less evaluates once.
bool waitUntil(const Clock& clock, Sleeper& sleeper, Duration timeout, const std::function<bool()>& condition,
               Duration interval = Duration(20));

} // namespace quaymark
