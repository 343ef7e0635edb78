#include "Simulated/SimulatedSessionCommands.hpp"

namespace quaymark::platform {

QCoro::Task<std::optional<SessionCommandFailure>> SimulatedSessionCommands::run(SessionCommand command)
{
    if (const auto failure = m_failures.constFind(command); failure != m_failures.constEnd())
        co_return *failure;
    m_taken.append(command);
    Q_EMIT commandTaken(command);
    co_return std::nullopt;
}

void SimulatedSessionCommands::fail(SessionCommand command, std::optional<SessionCommandFailure> failure)
{
    if (failure)
        m_failures.insert(command, *failure);
    else
        m_failures.remove(command);
}

} // namespace quaymark::platform
