#include "App/SettingsRepairs.hpp"

#include "Services/Trash/TrashShortcut.hpp"

namespace quaymark {

bool SettingsRepairs::hasBuiltInTrashShortcut(const AppSettings& settings) const
{
    return TrashShortcut::containsTrashShortcut(settings);
}

AppSettings SettingsRepairs::migrateTrashShortcut(AppSettings settings) const
{
    TrashShortcut::migrate(settings);
    return settings;
}

AppSettings SettingsRepairs::migrateExternalIconPaths(AppSettings settings) const
{
    return m_icons.migrateExternalIconPaths(std::move(settings));
}

} // namespace quaymark
