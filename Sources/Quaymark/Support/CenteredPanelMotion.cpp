#include "Support/CenteredPanelMotion.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/QuaymarkMotion.hpp"

namespace quaymark::CenteredPanelMotion {

QString title(CenteredPanelAnimationStyle style)
{
    switch (style) {
    case CenteredPanelAnimationStyle::off:
        return QuaymarkL10n::string("settings.panel.animation.off", "Off");
    case CenteredPanelAnimationStyle::butterfly:
        return QuaymarkL10n::string("settings.panel.animation.centered.butterfly", "Butterfly");
    case CenteredPanelAnimationStyle::curtain:
        return QuaymarkL10n::string("settings.panel.animation.centered.curtain", "Curtain");
    }
    return {};
}

bool isEnabled(const QuaymarkConfigurationStore& store)
{
    if (!store.withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.centeredPanelAnimationEnabled; }))
        return false;
    if (store.withConfiguration([](const QuaymarkConfiguration& c) { return c.appearance.centeredPanelAnimationStyle; })
        == CenteredPanelAnimationStyle::off)
        return false;
    return !QuaymarkMotion::reduceMotion();
}

} // namespace quaymark::CenteredPanelMotion
