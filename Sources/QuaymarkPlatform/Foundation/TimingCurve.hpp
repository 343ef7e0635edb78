#pragma once

namespace quaymark {

// A timing curve mapping a time fraction 0...1 to a progress: linear or a cubic Bézier through
// (0, 0) and (1, 1) with two control points, as the platform's media timing functions are.
class TimingCurve {
public:
    constexpr TimingCurve() = default;
    static constexpr TimingCurve linear() { return TimingCurve(); }
    static constexpr TimingCurve easeIn() { return cubicBezier(0.42, 0, 1, 1); }
    static constexpr TimingCurve easeOut() { return cubicBezier(0, 0, 0.58, 1); }
    static constexpr TimingCurve easeInOut() { return cubicBezier(0.42, 0, 0.58, 1); }
    // The x coordinates are kept in 0...1 so the curve is a function of time.
    static constexpr TimingCurve cubicBezier(double x1, double y1, double x2, double y2)
    {
        TimingCurve curve;
        curve.m_bezier = true;
        curve.m_x1 = clampUnit(x1);
        curve.m_y1 = y1;
        curve.m_x2 = clampUnit(x2);
        curve.m_y2 = y2;
        return curve;
    }

    // t is clamped to 0...1 (not a number counts as 0); the result may leave 0...1 where a control
    // point's y does.
    double value(double t) const;

    bool operator==(const TimingCurve&) const = default;

private:
    static constexpr double clampUnit(double v) { return v != v ? 0 : v < 0 ? 0 : v > 1 ? 1 : v; }

    bool m_bezier = false;
    double m_x1 = 0, m_y1 = 0, m_x2 = 1, m_y2 = 1;
};

} // namespace quaymark
