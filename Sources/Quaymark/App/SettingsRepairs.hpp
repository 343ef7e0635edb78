#pragma once

#include "Services/Shortcuts/ShortcutIconStore.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

namespace quaymark {

// The repairs the central state makes to stored panel settings: the built-in Trash shortcut
// while the Trash is shown, and shortcut icons kept outside the program's icon folder.
class SettingsRepairs final : public SettingsRepairSeam {
public:
    explicit SettingsRepairs(QString iconDirectory) : m_icons(std::move(iconDirectory)) {}

    bool hasBuiltInTrashShortcut(const AppSettings& settings) const override;
    AppSettings migrateTrashShortcut(AppSettings settings) const override;
    AppSettings migrateExternalIconPaths(AppSettings settings) const override;

private:
    ShortcutIconStore m_icons;
};

} // namespace quaymark
