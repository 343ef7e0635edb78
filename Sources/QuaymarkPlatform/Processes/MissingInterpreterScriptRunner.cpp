#include "Processes/MissingInterpreterScriptRunner.hpp"

namespace quaymark::platform {

QCoro::Task<ScriptResult> MissingInterpreterScriptRunner::run(ScriptRequest request)
{
    Q_UNUSED(request);
    m_requests.fetch_add(1, std::memory_order_relaxed);
    co_return std::unexpected(ScriptError{ScriptErrorKind::InterpreterMissing, -1, message});
}

std::optional<quint64> MissingInterpreterScriptRunner::answerGeneration(const QString& operation) const
{
    Q_UNUSED(operation);
    return 0;
}

} // namespace quaymark::platform
