// The list of groups the settings drawer shows: the results while searching, otherwise the
// recently used group first and the categories that hold tiles, in saved order; the search index
// is built once for a list of tiles.
#include "Views/SettingsDrawer/SettingsDrawerGroupList.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace settings_drawer_group_list_test {

SettingsDrawerItem tile(const QString& id, const QString& title)
{
    SettingsDrawerItem item;
    item.id = id;
    item.title = title;
    return item;
}

struct Fixture {
    QList<SettingsDrawerItem> items = {
        tile(QStringLiteral("wifi"), QStringLiteral("Wi-Fi")),
        tile(QStringLiteral("bluetooth"), QStringLiteral("Bluetooth")),
        tile(QStringLiteral("sound"), QStringLiteral("Sound")),
        tile(QStringLiteral("displays"), QStringLiteral("Displays")),
    };
    QHash<QString, QString> categoryOf = {
        {QStringLiteral("wifi"), QStringLiteral("network")},
        {QStringLiteral("bluetooth"), QStringLiteral("network")},
        {QStringLiteral("sound"), QStringLiteral("media")},
        {QStringLiteral("displays"), QStringLiteral("media")},
    };
    QList<SettingsDrawerCategory> categories = {
        {QStringLiteral("network"), QStringLiteral("Network")},
        {QStringLiteral("empty"), QStringLiteral("Nothing Here")},
        {QStringLiteral("media"), QStringLiteral("Media")},
    };
    SettingsDrawerSearch search;

    SettingsDrawerGroupInput input()
    {
        search.setItems(items);
        SettingsDrawerGroupInput in;
        in.availableItems = items;
        in.categories = categories;
        in.effectiveCategoryID = [this](const SettingsDrawerItem& item) { return categoryOf.value(item.id); };
        in.recentTitle = QStringLiteral("Recently Used");
        in.searchResultsTitle = QStringLiteral("Search Results");
        return in;
    }
};

QStringList ids(const QList<SettingsDrawerGroup>& groups)
{
    QStringList list;
    for (const SettingsDrawerGroup& group : groups) {
        QStringList tiles;
        for (const SettingsDrawerItem& item : group.items)
            tiles.append(item.id);
        list.append(group.id + QLatin1Char(':') + tiles.join(QLatin1Char(',')));
    }
    return list;
}

SettingsDrawerRecentUseOverview overview(QStringList itemIDs)
{
    SettingsDrawerRecentUseOverview result;
    result.itemIDs = std::move(itemIDs);
    return result;
}

TEST(SettingsDrawerGroupList, WithoutASearchTheCategoriesHoldingTilesShowInSavedOrder)
{
    Fixture f;
    SettingsDrawerGroupInput input = f.input();
    EXPECT_EQ(ids(SettingsDrawerGroupList::groupedItems(input, QString(), f.search)),
              (QStringList{QStringLiteral("network:wifi,bluetooth"), QStringLiteral("media:sound,displays")}));

    input.sortCategories = [](QList<SettingsDrawerCategory> list) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    input.orderedItems = [](QList<SettingsDrawerItem> list, const QString&) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(ids(SettingsDrawerGroupList::groupedItems(input, QStringLiteral("   \n"), f.search)),
              (QStringList{QStringLiteral("media:displays,sound"), QStringLiteral("network:bluetooth,wifi")}))
        << "blanks are no search";
}

TEST(SettingsDrawerGroupList, TheRecentlyUsedGroupComesFirstWithOnlyTilesThatExist)
{
    Fixture f;
    SettingsDrawerGroupInput input = f.input();
    QSet<QString> validSeen;
    input.recentOverview = [&](const QSet<QString>& valid) {
        validSeen = valid;
        return overview({QStringLiteral("sound"), QStringLiteral("gone"), QStringLiteral("wifi")});
    };
    input.sortCategories = [](QList<SettingsDrawerCategory> list) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    const QList<SettingsDrawerGroup> groups = SettingsDrawerGroupList::groupedItems(input, QString(), f.search);
    ASSERT_FALSE(groups.isEmpty());
    EXPECT_EQ(ids(groups).front(), QStringLiteral("recent-used:sound,wifi"));
    EXPECT_TRUE(groups.front().isAutomatic);
    EXPECT_EQ(groups.front().title, QStringLiteral("Recently Used"));
    EXPECT_EQ(groups.at(1).id, QStringLiteral("media")) << "the saved order does not move the recent group";
    EXPECT_EQ(validSeen, (QSet<QString>{QStringLiteral("wifi"), QStringLiteral("bluetooth"), QStringLiteral("sound"), QStringLiteral("displays")}));

    input.recentOverview = [](const QSet<QString>&) { return overview({QStringLiteral("gone")}); };
    EXPECT_EQ(SettingsDrawerGroupList::groupedItems(input, QString(), f.search).front().id, QStringLiteral("media"))
        << "no group without a remaining tile";
}

