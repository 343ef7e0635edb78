#include "Foundation/Sleeper.hpp"

#include <QThread>

#include <algorithm>

namespace quaymark {

void ThreadSleeper::sleep(Duration duration)
{
    if (duration.count() > 0)
        QThread::msleep(static_cast<unsigned long>(duration.count()));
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
    m_total += step;
    ++m_count;
    if (m_hook)
        m_hook(m_clock.monotonic());
}

bool waitUntil(const Clock& clock, Sleeper& sleeper, Duration timeout, const std::function<bool()>& condition,
               Duration interval)
{
    const Duration deadline = clock.monotonic() + timeout;
    while (true) {
        if (condition())
            return true;
        const Duration left = deadline - clock.monotonic();
        if (left.count() <= 0)
            return false;
        sleeper.sleep(std::min(left, interval));
    }
}

} // namespace quaymark
