#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace quaymark {

// Awaits one sampling of a permission gate (its refresh(usingFreshReader, completion)) and
// gives its snapshot. Does not suspend when the gate answered at once. A gate destroyed while
// sampling never resumes its waiters.
template <class Gate, class Snapshot>
class PermissionGateSnapshotAwaiter {
public:
    PermissionGateSnapshotAwaiter(Gate& gate, bool usingFreshReader) : m_gate(gate), m_fresh(usingFreshReader) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        auto state = m_state;
        m_gate.refresh(m_fresh, [state](Snapshot snapshot) {
            state->result = std::move(snapshot);
            if (state->handle)
                std::exchange(state->handle, {}).resume();
        });
        if (state->result)
            return false;
        state->handle = handle;
        return true;
    }
    Snapshot await_resume() { return m_state->result.value_or(Snapshot::unavailable()); }

private:
    struct State {
        std::optional<Snapshot> result;
        std::coroutine_handle<> handle;
    };
    Gate& m_gate;
    bool m_fresh;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace quaymark
