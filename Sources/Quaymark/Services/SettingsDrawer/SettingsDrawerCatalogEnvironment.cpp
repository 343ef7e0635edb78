#include "Services/SettingsDrawer/SettingsDrawerCatalogEnvironment.hpp"

namespace quaymark {

bool showsGameControllerPane(const platform::PreferenceDomains& preferences)
{
    const auto value = preferences.read(QStringLiteral("com.apple.GameController"), QStringLiteral("showGCPrefsPane"));
    return value && value->type == platform::PreferenceValue::Type::Boolean && value->value.toBool();
}

} // namespace quaymark
