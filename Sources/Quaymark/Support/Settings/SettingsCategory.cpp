#include "Support/Settings/SettingsCategory.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString toRaw(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general: return QStringLiteral("general");
    case SettingsCategory::appearance: return QStringLiteral("appearance");
    case SettingsCategory::permissions: return QStringLiteral("permissions");
    case SettingsCategory::dock: return QStringLiteral("dock");
    case SettingsCategory::browser: return QStringLiteral("browser");
    case SettingsCategory::advanced: return QStringLiteral("advanced");
    case SettingsCategory::acknowledgements: return QStringLiteral("acknowledgements");
    case SettingsCategory::about: return QStringLiteral("about");
    }
    return {};
}

const QList<SettingsCategory>& allSettingsCategories()
{
    static const QList<SettingsCategory> all{
        SettingsCategory::general,  SettingsCategory::appearance, SettingsCategory::permissions,
        SettingsCategory::dock,     SettingsCategory::browser,    SettingsCategory::advanced,
        SettingsCategory::acknowledgements, SettingsCategory::about,
    };
    return all;
}

QString settingsCategoryTitle(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::general: return QuaymarkL10n::string("settings.category.general", "General");
    case SettingsCategory::appearance: return QuaymarkL10n::string("settings.category.appearance", "Appearance");
    case SettingsCategory::permissions: return QuaymarkL10n::string("settings.category.permissions", "Permissions");
    case SettingsCategory::dock: return QuaymarkL10n::string("settings.category.dock", "Dock");
    case SettingsCategory::browser: return QuaymarkL10n::string("settings.category.browser", "Tabs & AI Chats");
    case SettingsCategory::advanced: return QuaymarkL10n::string("settings.category.advanced", "Advanced");
    case SettingsCategory::acknowledgements: return QuaymarkL10n::string("settings.category.credits", "Credits");
    case SettingsCategory::about: return QuaymarkL10n::string("settings.category.about", "About");
    }
    return {};
}

std::optional<QString> settingsCategorySubtitle(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::permissions:
        return QuaymarkDesktopWords::text(
            QStringLiteral("settings.category.permissions.description"),
            QStringLiteral("Permissions are used only for features you choose. Window, file, and app data stays on your Mac."),
            QStringLiteral("Permissions are used only for features you choose. Window, file, and app data stays on this computer."));
    case SettingsCategory::dock:
        return QuaymarkL10n::string("settings.category.dock.description",
                                    "Your apps, websites, folders, and running apps in one place");
    case SettingsCategory::browser:
        return QuaymarkL10n::string("settings.category.browser.description",
                                    "View and manage browser tabs and AI conversations");
    default:
        return std::nullopt;
    }
}

std::optional<QString> settingsCategoryFeatureToggleTitle(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::dock: return QuaymarkL10n::string("settings.dock.enable", "Enable Dock");
    case SettingsCategory::browser: return QuaymarkL10n::string("settings.browser.enable", "Enable Tabs & AI Chats");
    default: return std::nullopt;
    }
}

const QList<SettingsSidebarRow>& settingsSidebarRows()
{
    static const QList<SettingsSidebarRow> rows{
        {SettingsCategory::general, QStringLiteral("gearshape"), 15, false},
        {SettingsCategory::appearance, QStringLiteral("circle.lefthalf.filled"), 16, false},
        {SettingsCategory::permissions, QStringLiteral("lock.app.dashed"), 16, true},
        {SettingsCategory::dock, QStringLiteral("square.grid.3x2.fill"), 11, true},
        {SettingsCategory::browser, QStringLiteral("sidebar.leading"), 13, false},
        {SettingsCategory::advanced, QStringLiteral("slider.horizontal.3"), 15, true},
        {SettingsCategory::acknowledgements, QStringLiteral("heart"), 15, true},
        {SettingsCategory::about, QStringLiteral("info.circle"), 16, false},
    };
    return rows;
}

} // namespace quaymark
