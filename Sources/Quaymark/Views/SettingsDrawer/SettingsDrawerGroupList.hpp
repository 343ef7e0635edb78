#pragma once

#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"
#include "Services/SettingsDrawer/SettingsDrawerGroup.hpp"
#include "Services/SettingsDrawer/SettingsDrawerSearchService.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

// The drawer's search over the tiles it offers. The index is built once per list of tiles and
// kept until the list changes, so a keystroke only runs a query. Main thread.
class SettingsDrawerSearch {
public:
    // Rebuilds the index only when the tiles differ from the last ones.
    void setItems(const QList<SettingsDrawerItem>& items);
    const QList<SettingsDrawerItem>& items() const { return m_items; }
    // The query trimmed of white space and line breaks.
    static QString trimmedQuery(const QString& text);
    static bool isActive(const QString& text) { return !trimmedQuery(text).isEmpty(); }
    // The tiles for a query, best match first; every tile in catalogue order for an empty one.
    QList<SettingsDrawerItem> searchedItems(const QString& text) const;
    int indexBuildCount() const { return m_buildCount; }

private:
    QList<SettingsDrawerItem> m_items;
    QHash<QString, qsizetype> m_positions;
    std::unique_ptr<SettingsDrawerSearchService::Index> m_index;
    int m_buildCount = 0;
};

// What the list of groups is made from.
struct SettingsDrawerGroupInput {
    QList<SettingsDrawerItem> availableItems;          // catalogue order
    QList<SettingsDrawerCategory> categories;          // catalogue order
    // The category a tile is shown in (the user's move, else its own).
    std::function<QString(const SettingsDrawerItem&)> effectiveCategoryID;
    // The categories in the user's saved order; none: as given.
    std::function<QList<SettingsDrawerCategory>(QList<SettingsDrawerCategory>)> sortCategories;
    // A category's tiles in the user's saved order; none: as given.
    std::function<QList<SettingsDrawerItem>(const QList<SettingsDrawerItem>&, const QString& categoryID)> orderedItems;
    // While a tile is dragged: the draft's tile ids per category, which replace the grouping.
    std::optional<QHash<QString, QStringList>> itemReorderDraft;
    // The recently used group's overview for the valid tile ids; none: no group.
    std::function<SettingsDrawerRecentUseOverview(const QSet<QString>& validItemIDs)> recentOverview;
    QString recentTitle;
    QString searchResultsTitle;
};

namespace SettingsDrawerGroupList {

// While searching, one results group (none without results); otherwise the recently used group
// when it keeps a tile, then the categories that hold tiles, in saved order.
QList<SettingsDrawerGroup> groupedItems(const SettingsDrawerGroupInput& input, const QString& searchText,
                                        const SettingsDrawerSearch& search);

} // namespace SettingsDrawerGroupList

} // namespace quaymark
