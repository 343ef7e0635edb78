#include "Support/Settings/SettingsSliderModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

bool SettingsSliderModel::isValid() const
{
    return std::isfinite(lower) && std::isfinite(upper) && std::isfinite(step) && std::isfinite(defaultValue)
        && step > 0;
}

double SettingsSliderModel::fraction(double value) const
{
    if (!(lower < upper) || !std::isfinite(value))
        return 0;
    return std::clamp((value - lower) / (upper - lower), 0.0, 1.0);
}

double SettingsSliderModel::effectiveWidth(double width) const
{
    return std::max(width, thumbSize);
}

double SettingsSliderModel::thumbCenterX(double value, double width) const
{
    return thumbSize / 2 + (effectiveWidth(width) - thumbSize) * fraction(value);
}

double SettingsSliderModel::defaultMarkerCenterX(double width) const
{
    return thumbSize / 2 + (effectiveWidth(width) - thumbSize) * defaultFraction();
}

double SettingsSliderModel::fillWidth(double value, double width) const
{
    return std::max(thumbCenterX(value, width), 3.0);
}

double SettingsSliderModel::tolerance() const
{
    return std::max(step * 0.5, 0.0001);
}

bool SettingsSliderModel::isAtDefault(double value) const
{
    return std::abs(value - defaultValue) < tolerance();
}

std::optional<double> SettingsSliderModel::valueAt(double x, double width) const
{
    if (!isValid() || !std::isfinite(x))
        return std::nullopt;
    const double span = std::max(effectiveWidth(width) - thumbSize, 1.0);
    const double position = std::clamp((x - thumbSize / 2) / span, 0.0, 1.0);
    const double raw = lower + (upper - lower) * position;
    const double stepped = lower + step * std::round((raw - lower) / step);
    // Raised to the lower bound first, then lowered to the upper one.
    return std::min(std::max(stepped, lower), upper);
}

bool SettingsSliderModel::entersDefault(double previous, double next) const
{
    return isAtDefault(next) && !isAtDefault(previous);
}

double SettingsSliderModel::incremented(double value) const
{
    return std::min(upper, value + step);
}

double SettingsSliderModel::decremented(double value) const
{
    return std::max(lower, value - step);
}

int SettingsSliderModel::displayInteger(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(truncated);
}

} // namespace quaymark
