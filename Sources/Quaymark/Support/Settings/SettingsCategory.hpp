#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// The pages of the settings window, in sidebar order.
enum class SettingsCategory {
    general,
    appearance,
    permissions,
    dock,
    browser,
    advanced,
    acknowledgements,
    about,
};

QString toRaw(SettingsCategory category);

// Every page in sidebar order.
const QList<SettingsCategory>& allSettingsCategories();

// Localised texts, looked up anew on each call.
QString settingsCategoryTitle(SettingsCategory category);
std::optional<QString> settingsCategorySubtitle(SettingsCategory category);
// Only Dock and Tabs & AI Chats have a feature switch.
std::optional<QString> settingsCategoryFeatureToggleTitle(SettingsCategory category);

// One row of the settings sidebar.
struct SettingsSidebarRow {
    SettingsCategory category;
    QString symbolName;  // drawn in a 22-point box
    double iconPointSize; // per symbol, so they look alike
    bool hasDividerAbove;
    bool operator==(const SettingsSidebarRow&) const = default;
};

// The sidebar's rows, every page in order; dividers split them into five groups.
const QList<SettingsSidebarRow>& settingsSidebarRows();

} // namespace quaymark
