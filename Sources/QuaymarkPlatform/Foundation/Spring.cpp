#include "Foundation/Spring.hpp"

#include <cmath>
#include <numbers>

namespace quaymark {

namespace {
struct Normalised {
    double omega; // undamped angular frequency
    double zeta;  // damping ratio
    double velocity;
};
Normalised normalised(const Spring& spring)
{
    const double mass = std::isfinite(spring.mass) && spring.mass > 0 ? spring.mass : 1;
    const double stiffness = std::isfinite(spring.stiffness) && spring.stiffness > 0 ? spring.stiffness : 1;
    const double damping = std::isfinite(spring.damping) && spring.damping > 0 ? spring.damping : 0;
    const double velocity = std::isfinite(spring.initialVelocity) ? spring.initialVelocity : 0;
    const double omega = std::sqrt(stiffness / mass);
    return {omega, damping / (2 * std::sqrt(stiffness * mass)), velocity};
}
// Displacement from the target (starts at -1) and its rate.
void state(const Normalised& n, double t, double& x, double& v)
{
    const double x0 = -1;
    const double v0 = n.velocity;
    const double w = n.omega;
    if (n.zeta < 1) {
        const double wd = w * std::sqrt(1 - n.zeta * n.zeta);
        const double a = x0;
        const double b = (v0 + n.zeta * w * x0) / wd;
        const double e = std::exp(-n.zeta * w * t);
        const double c = std::cos(wd * t), s = std::sin(wd * t);
        x = e * (a * c + b * s);
        v = e * ((b * wd - n.zeta * w * a) * c - (a * wd + n.zeta * w * b) * s);
    } else if (n.zeta == 1) {
        const double b = v0 + w * x0;
        const double e = std::exp(-w * t);
        x = e * (x0 + b * t);
        v = e * (b - w * (x0 + b * t));
    } else {
        const double root = w * std::sqrt(n.zeta * n.zeta - 1);
        const double r1 = -n.zeta * w + root, r2 = -n.zeta * w - root;
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
    }
}
} // namespace

Spring Spring::withResponse(double response, double dampingRatio)
{
    const double period = std::isfinite(response) && response > 0 ? response : 0.5;
    const double ratio = std::isfinite(dampingRatio) && dampingRatio > 0 ? dampingRatio : 1;
    const double omega = 2 * std::numbers::pi / period;
    return Spring{1, omega * omega, 2 * ratio * omega, 0};
}

double Spring::value(double seconds) const
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    double x = 0, v = 0;
    state(normalised(*this), seconds, x, v);
    return 1 + x;
}

double Spring::settlingDuration(double tolerance) const
{
    const Normalised n = normalised(*this);
    const double epsilon = std::isfinite(tolerance) && tolerance > 0 ? tolerance : 0.001;
    if (n.zeta <= 0)
        return 0; // an undamped spring never settles; it takes the instant path
    // Step forward until position and rate stay small for a while.
    const double step = 1.0 / 240;
    double restSince = -1;
    for (double t = 0; t < 60; t += step) {
        double x = 0, v = 0;
        state(n, t, x, v);
        if (std::abs(x) < epsilon && std::abs(v) < epsilon * n.omega) {
            if (restSince < 0)
                restSince = t;
            if (t - restSince > 0.05)
                return restSince;
        } else {
            restSince = -1;
        }
    }
    return 60;
}

} // namespace quaymark
