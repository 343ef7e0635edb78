#pragma once

#include "Platform/Accessibility/ScriptRunner.hpp"

#include <atomic>

namespace quaymark::platform {

// The script runner of a desktop that has no script interpreter: every request ends at once with
// InterpreterMissing, on the caller's thread, without a process or a thread. The answer never
// changes, so readers that keep answers by their generation ask once.
class MissingInterpreterScriptRunner final : public ScriptRunner {
public:
    static inline const QString message = QStringLiteral("This desktop has no script interpreter; no script runs here");

    QCoro::Task<ScriptResult> run(ScriptRequest request) override;
    std::optional<quint64> answerGeneration(const QString& operation) const override;

    // Whether the runner is one of these (no script can run through it).
    static bool isMissing(const ScriptRunner* runner) { return dynamic_cast<const MissingInterpreterScriptRunner*>(runner); }

    // How many requests were answered (for tests and the log).
    quint64 requestCount() const { return m_requests.load(std::memory_order_relaxed); }

private:
    std::atomic<quint64> m_requests{0};
};

} // namespace quaymark::platform
