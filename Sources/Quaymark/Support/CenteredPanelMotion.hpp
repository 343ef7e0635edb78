#pragma once

#include "Models/PanelAnimationStyle.hpp"

#include <QString>

#include <array>

namespace quaymark {

class QuaymarkConfigurationStore;

// The centred panel's animation styles: their titles for the settings page and whether the centred
// animation plays at all.
namespace CenteredPanelMotion {

inline constexpr std::array allCases{CenteredPanelAnimationStyle::off, CenteredPanelAnimationStyle::butterfly,
                                     CenteredPanelAnimationStyle::curtain};

QString title(CenteredPanelAnimationStyle style);

// True only when the configuration's `centeredPanelAnimationEnabled` is on, its
// `centeredPanelAnimationStyle` is not `off` (each read in its own locked section, in that order,
// stopping at the first that fails) and the desktop does not ask for reduced motion.
bool isEnabled(const QuaymarkConfigurationStore& store);

} // namespace CenteredPanelMotion

} // namespace quaymark
