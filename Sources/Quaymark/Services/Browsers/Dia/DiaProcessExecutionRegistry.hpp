#pragma once

#include <QHash>

#include <memory>
#include <mutex>

namespace quaymark {

// One lock per Dia process id, for the life of the program: every script sent to one Dia
// process runs while holding it, whoever sends it. The registry's own lock is held only while a
// process lock is looked up or made, never while one is taken.
class DiaProcessExecutionRegistry {
public:
    static DiaProcessExecutionRegistry& shared();

    std::mutex& lock(qint32 ownerPID);

private:
    std::mutex m_registryLock;
    QHash<qint32, std::shared_ptr<std::mutex>> m_processLocks;
};

} // namespace quaymark
