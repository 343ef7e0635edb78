#include "Foundation/TimingCurve.hpp"

#include <cmath>

namespace quaymark {

namespace {
double bezier(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
double bezierSlope(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}
} // namespace

double TimingCurve::value(double t) const
{
    if (!std::isfinite(t) || t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    if (!m_bezier)
        return t;
    // Solve x(s) = t for the curve parameter: Newton first, bisection when the slope is flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, m_x1, m_x2) - t;
        if (std::abs(error) < 1e-9)
            return bezier(s, m_y1, m_y2);
        const double slope = bezierSlope(s, m_x1, m_x2);
        if (std::abs(slope) < 1e-6)
            break;
        s -= error / slope;
    }
    double low = 0, high = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, m_x1, m_x2);
        if (std::abs(x - t) < 1e-9)
            break;
        (x < t ? low : high) = s;
        s = (low + high) / 2;
    }
    return bezier(s, m_y1, m_y2);
}

} // namespace quaymark
