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

void ManualSleeper::sleep(Duration duration)
{
    const Duration by = std::max(duration, Duration(0));
    m_clock.advance(by);
    m_pauses.append(by);
    ++m_count;
    m_slept += by;
    m_longest = std::max(m_longest, by);
    if (m_onSleep)
        m_onSleep(m_clock.monotonic());
}

void ManualSleeper::reset()
{
    m_pauses.clear();
    m_count = 0;
    m_slept = Duration(0);
    m_longest = Duration(0);
}

} // namespace quaymark
