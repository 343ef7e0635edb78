#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"

#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include <QSet>

#include <algorithm>
#include <limits>

namespace quaymark::SettingsDrawerOrdering {

namespace {

int defaultPosition(const QHash<QString, int>& positions, const QString& id)
{
    return positions.value(id, std::numeric_limits<int>::max());
}

QStringList itemIDsOf(const QList<SettingsDrawerItem>& items)
{
    QStringList ids;
    ids.reserve(items.size());
    for (const SettingsDrawerItem& item : items)
        ids.append(item.id);
    return ids;
}

QStringList catalogueCategoryIDs()
{
    QStringList ids;
    for (const SettingsDrawerCategory& category : SettingsDrawerCategoryCatalog::categories())
        ids.append(category.id);
    return ids;
}

} // namespace

QStringList mergeOrder(const QStringList& saved, const QStringList& visible)
{
    const QSet<QString> shown(visible.begin(), visible.end());
    QStringList result;
    QSet<QString> taken;
    for (const QString& id : saved) {
        if (shown.contains(id) && !taken.contains(id)) {
            taken.insert(id);
            result.append(id);
        }
    }
    for (const QString& id : visible) {
        if (!taken.contains(id)) {
            taken.insert(id);
            result.append(id);
        }
    }
    return result;
}

QString effectiveCategoryID(const SettingsDrawerItem& item, const QMap<QString, QString>& overrides)
{
    const auto found = overrides.constFind(item.id);
    if (found != overrides.constEnd() && SettingsDrawerCategoryCatalog::contains(*found))
        return *found;
    return SettingsDrawerCategoryCatalog::defaultCategoryID(item);
}

QList<SettingsDrawerItem> inDefaultOrder(QList<SettingsDrawerItem> items)
{
    const QHash<QString, int>& positions = SettingsDrawerCatalog::defaultIndexByID();
    std::stable_sort(items.begin(), items.end(), [&](const SettingsDrawerItem& a, const SettingsDrawerItem& b) {
        return defaultPosition(positions, a.id) < defaultPosition(positions, b.id);
    });
    return items;
}

QStringList visibleItemIDs(const QString& categoryID, const QMap<QString, QString>& overrides,
                           const QList<SettingsDrawerItem>& items)
{
    QList<SettingsDrawerItem> members;
    for (const SettingsDrawerItem& item : items)
        if (effectiveCategoryID(item, overrides) == categoryID)
            members.append(item);
    return itemIDsOf(inDefaultOrder(std::move(members)));
}

QMap<QString, QStringList> savedItemSections(const SettingsDrawerSavedLayout& layout,
                                             const QList<SettingsDrawerItem>& available)
{
    QMap<QString, QStringList> sections;
    for (const SettingsDrawerCategory& category : SettingsDrawerCategoryCatalog::categories()) {
        const QStringList visible = visibleItemIDs(category.id, layout.itemCategoryOverrides, available);
        sections.insert(category.id, mergeOrder(layout.itemOrderByCategory.value(category.id), visible));
    }
    return sections;
}

QStringList savedCategoryIDs(const SettingsDrawerSavedLayout& layout, const QList<SettingsDrawerItem>& available)
{
    const QMap<QString, QStringList> sections = savedItemSections(layout, available);
    QStringList withTiles;
    for (const SettingsDrawerCategory& category : SettingsDrawerCategoryCatalog::categories())
        if (!sections.value(category.id).isEmpty())
            withTiles.append(category.id);
    return mergeOrder(layout.categoryOrder, withTiles);
}

QList<SettingsDrawerItem> orderedItems(const QList<SettingsDrawerItem>& items, const QString& categoryID,
                                       const SettingsDrawerSavedLayout& layout)
{
    const QStringList saved = layout.itemOrderByCategory.value(categoryID);
    QList<SettingsDrawerItem> ordered = inDefaultOrder(items);
    if (saved.isEmpty())
        return ordered;
    QHash<QString, qsizetype> savedPosition;
    for (qsizetype i = 0; i < saved.size(); ++i)
        savedPosition.insert(saved[i], i); // a repeated id keeps its last place; both display
    // Default order already decides among tiles without a saved place; a stable sort keeps it.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const SettingsDrawerItem& a, const SettingsDrawerItem& b) {
        const auto pa = savedPosition.constFind(a.id);
        const auto pb = savedPosition.constFind(b.id);
        const bool hasA = pa != savedPosition.constEnd();
        const bool hasB = pb != savedPosition.constEnd();
        if (hasA && hasB)
            return *pa < *pb;
        return hasA && !hasB;
    });
    return ordered;
}

