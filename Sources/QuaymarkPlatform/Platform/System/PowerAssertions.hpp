#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace quaymark::platform {

// What a held assertion keeps from happening while the user is idle.
enum class PowerAssertionKind { systemSleep, displaySleep };

using PowerAssertionID = quint32;

// Assertions that keep the system or its display awake while they are held. A refusal carries a
// non-zero code of the backend. Main thread; making one may wait on the system (a bus call), it
// never blocks.
class PowerAssertions {
public:
    virtual ~PowerAssertions() = default;

    // The new assertion's identifier (never 0), or the non-zero code of the refusal.
    virtual QCoro::Task<std::expected<PowerAssertionID, qint32>> create(PowerAssertionKind kind, QString reason) = 0;
    // Drops a held assertion; an unknown identifier is ignored.
    virtual void release(PowerAssertionID id) = 0;
};

} // namespace quaymark::platform
