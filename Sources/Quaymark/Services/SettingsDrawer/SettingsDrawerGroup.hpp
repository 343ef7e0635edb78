#pragma once

#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"
#include "Services/SettingsDrawer/SettingsDrawerRecentUsePolicy.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// One group as the settings drawer shows it: a category with its tiles, the recently used tiles or
// the search results.
struct SettingsDrawerGroup {
    QString id;
    QString title;
    QList<SettingsDrawerItem> items;
    bool isAutomatic = false; // the recently used group: filled by the drawer, not draggable
    std::optional<SettingsDrawerRecentUseExpansionInfo> expansionInfo;
    QList<SettingsDrawerRecentUseSubsection> subsections;

    bool operator==(const SettingsDrawerGroup&) const = default;
};

} // namespace quaymark
