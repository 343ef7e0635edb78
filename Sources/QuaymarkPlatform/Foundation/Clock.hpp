#pragma once

#include <QDateTime>

#include <atomic>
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

// A clock that moves only when told to. Its time may be read on other threads (workers that
// date what they read) while the owner's thread moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));
    QDateTime now() const override { return m_wallStart.addMSecs(m_elapsed.load(std::memory_order_relaxed)); }
    Duration monotonic() const override { return Duration(m_elapsed.load(std::memory_order_relaxed)); }
    void advance(Duration by) { m_elapsed.fetch_add(by.count(), std::memory_order_relaxed); }
    void setWallTime(const QDateTime& wall) { m_wallStart = wall.addMSecs(-m_elapsed.load(std::memory_order_relaxed)); }

private:
    QDateTime m_wallStart;
    std::atomic<Duration::rep> m_elapsed{0};
};

} // namespace quaymark
