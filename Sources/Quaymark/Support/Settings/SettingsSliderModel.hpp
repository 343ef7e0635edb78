#pragma once

#include <optional>

namespace quaymark {

// Geometry and stepping of the settings slider, in points along the slider's width.
// Positions are measured from the slider's leading edge; the thumb's edges touch the ends at the bounds.
struct SettingsSliderModel {
    double lower = 0;
    double upper = 1;
    double step = 1;
    double defaultValue = 0;
    double thumbSize = 15;
    double defaultMarkerSize = 5;

    // Step greater than 0 and every number finite: stepping and the integer texts need both.
    bool isValid() const;

    // Value and default as fractions of the range, clamped to 0...1 (0 for an empty range).
    double fraction(double value) const;
    double defaultFraction() const { return fraction(defaultValue); }

    // The width positions are laid out in: at least the thumb.
    double effectiveWidth(double width) const;
    double thumbCenterX(double value, double width) const;
    double defaultMarkerCenterX(double width) const;
    // The accent fill runs from the leading edge to the thumb's centre, at least 3 points.
    double fillWidth(double value, double width) const;

    double tolerance() const;
    bool isAtDefault(double value) const;

    // The value a press or drag at `x` sets: snapped to the step counted from the lower bound,
    // halves away from zero, then clamped into the range. nullopt for an invalid model.
    std::optional<double> valueAt(double x, double width) const;

    // True when a drag moved the value onto the default from outside the tolerance: one haptic tick.
    bool entersDefault(double previous, double next) const;

    // Accessibility increment and decrement: one step, bounded by the range, not snapped to the grid.
    double incremented(double value) const;
    double decremented(double value) const;

    // A value as the integer the texts show: truncated toward zero, saturated at the int range.
    static int displayInteger(double value);
};

} // namespace quaymark
