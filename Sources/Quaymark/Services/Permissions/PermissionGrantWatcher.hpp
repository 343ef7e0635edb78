#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>

#include <functional>

namespace quaymark {

// Asks `isGranted` at once and then every poll interval until it answers true, then calls the
// completion once. Nothing is scheduled while no watch runs. Main thread only.
class PermissionGrantWatcher final : public QObject {
    Q_OBJECT
public:
    PermissionGrantWatcher(Scheduler& scheduler, Duration pollInterval, std::function<bool()> isGranted,
                           QObject* parent = nullptr);
    ~PermissionGrantWatcher() override;

    // Starts a watch unless one runs; a running watch keeps its completion.
    void start(std::function<void()> onGranted);
    // Ends the running watch without calling its completion.
    void cancel();
    bool isWatching() const { return m_watching; }
    Duration pollInterval() const { return m_pollInterval; }

private:
    void check();

    Scheduler& m_scheduler;
    const Duration m_pollInterval;
    std::function<bool()> m_isGranted;
    std::function<void()> m_onGranted;
    ScheduledTask m_next;
    bool m_watching = false;
};

} // namespace quaymark
