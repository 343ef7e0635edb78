#pragma once

#include "Platform/Workspace/KeyboardCapture.hpp"

#include <QList>

#include <optional>

namespace quaymark::platform {

// The keyboard taken in memory (no window system to grab it from). A test may refuse it, or end
// a hold as the system would. Main thread.
class SimulatedKeyboardCapture final : public KeyboardCapture {
public:
    std::expected<std::unique_ptr<KeyboardCaptureHold>, KeyboardCaptureFailure> capture(std::function<void()> lost) override;

    void refuse(std::optional<KeyboardCaptureFailure> failure) { m_refusal = failure; }
    int heldCount() const { return int(m_holds.size()); }
    // The system ends every hold: each one's `lost` runs, again on every call (as a system that
    // repeats its notice would).
    void endHolds();

private:
    class Hold;
    std::optional<KeyboardCaptureFailure> m_refusal;
    QList<Hold*> m_holds;
};

} // namespace quaymark::platform
