#include "Services/Browsers/Dia/DiaProcessExecutionRegistry.hpp"

namespace quaymark {

DiaProcessExecutionRegistry& DiaProcessExecutionRegistry::shared()
{
    static DiaProcessExecutionRegistry registry;
    return registry;
}

std::mutex& DiaProcessExecutionRegistry::lock(qint32 ownerPID)
{
    const std::lock_guard guard(m_registryLock);
    auto& slot = m_processLocks[ownerPID];
    if (!slot)
        slot = std::make_shared<std::mutex>();
    return *slot;
}

} // namespace quaymark
