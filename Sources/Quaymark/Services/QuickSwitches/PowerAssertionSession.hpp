#pragma once

#include "Services/QuickSwitches/ScreenAwakeError.hpp"

#include "Platform/System/PowerAssertions.hpp"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// At most one pair of assertions, against idle system sleep and idle display sleep. How an
// assertion is made and dropped is injected. Main thread.
class PowerAssertionSession {
public:
    using Kind = platform::PowerAssertionKind;
    using AssertionID = platform::PowerAssertionID;
    // The new identifier, or the code of the refusal.
    using CreationResult = std::expected<AssertionID, qint32>;
    using CreateAssertion = std::function<QCoro::Task<CreationResult>(Kind, QString)>;
    using ReleaseAssertion = std::function<void(AssertionID)>;

    PowerAssertionSession(CreateAssertion createAssertion, ReleaseAssertion releaseAssertion);
    // Over the platform's assertions; none: every creation is refused.
    static PowerAssertionSession over(std::shared_ptr<platform::PowerAssertions> assertions);
    ~PowerAssertionSession();
    PowerAssertionSession(PowerAssertionSession&&) = default;
    PowerAssertionSession& operator=(PowerAssertionSession&&) = default;

    // Makes the system assertion, then the display one; a refused display assertion drops the
    // system one again. Already running or starting: nothing changes. A stop() while it waits
    // wins: what it made is dropped and it ends without an error.
    QCoro::Task<std::expected<void, ScreenAwakeError>> start(QString reason);
    // Drops both (and ends a start that is still waiting).
    void stop();

    bool holdsAny() const { return systemAssertionID || displayAssertionID; }
    bool isStarting() const { return m_state->isStarting; }

    std::optional<AssertionID> systemAssertionID;
    std::optional<AssertionID> displayAssertionID;

private:
    struct State {
        bool isStarting = false;
        quint64 generation = 0;
    };
    CreateAssertion m_createAssertion;
    ReleaseAssertion m_releaseAssertion;
    // Outlives the session while a start waits.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The error of a refused keep-awake assertion, with the system's code in its text.
ScreenAwakeError keepAwakeStartError(qint32 code);

} // namespace quaymark
