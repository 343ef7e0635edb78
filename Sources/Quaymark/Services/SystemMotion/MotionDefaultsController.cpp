#include "Services/SystemMotion/MotionDefaultsController.hpp"

namespace quaymark {

QCoro::Task<MotionDefaultsBackup> MotionDefaultsController::makeBackup() const
{
    MotionDefaultsRunning* runner = m_runner;
    const QList<MotionDefaultSetting> settings = m_settings;
    MotionDefaultsBackup backup;
    for (const MotionDefaultSetting& setting : settings)
        backup.snapshots.append(co_await runner->read(setting.domain, setting.key));
    co_return backup;
}

QCoro::Task<MotionDefaultsResult> MotionDefaultsController::apply() const
{
    MotionDefaultsRunning* runner = m_runner;
    const QList<MotionDefaultSetting> settings = m_settings;
    for (const MotionDefaultSetting& setting : settings) {
        MotionDefaultsResult written = co_await runner->write(setting.domain, setting.key, setting.value);
        if (!written)
            co_return written;
    }
    co_await runner->restartAffectedProcesses();
    co_return MotionDefaultsResult();
}

QCoro::Task<MotionDefaultsResult> MotionDefaultsController::restore(MotionDefaultsBackup backup, bool restartsProcesses) const
{
    MotionDefaultsRunning* runner = m_runner;
    for (const MotionDefaultSnapshot& snapshot : backup.snapshots) {
        if (snapshot.existed && snapshot.rawValue) {
            MotionDefaultsResult written = co_await runner->write(snapshot.domain, snapshot.key,
                                                                  MotionDefaultValue::parse(*snapshot.rawValue, snapshot.typeName));
            if (!written)
                co_return written;
        } else {
            co_await runner->remove(snapshot.domain, snapshot.key);
        }
    }
    if (restartsProcesses)
        co_await runner->restartAffectedProcesses();
    co_return MotionDefaultsResult();
}

} // namespace quaymark
