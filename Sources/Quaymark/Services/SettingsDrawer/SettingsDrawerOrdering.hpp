#pragma once

#include "Models/SettingsDrawer/SettingsDrawerItem.hpp"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The user's arrangement of the settings drawer: category order, tile order per category and
// tiles moved out of their default category.
struct SettingsDrawerSavedLayout {
    QStringList categoryOrder;
    QMap<QString, QStringList> itemOrderByCategory; // category id -> item ids
    QMap<QString, QString> itemCategoryOverrides;   // item id -> category id

    bool operator==(const SettingsDrawerSavedLayout&) const = default;
};

// The three configuration values of a saved layout, each JSON text ("" when nothing is saved).
struct SettingsDrawerSavedLayoutTexts {
    QString categoryOrder;
    QString itemOrderByCategory;
    QString itemCategoryOverrides;

    bool operator==(const SettingsDrawerSavedLayoutTexts&) const = default;
};

// Pure functions over saved layouts and catalogue tiles. `available` is the tiles offered now;
// `known` is every tile of the catalogue (available or not).
namespace SettingsDrawerOrdering {

inline constexpr const char* kCategoryOrderKey = "Quaymark.settingsDrawerCategoryOrder.v1";
inline constexpr const char* kItemOrderByCategoryKey = "Quaymark.settingsDrawerItemOrderByCategory.v1";
inline constexpr const char* kItemCategoryOverridesKey = "Quaymark.settingsDrawerItemCategoryOverrides.v1";
// The section of a category drag's session.
inline constexpr const char* kCategoriesSection = "categories";
// Longest saved list and most saved entries kept from a text; ids longer than this are dropped.
inline constexpr qsizetype kMaximumEntries = 512;
inline constexpr qsizetype kMaximumIDLength = 256;

// Text that is not JSON of the expected shape decodes as empty; repeated ids keep their first place.
QStringList decodeCategoryOrder(const QString& text);
QMap<QString, QStringList> decodeItemOrderByCategory(const QString& text);
QMap<QString, QString> decodeItemCategoryOverrides(const QString& text);
SettingsDrawerSavedLayout decode(const SettingsDrawerSavedLayoutTexts& texts);

// Compact JSON text.
QString encode(const QStringList& order);
QString encode(const QMap<QString, QStringList>& orders);
QString encode(const QMap<QString, QString>& overrides);
SettingsDrawerSavedLayoutTexts encode(const SettingsDrawerSavedLayout& layout);

// Saved ids that are visible in saved order, then the visible ids not saved yet in visible order.
QStringList mergeOrder(const QStringList& saved, const QStringList& visible);

// The tile's override when it names a catalogue category, else its default category.
QString effectiveCategoryID(const SettingsDrawerItem& item, const QMap<QString, QString>& overrides);
// `items` sorted by default position (stable; ids without one last).
QList<SettingsDrawerItem> inDefaultOrder(QList<SettingsDrawerItem> items);
// The ids of the tiles of `items` whose effective category under `overrides` is `categoryID`,
// in default order.
QStringList visibleItemIDs(const QString& categoryID, const QMap<QString, QString>& overrides,
                           const QList<SettingsDrawerItem>& items);

// Every catalogue category id -> the ordered ids of its available tiles (empty lists included).
QMap<QString, QStringList> savedItemSections(const SettingsDrawerSavedLayout& layout,
                                             const QList<SettingsDrawerItem>& available);
// The ordered ids of the categories with at least one available tile.
QStringList savedCategoryIDs(const SettingsDrawerSavedLayout& layout, const QList<SettingsDrawerItem>& available);

// The tiles of one category in display order: saved ones by saved position, the rest after them
// in default order.
QList<SettingsDrawerItem> orderedItems(const QList<SettingsDrawerItem>& items, const QString& categoryID,
                                       const SettingsDrawerSavedLayout& layout);
// Whether category `a` goes before `b` under `order` (the saved order, or a drag's draft);
// categories named by neither follow in catalogue order, unknown ones last.
bool compareCategory(const SettingsDrawerCategory& a, const SettingsDrawerCategory& b, const QStringList& order);

// The layout cleaned against the catalogue: every catalogue category in the order, saved ones
// first; overrides only for known tiles into other catalogue categories; a tile order for every
// category with tiles. Tiles not offered at this launch keep their place and category.
SettingsDrawerSavedLayout pruneSavedLayout(const SettingsDrawerSavedLayout& layout,
                                           const QList<SettingsDrawerItem>& known);

// The layout with `item` last in `categoryID`, its override set or cleared; unchanged when the
// catalogue has no such category.
SettingsDrawerSavedLayout moveItem(const SettingsDrawerSavedLayout& layout, const SettingsDrawerItem& item,
                                   const QString& categoryID, const QList<SettingsDrawerItem>& known);

// `updated` (a new order of the tiles shown now) with the ids of `previous` that are not shown
// (`shown` lacks them) put back behind the id they followed, so absent tiles keep their place.
QStringList keepingHiddenIDs(const QStringList& previous, const QStringList& updated, const QStringList& shown);

} // namespace SettingsDrawerOrdering

} // namespace quaymark
