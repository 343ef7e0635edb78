#pragma once

#include "Models/RunningAppsList/RunningStatusLightState.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QRectF>

class QPainter;

namespace quaymark {

// Draws the running light of an application into a rectangle (8 x 3 points under an icon).
class RunningStatusLightRenderer {
public:
    RunningStatusLightRenderer() = delete;

    static void draw(QPainter& painter, const RunningStatusLightState& state, const QRectF& rect,
                     const QuaymarkColorEnvironment& environment);
    // In the application's current appearance.
    static void draw(QPainter& painter, const RunningStatusLightState& state, const QRectF& rect);

    // The colours, for the views and tests that draw the light.
    static QColor runningColor();
    static QColor disconnectedColor(const QuaymarkColorEnvironment& environment);
    static QColor autoQuitFillColor();
    static const QuaymarkThemeColor& autoQuitBorderColor();
    // The share of the fill a countdown fraction gives: 0 for a NaN or a negative fraction, at most 1.
    static double clampedFraction(double fraction);
};

} // namespace quaymark
