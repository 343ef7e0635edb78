#pragma once

#include "Persistence/MotionDefaultValue.hpp"
#include "Persistence/MotionDefaultsBackup.hpp"
#include "Services/SystemMotion/MotionDefaultsError.hpp"

#include <qcoro/qcorotask.h>

namespace quaymark {

// How the motion preferences are read, written and removed and the affected system processes
// restarted. Every operation suspends the main-thread caller while its work runs elsewhere.
class MotionDefaultsRunning {
public:
    virtual ~MotionDefaultsRunning() = default;

    virtual QCoro::Task<MotionDefaultSnapshot> read(QString domain, QString key) = 0;
    virtual QCoro::Task<MotionDefaultsResult> write(QString domain, QString key, MotionDefaultValue value) = 0;
    // Never fails; a key that was not there stays absent.
    virtual QCoro::Task<void> remove(QString domain, QString key) = 0;
    // The preferences daemon, the Dock and the Finder, in that order; never fails.
    virtual QCoro::Task<void> restartAffectedProcesses() = 0;
};

} // namespace quaymark
