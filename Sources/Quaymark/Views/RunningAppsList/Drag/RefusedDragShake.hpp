#pragma once

#include "Foundation/Animator.hpp"

#include <functional>

namespace quaymark {

// The horizontal shake played when an item declines a drag: three full swings of 4 points to
// either side while the progress runs from 0 to 1, ending at rest.
class RefusedDragShake {
public:
    static constexpr double amplitude = 4;
    static constexpr double swings = 3;
    static constexpr double defaultSeconds = 0.4;

    // The horizontal offset at a progress.
    static double offset(double progress);

    explicit RefusedDragShake(Scheduler& scheduler);
    // Plays the shake, handing each frame's offset to `apply` (0 at the end); a new play replaces
    // a running one. With motion off nothing moves.
    void play(std::function<void(double offset)> apply, double seconds = defaultSeconds);
    bool isPlaying() const { return m_animator.isAnimating(); }

private:
    Animator m_animator;
};

} // namespace quaymark