bool compareCategory(const SettingsDrawerCategory& a, const SettingsDrawerCategory& b, const QStringList& order)
{
    const qsizetype inA = order.indexOf(a.id);
    const qsizetype inB = order.indexOf(b.id);
    if (inA >= 0 && inB >= 0)
        return inA < inB;
    if (inA >= 0 || inB >= 0)
        return inA >= 0;
    const qsizetype last = std::numeric_limits<qsizetype>::max();
    return SettingsDrawerCategoryCatalog::position(a.id).value_or(last)
           < SettingsDrawerCategoryCatalog::position(b.id).value_or(last);
}

SettingsDrawerSavedLayout pruneSavedLayout(const SettingsDrawerSavedLayout& layout, const QList<SettingsDrawerItem>& known)
{
    const QStringList categoryIDs = catalogueCategoryIDs();
    QSet<QString> itemSet;
    for (const SettingsDrawerItem& item : known)
        itemSet.insert(item.id);

    SettingsDrawerSavedLayout pruned;
    QStringList keptCategories;
    for (const QString& id : layout.categoryOrder)
        if (categoryIDs.contains(id))
            keptCategories.append(id);
    pruned.categoryOrder = mergeOrder(keptCategories, categoryIDs);

    for (auto it = layout.itemCategoryOverrides.begin(); it != layout.itemCategoryOverrides.end(); ++it) {
        if (!itemSet.contains(it.key()) || !categoryIDs.contains(it.value()))
            continue;
        if (SettingsDrawerCategoryCatalog::defaultCategoryID(it.key()) == it.value())
            continue;
        pruned.itemCategoryOverrides.insert(it.key(), it.value());
    }

    for (const QString& category : categoryIDs) {
        const QStringList visible = visibleItemIDs(category, pruned.itemCategoryOverrides, known);
        QStringList saved;
        for (const QString& id : layout.itemOrderByCategory.value(category))
            if (itemSet.contains(id))
                saved.append(id);
        const QStringList merged = mergeOrder(saved, visible);
        if (!merged.isEmpty())
            pruned.itemOrderByCategory.insert(category, merged);
    }
    return pruned;
}

SettingsDrawerSavedLayout moveItem(const SettingsDrawerSavedLayout& layout, const SettingsDrawerItem& item,
                                   const QString& categoryID, const QList<SettingsDrawerItem>& known)
{
    if (!SettingsDrawerCategoryCatalog::contains(categoryID))
        return layout;
    SettingsDrawerSavedLayout moved = layout;
    if (SettingsDrawerCategoryCatalog::defaultCategoryID(item) == categoryID)
        moved.itemCategoryOverrides.remove(item.id);
    else
        moved.itemCategoryOverrides.insert(item.id, categoryID);

    for (auto it = moved.itemOrderByCategory.begin(); it != moved.itemOrderByCategory.end(); ++it)
        it->removeAll(item.id);
    QStringList target = mergeOrder(moved.itemOrderByCategory.value(categoryID),
                                    visibleItemIDs(categoryID, moved.itemCategoryOverrides, known));
    target.removeAll(item.id);
    target.append(item.id);
    moved.itemOrderByCategory.insert(categoryID, target);
    return moved;
}

QStringList keepingHiddenIDs(const QStringList& previous, const QStringList& updated, const QStringList& shown)
{
    const QSet<QString> shownSet(shown.begin(), shown.end());
    const QSet<QString> updatedSet(updated.begin(), updated.end());
    QStringList result = updated;
    std::optional<QString> predecessor;
    for (const QString& id : previous) {
        if (shownSet.contains(id) || updatedSet.contains(id)) {
            if (updatedSet.contains(id))
                predecessor = id;
            continue;
        }
        if (result.contains(id))
            continue;
        // Behind the id it followed, or in front when it led the list.
        const qsizetype at = predecessor ? result.indexOf(*predecessor) + 1 : 0;
        result.insert(at, id);
        predecessor = id;
    }
    return result;
}

} // namespace quaymark::SettingsDrawerOrdering
