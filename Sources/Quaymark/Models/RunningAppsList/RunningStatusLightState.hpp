#pragma once

#include <cmath>

namespace quaymark {

// The light under an application icon: a countdown with the share of it still left (1 full, 0 at
// the quit), running, a grey dot (nothing can quit it automatically) or the VPN client disconnected.
struct RunningStatusLightState {
    enum class Kind { autoQuit, running, dot, disconnected };

    Kind kind = Kind::running;
    double autoQuitFraction = 0; // only for autoQuit; clamped when drawn

    static RunningStatusLightState autoQuit(double remainingFraction) { return {Kind::autoQuit, remainingFraction}; }
    static RunningStatusLightState running() { return {Kind::running, 0}; }
    static RunningStatusLightState dot() { return {Kind::dot, 0}; }
    static RunningStatusLightState disconnected() { return {Kind::disconnected, 0}; }

    // Same case; two countdowns only when their fractions compare equal (a NaN never does).
    friend bool operator==(const RunningStatusLightState& a, const RunningStatusLightState& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind != Kind::autoQuit || a.autoQuitFraction == b.autoQuitFraction;
    }
};

} // namespace quaymark
