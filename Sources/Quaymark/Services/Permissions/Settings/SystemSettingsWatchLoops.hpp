#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>

namespace quaymark {

// The three re-reads of the permission page while the desktop's settings program is in front:
// Full Disk Access and Automation every 0.5 s, Screen Recording every 2.0 s. A loop waits its
// interval, refreshes, and waits again only after its refresh finished, so refreshes never stack.
// No timer runs while the loops are stopped or the settings program is not in front. Main thread.
class SystemSettingsWatchLoops final : public QObject {
    Q_OBJECT
public:
    enum class Loop { fullDiskAccess = 0, automation = 1, screenRecording = 2 };
    static constexpr Duration fullDiskAccessInterval = seconds(0.5);
    static constexpr Duration automationInterval = seconds(0.5);
    static constexpr Duration screenRecordingInterval = seconds(2.0);

    using Refresh = std::function<QCoro::Task<void>()>;
    struct Refreshes {
        Refresh fullDiskAccess;
        Refresh automation;
        Refresh screenRecording;
    };

    SystemSettingsWatchLoops(Scheduler& scheduler, Refreshes refreshes, QObject* parent = nullptr);
    ~SystemSettingsWatchLoops() override;

    // While the page shows.
    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // Whether the desktop's settings program is in front now; the loops wait only while it is.
    void setSystemSettingsFrontmost(bool frontmost);
    bool isSystemSettingsFrontmost() const { return m_frontmost; }

    static Duration interval(Loop loop);
    // For tests: whether the loop waits for its next refresh, or refreshes now.
    bool isWaiting(Loop loop) const;
    bool isRefreshing(Loop loop) const;

private:
    struct State {
        ScheduledTask wait;
        bool refreshing = false;
    };
    void schedule(Loop loop);
    void fire(Loop loop);
    QCoro::Task<void> run(Loop loop);
    const Refresh& refresh(Loop loop) const;

    Scheduler& m_scheduler;
    Refreshes m_refreshes;
    std::array<State, 3> m_states;
    bool m_running = false;
    bool m_frontmost = false;
};

} // namespace quaymark
