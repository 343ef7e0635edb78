#pragma once

#include "Foundation/Clock.hpp"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace quaymark {

// One scroll event as the swipe recogniser reads it.
struct PanelSwipeScroll {
    enum class Phase { none, began, changed, ended, cancelled };

    Phase phase = Phase::none;
    // Inertial scrolling after the fingers lifted.
    bool momentum = false;
    // The event belongs to the window the list is in.
    bool inViewWindow = true;
    // Where the event happened and the part of the list that is visible, in the list's coordinates.
    QPointF location;
    QRectF visibleRect;
    QPointF delta;
    // The device reports directions inverted (natural scrolling).
    bool inverted = false;
};

// Recognises one horizontal two-finger swipe per gesture from scroll events: the horizontal sum
// must pass 50 points and twice the vertical sum. After a swipe every event is ignored for a
// second unless the gesture's end is seen; a gesture that begins outside the list reports nothing.
class PanelSwipeRecognizer {
public:
    static constexpr double minimumDistance = 50;
    static constexpr Duration lockAfterSwipe = Duration(1000);

    explicit PanelSwipeRecognizer(const Clock& clock) : m_clock(clock) {}

    // The direction of the swipe this event completes (true: toward the next page), else none.
    std::optional<bool> handle(const PanelSwipeScroll& scroll);

private:
    const Clock& m_clock;
    double m_deltaX = 0;
    double m_deltaY = 0;
    // Nothing is reported before a gesture has begun inside the list.
    bool m_fired = true;
    std::optional<Duration> m_firedAt;
};

} // namespace quaymark
