#include "Foundation/Sleeper.hpp"

#include <thread>

namespace quaymark {

void ThreadSleeper::sleep(Duration duration)
{
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

ThreadSleeper& ThreadSleeper::shared()
{
    static ThreadSleeper sleeper;
    return sleeper;
}

void ManualClockSleeper::sleep(Duration duration)
{
    const Duration step = std::max(duration, Duration(0));
    m_clock.advance(step);
    m_pauses.append(step);
    if (m_afterPause)
        m_afterPause();
}

} // namespace quaymark
