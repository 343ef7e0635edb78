#pragma once

namespace quaymark {

// A damped spring moving a value from 0 to 1, as the platform's spring animations describe one.
// Non-finite or non-positive mass and stiffness count as 1; non-finite damping and velocity as 0.
struct Spring {
    double mass = 1;
    double stiffness = 100;
    double damping = 10;
    double initialVelocity = 0; // in units of the whole distance per second

    // A spring that settles in about `response` seconds with the given damping ratio (1: no bounce).
    static Spring withResponse(double response, double dampingRatio);

    // The value after `seconds` (may overshoot 1 when under-damped); 0 before the start.
    double value(double seconds) const;
    // The time after which the value stays within `tolerance` of 1 (and its motion is at rest).
    double settlingDuration(double tolerance = 0.001) const;

    bool operator==(const Spring&) const = default;
};

} // namespace quaymark
