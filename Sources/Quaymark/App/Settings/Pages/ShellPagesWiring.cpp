#include "App/Settings/SettingsPagesWiring.hpp"

#include "App/AppDelegate.hpp"

namespace quaymark {

void SettingsPagesWiring::addShell(SettingsPageRegistry& registry, AppDelegate& delegate)
{
    static_cast<void>(registry);
    static_cast<void>(delegate);
}

} // namespace quaymark
