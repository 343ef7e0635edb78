#include "Simulated/SimulatedPowerAssertions.hpp"

namespace quaymark::platform {

QCoro::Task<std::expected<PowerAssertionID, qint32>> SimulatedPowerAssertions::create(PowerAssertionKind kind, QString reason)
{
    if (const auto refusal = m_refusals.constFind(kind); refusal != m_refusals.constEnd())
        co_return std::unexpected(*refusal);
    const PowerAssertionID id = m_nextID++;
    m_held.insert(id, Held{kind, reason});
    co_return id;
}

void SimulatedPowerAssertions::release(PowerAssertionID id)
{
    m_held.remove(id);
}

void SimulatedPowerAssertions::refuse(PowerAssertionKind kind, std::optional<qint32> code)
{
    if (code)
        m_refusals.insert(kind, *code);
    else
        m_refusals.remove(kind);
}

int SimulatedPowerAssertions::heldCount(PowerAssertionKind kind) const
{
    int count = 0;
    for (const Held& held : m_held)
        count += held.kind == kind ? 1 : 0;
    return count;
}

} // namespace quaymark::platform
