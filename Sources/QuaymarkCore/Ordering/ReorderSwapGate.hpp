#pragma once

#include <QPointF>

#include <cmath>
#include <optional>

namespace quaymark {

// The pointer position (screen coordinates) at the last swap of any reorder drag of the program;
// a new swap needs more than kHysteresis points of travel from it. Main thread only.
struct ReorderSwapGate {
    ReorderSwapGate() = delete;

    static constexpr double kHysteresis = 2;

    static inline std::optional<QPointF> lastSwapMouse;

    // Whether a swap at `pointer` may happen: always before the first swap.
    static bool allows(const QPointF& pointer)
    {
        if (!lastSwapMouse)
            return true;
        const QPointF travel = pointer - *lastSwapMouse;
        return std::hypot(travel.x(), travel.y()) > kHysteresis;
    }

    static void recordSwap(const QPointF& pointer) { lastSwapMouse = pointer; }
};

} // namespace quaymark
