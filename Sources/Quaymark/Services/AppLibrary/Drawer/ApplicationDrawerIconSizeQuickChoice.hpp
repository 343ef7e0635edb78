#pragma once

#include <QString>

#include <array>

namespace quaymark {

// The drawer's quick icon sizes, in menu order.
enum class ApplicationDrawerIconSizeQuickChoice { small, normal, large };

namespace ApplicationDrawerIconSizeQuickChoices {

constexpr double kMinimumIconSize = 48;
constexpr double kMaximumIconSize = 72;

constexpr std::array<ApplicationDrawerIconSizeQuickChoice, 3> all{
    ApplicationDrawerIconSizeQuickChoice::small, ApplicationDrawerIconSizeQuickChoice::normal,
    ApplicationDrawerIconSizeQuickChoice::large};

// 48, 60 or 72 points.
double iconSize(ApplicationDrawerIconSizeQuickChoice choice);
// "Small", "Default" or "Large", looked up on every call.
QString title(ApplicationDrawerIconSizeQuickChoice choice);
// "Icon Size": the submenu of the choices.
QString menuTitle();
// True when the choice's size differs by less than 0.5 from the setting clamped to 48...72.
bool isSelected(ApplicationDrawerIconSizeQuickChoice choice, double iconSizeSetting);

} // namespace ApplicationDrawerIconSizeQuickChoices

} // namespace quaymark
