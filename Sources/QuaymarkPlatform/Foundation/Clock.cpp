#include "Foundation/Clock.hpp"

#include <QElapsedTimer>

namespace quaymark {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

Duration SystemClock::monotonic() const
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - start);
}

SystemClock& SystemClock::shared()
{
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(QDateTime start)
    : m_wallStart(start.toUTC())
{
}

} // namespace quaymark
