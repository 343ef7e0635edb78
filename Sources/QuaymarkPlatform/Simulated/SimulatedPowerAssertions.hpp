#pragma once

#include "Platform/System/PowerAssertions.hpp"

#include <QHash>
#include <QString>

#include <optional>

namespace quaymark::platform {

// Assertions held in memory. A test may make it refuse a kind with a code. Main thread.
class SimulatedPowerAssertions final : public PowerAssertions {
public:
    struct Held {
        PowerAssertionKind kind = PowerAssertionKind::systemSleep;
        QString reason;
    };

    QCoro::Task<std::expected<PowerAssertionID, qint32>> create(PowerAssertionKind kind, QString reason) override;
    void release(PowerAssertionID id) override;

    // Every later creation of this kind is refused with the code (none: granted again).
    void refuse(PowerAssertionKind kind, std::optional<qint32> code);
    const QHash<PowerAssertionID, Held>& held() const { return m_held; }
    int heldCount(PowerAssertionKind kind) const;

private:
    QHash<PowerAssertionID, Held> m_held;
    QHash<PowerAssertionKind, qint32> m_refusals;
    PowerAssertionID m_nextID = 1;
};

} // namespace quaymark::platform
