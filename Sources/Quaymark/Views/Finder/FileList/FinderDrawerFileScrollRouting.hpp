#pragma once

#include <optional>

namespace quaymark {

// Whether a scroll gesture over the file list belongs to the list or to the drawer around it. A
// gesture that starts sideways goes to the drawer whole; a vertical one that begins while the list
// rests at the edge it moves towards goes to the drawer; a list whose content fits routes all.
class FinderDrawerFileScrollRouting {
public:
    enum class Phase { none, mayBegin, began, changed, ended, cancelled };
    enum class MomentumPhase { none, running, ended };

    struct Event {
        double deltaX = 0;
        double deltaY = 0; // positive: towards the top
        Phase phase = Phase::none;
        MomentumPhase momentum = MomentumPhase::none;
    };

    // `offset`: the list's scrolled distance from its top; `range`: document minus viewport height.
    static bool isAtEdge(double deltaY, double offset, double range);

    // True: hand the event to the drawer's scroll area.
    bool routesToOuter(const Event& event, double offset, double range);

    std::optional<bool> isHorizontalGesture;
    std::optional<bool> routesVerticalToOuter;
};

} // namespace quaymark