TEST(SettingsDrawerGroupList, ASearchShowsOnlyItsResultsOrNothing)
{
    Fixture f;
    SettingsDrawerGroupInput input = f.input();
    input.recentOverview = [](const QSet<QString>&) { return overview({QStringLiteral("sound")}); };
    const QList<SettingsDrawerGroup> found = SettingsDrawerGroupList::groupedItems(input, QStringLiteral(" blu "), f.search);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front().id, QStringLiteral("settings-search-results"));
    EXPECT_EQ(found.front().title, QStringLiteral("Search Results"));
    ASSERT_FALSE(found.front().items.isEmpty());
    EXPECT_EQ(found.front().items.front().id, QStringLiteral("bluetooth"));
    EXPECT_FALSE(found.front().isAutomatic);
    EXPECT_TRUE(SettingsDrawerGroupList::groupedItems(input, QStringLiteral("zzqxj"), f.search).isEmpty());
}

TEST(SettingsDrawerGroupList, DuringATileDragTheDraftDecidesWhereTilesShow)
{
    Fixture f;
    SettingsDrawerGroupInput input = f.input();
    input.itemReorderDraft = QHash<QString, QStringList>{
        {QStringLiteral("network"), {}},
        {QStringLiteral("media"), {QStringLiteral("wifi"), QStringLiteral("sound"), QStringLiteral("unknown"), QStringLiteral("displays")}},
        {QStringLiteral("empty"), {QStringLiteral("bluetooth")}},
    };
    // The saved order would put the tiles back where they were before the drag.
    input.orderedItems = [](QList<SettingsDrawerItem> list, const QString&) {
        std::reverse(list.begin(), list.end());
        return list;
    };
    EXPECT_EQ(ids(SettingsDrawerGroupList::groupedItems(input, QString(), f.search)),
              (QStringList{QStringLiteral("empty:bluetooth"), QStringLiteral("media:wifi,sound,displays")}));
    // Without a drag the saved order applies.
    input.itemReorderDraft.reset();
    const QStringList ordered = ids(SettingsDrawerGroupList::groupedItems(input, QString(), f.search));
    input.orderedItems = {};
    QList<SettingsDrawerGroup> plain = SettingsDrawerGroupList::groupedItems(input, QString(), f.search);
    for (SettingsDrawerGroup& group : plain)
        std::reverse(group.items.begin(), group.items.end());
    EXPECT_EQ(ordered, ids(plain));
    EXPECT_NE(ordered, ids(SettingsDrawerGroupList::groupedItems(input, QString(), f.search))) << "some group has two tiles";
}

TEST(SettingsDrawerGroupList, TheIndexIsBuiltOncePerListOfTiles)
{
    Fixture f;
    f.search.setItems(f.items);
    for (const QString& query : {QStringLiteral("b"), QStringLiteral("bl"), QStringLiteral("blu")})
        EXPECT_FALSE(f.search.searchedItems(query).isEmpty()) << query.toStdString();
    f.search.setItems(f.items);
    EXPECT_EQ(f.search.indexBuildCount(), 1);
    f.items.append(tile(QStringLiteral("battery"), QStringLiteral("Battery")));
    f.search.setItems(f.items);
    EXPECT_EQ(f.search.indexBuildCount(), 2);
    EXPECT_EQ(f.search.searchedItems(QString()).size(), 5) << "an empty query lists every tile";
    EXPECT_EQ(f.search.searchedItems(QStringLiteral("batt")).front().id, QStringLiteral("battery"));
}

} // namespace settings_drawer_group_list_test
