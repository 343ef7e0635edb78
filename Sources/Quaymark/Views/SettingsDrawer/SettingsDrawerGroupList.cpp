#include "Views/SettingsDrawer/SettingsDrawerGroupList.hpp"

#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

namespace quaymark {

void SettingsDrawerSearch::setItems(const QList<SettingsDrawerItem>& items)
{
    if (m_index && items == m_items)
        return;
    m_items = items;
    m_positions.clear();
    QList<SettingsDrawerSearchService::Document> documents;
    documents.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SettingsDrawerItem& item = items.at(i);
        m_positions.insert(item.id, i);
        documents.append({item.id, item.title, item.settingsID, item.prefPaneName});
    }
    m_index = std::make_unique<SettingsDrawerSearchService::Index>(documents);
    ++m_buildCount;
}

QString SettingsDrawerSearch::trimmedQuery(const QString& text)
{
    return text.trimmed();
}

QList<SettingsDrawerItem> SettingsDrawerSearch::searchedItems(const QString& text) const
{
    const QString query = trimmedQuery(text);
    if (query.isEmpty() || !m_index)
        return m_items;
    QList<SettingsDrawerItem> results;
    for (const SettingsDrawerSearchService::Document& document : m_index->search(query)) {
        const auto position = m_positions.constFind(document.id);
        if (position != m_positions.constEnd())
            results.append(m_items.at(*position));
    }
    return results;
}

QList<SettingsDrawerGroup> SettingsDrawerGroupList::groupedItems(const SettingsDrawerGroupInput& input, const QString& searchText,
                                                                 const SettingsDrawerSearch& search)
{
    if (SettingsDrawerSearch::isActive(searchText)) {
        QList<SettingsDrawerItem> results = search.searchedItems(searchText);
        if (results.isEmpty())
            return {};
        SettingsDrawerGroup group;
        group.id = SettingsDrawerViewRules::searchResultsGroupID;
        group.title = input.searchResultsTitle;
        group.items = std::move(results);
        return {group};
    }

    QHash<QString, SettingsDrawerItem> byID;
    byID.reserve(input.availableItems.size());
    for (const SettingsDrawerItem& item : input.availableItems)
        byID.insert(item.id, item);

    QHash<QString, QList<SettingsDrawerItem>> byCategory;
    if (input.itemReorderDraft) {
        for (auto section = input.itemReorderDraft->constBegin(); section != input.itemReorderDraft->constEnd(); ++section) {
            QList<SettingsDrawerItem>& tiles = byCategory[section.key()];
            for (const QString& id : section.value())
                if (const auto found = byID.constFind(id); found != byID.constEnd())
                    tiles.append(*found);
        }
    } else {
        for (const SettingsDrawerItem& item : input.availableItems)
            byCategory[input.effectiveCategoryID ? input.effectiveCategoryID(item) : QString()].append(item);
    }

    QList<SettingsDrawerGroup> groups;
    if (input.recentOverview) {
        QSet<QString> valid;
        valid.reserve(byID.size());
        for (auto it = byID.constBegin(); it != byID.constEnd(); ++it)
            valid.insert(it.key());
        const SettingsDrawerRecentUseOverview overview = input.recentOverview(valid);
        SettingsDrawerGroup recent;
        for (const QString& id : overview.itemIDs)
            if (const auto found = byID.constFind(id); found != byID.constEnd())
                recent.items.append(*found);
        if (!recent.items.isEmpty()) {
            recent.id = SettingsDrawerViewRules::recentGroupID;
            recent.title = input.recentTitle;
            recent.isAutomatic = true;
            recent.expansionInfo = overview.expansion;
            recent.subsections = overview.subsections;
            groups.append(std::move(recent));
        }
    }

    QList<SettingsDrawerCategory> categories;
    for (const SettingsDrawerCategory& category : input.categories)
        if (!byCategory.value(category.id).isEmpty())
            categories.append(category);
    if (input.sortCategories)
        categories = input.sortCategories(std::move(categories));
    for (const SettingsDrawerCategory& category : categories) {
        const QList<SettingsDrawerItem> tiles = byCategory.value(category.id);
        SettingsDrawerGroup group;
        group.id = category.id;
        group.title = category.title;
        // During a tile drag the draft is the order shown; the saved order would undo its moves.
        group.items = input.orderedItems && !input.itemReorderDraft ? input.orderedItems(tiles, category.id) : tiles;
        if (!group.items.isEmpty())
            groups.append(std::move(group));
    }
    return groups;
}

} // namespace quaymark
