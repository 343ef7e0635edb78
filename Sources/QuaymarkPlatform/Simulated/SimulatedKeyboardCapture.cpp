#include "Simulated/SimulatedKeyboardCapture.hpp"

namespace quaymark::platform {

class SimulatedKeyboardCapture::Hold final : public KeyboardCaptureHold {
public:
    Hold(QList<Hold*>& holds, std::function<void()> lost)
        : lost(std::move(lost))
        , m_holds(holds)
    {
        m_holds.append(this);
    }
    ~Hold() override { m_holds.removeOne(this); }

    std::function<void()> lost;

private:
    QList<Hold*>& m_holds;
};

std::expected<std::unique_ptr<KeyboardCaptureHold>, KeyboardCaptureFailure> SimulatedKeyboardCapture::capture(std::function<void()> lost)
{
    if (m_refusal)
        return std::unexpected(*m_refusal);
    return std::make_unique<Hold>(m_holds, std::move(lost));
}

void SimulatedKeyboardCapture::endHolds()
{
    const QList<Hold*> holds = m_holds;
    for (Hold* hold : holds) {
        if (!m_holds.contains(hold) || !hold->lost)
            continue;
        auto lost = hold->lost;
        lost();
    }
}

} // namespace quaymark::platform
