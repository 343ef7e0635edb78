#include "Simulated/SimulatedDesktopAppearance.hpp"

namespace quaymark::platform {

void SimulatedDesktopAppearance::setPreferences(const AppearancePreferences& preferences)
{
    if (preferences == m_preferences)
        return;
    m_preferences = preferences;
    Q_EMIT changed();
}

void SimulatedDesktopAppearance::setColorScheme(ColorScheme scheme)
{
    AppearancePreferences next = m_preferences;
    next.colorScheme = scheme;
    setPreferences(next);
}

void SimulatedDesktopAppearance::setReducesMotion(std::optional<bool> reduces)
{
    AppearancePreferences next = m_preferences;
    next.reducesMotion = reduces;
    setPreferences(next);
}

} // namespace quaymark::platform
