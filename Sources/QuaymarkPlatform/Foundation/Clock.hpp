#pragma once

#include <QDateTime>

#include <chrono>

namespace quaymark {

using Duration = std::chrono::milliseconds;

// Seconds as the interfaces speak them ("after 0.35 s") to a Duration.
constexpr Duration seconds(double value)
{
    return Duration(static_cast<Duration::rep>(value * 1000.0 + (value >= 0 ? 0.5 : -0.5)));
}

// Wall time and monotonic time, injectable so tests never sleep.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;      // wall time, UTC
    virtual Duration monotonic() const = 0; // since an arbitrary fixed start
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    Duration monotonic() const override;
    static SystemClock& shared();
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    QDateTime now() const override { return m_wallStart.addMSecs(m_elapsed.count()); }
    Duration monotonic() const override { return m_elapsed; }
    void advance(Duration by) { m_elapsed += by; }
    void setWallTime(const QDateTime& wall) { m_wallStart = wall.addMSecs(-m_elapsed.count()); }

private:
    QDateTime m_wallStart;
    Duration m_elapsed{0};
};

} // namespace quaymark
