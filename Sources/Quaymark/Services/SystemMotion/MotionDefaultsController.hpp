#pragma once

#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Services/SystemMotion/MotionDefaultsRunning.hpp"

namespace quaymark {

// The order of reads, writes and restores over a list of motion settings. The runner must outlive
// every operation started.
class MotionDefaultsController {
public:
    MotionDefaultsController(MotionDefaultsRunning& runner, QList<MotionDefaultSetting> settings)
        : m_runner(&runner), m_settings(std::move(settings))
    {
    }

    // One snapshot per setting, in order.
    QCoro::Task<MotionDefaultsBackup> makeBackup() const;
    // Writes every setting in order; the first failure ends it (no restart), else the processes
    // restart once.
    QCoro::Task<MotionDefaultsResult> apply() const;
    // Writes back what existed and removes what did not, in snapshot order; the first failed
    // write ends it (no restart).
    QCoro::Task<MotionDefaultsResult> restore(MotionDefaultsBackup backup, bool restartsProcesses) const;

private:
    MotionDefaultsRunning* m_runner;
    QList<MotionDefaultSetting> m_settings;
};

} // namespace quaymark
