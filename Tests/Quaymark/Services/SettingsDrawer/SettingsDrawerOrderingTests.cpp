// The settings drawer's saved arrangement: its stored texts, the displayed order of categories and
// tiles, the cleaning at every show and the move into another category.
#include "Services/SettingsDrawer/SettingsDrawerOrdering.hpp"

#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

namespace Ordering = SettingsDrawerOrdering;
using Layout = SettingsDrawerSavedLayout;

QStringList orderingIDs(const QList<SettingsDrawerItem>& items)
{
    QStringList ids;
    for (const auto& item : items)
        ids.append(item.id);
    return ids;
}

// The catalogue's tiles without these.
QList<SettingsDrawerItem> availableWithout(const QStringList& absent)
{
    QList<SettingsDrawerItem> items;
    for (const auto& item : SettingsDrawerCatalog::items())
        if (!absent.contains(item.id))
            items.append(item);
    return items;
}

const QList<SettingsDrawerItem>& known()
{
    return SettingsDrawerCatalog::items();
}

SettingsDrawerItem tile(const char* id)
{
    return *SettingsDrawerCatalog::item(QString::fromLatin1(id));
}

const QStringList kHardwareDefault{"battery", "sound", "storage", "keyboard", "trackpad", "mouse", "game-controller", "printers"};

TEST(SettingsDrawerOrdering, StoredTextsThatAreNotOfTheirShapeReadAsEmpty)
{
    struct Case {
        const char* name;
        QString text;
        QStringList order;
        QMap<QString, QStringList> orders;
        QMap<QString, QString> overrides;
    };
    const Case cases[] = {
        {"nothing saved", "", {}, {}, {}},
        {"not JSON", "{[", {}, {}, {}},
        {"an array", R"(["b","a","b",7,""])", {"b", "a"}, {}, {}},
        {"an object of lists", R"({"x":["a","b","a"],"y":[]})", {}, {{"x", {"a", "b"}}, {"y", {}}}, {}},
        {"an object of texts", R"({"mouse":"common-actions"})", {}, {}, {{"mouse", "common-actions"}}},
        {"a list where texts belong", R"({"x":["a"],"mouse":"y"})", {}, {}, {}},
        {"a scalar", "42", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ordering::decodeCategoryOrder(c.text), c.order);
        EXPECT_EQ(Ordering::decodeItemOrderByCategory(c.text), c.orders);
        EXPECT_EQ(Ordering::decodeItemCategoryOverrides(c.text), c.overrides);
    }
    const QString huge = QString(Ordering::kMaximumIDLength + 1, u'a');
    EXPECT_EQ(Ordering::decodeCategoryOrder(QStringLiteral("[\"%1\",\"ok\"]").arg(huge)), QStringList{"ok"});
}

TEST(SettingsDrawerOrdering, AWrittenLayoutReadsBackTheSameAndCompact)
{
    const Layout layout{{"hardware-devices", "common-actions"},
                        {{"common-actions", {"sleep", "restart"}}, {"hardware-devices", {}}},
                        {{"mouse", "common-actions"}}};
    const auto texts = Ordering::encode(layout);
    EXPECT_EQ(texts.categoryOrder, R"(["hardware-devices","common-actions"])");
    EXPECT_EQ(texts.itemCategoryOverrides, R"({"mouse":"common-actions"})");
    EXPECT_EQ(Ordering::decode(texts), layout);
    EXPECT_EQ(Ordering::decode({}), Layout{});
}

TEST(SettingsDrawerOrdering, MergeKeepsSavedVisibleIDsThenAppendsNewOnes)
{
    struct Case {
        QStringList saved;
        QStringList visible;
        QStringList merged;
    };
    const Case cases[] = {
        {{"c", "x", "a"}, {"a", "b", "c"}, {"c", "a", "b"}},
        {{}, {"a", "b"}, {"a", "b"}},
        {{"a", "b"}, {}, {}},
        {{"b", "a", "b"}, {"a", "b"}, {"b", "a"}},
        {{"b"}, {"a", "a", "b"}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.join(',').toStdString());
        EXPECT_EQ(Ordering::mergeOrder(c.saved, c.visible), c.merged);
    }
}

TEST(SettingsDrawerOrdering, SectionsFollowTheSavedOrderThenTheDefaultOrder)
{
    const Layout none;
    const auto sections = Ordering::savedItemSections(none, known());
    ASSERT_EQ(sections.size(), 7);
    EXPECT_EQ(sections.value("hardware-devices"), kHardwareDefault);

    Layout saved;
    saved.itemOrderByCategory["hardware-devices"] = {"printers", "gone", "sound"};
    saved.itemCategoryOverrides["wifi"] = "hardware-devices";
    saved.itemCategoryOverrides["vpn"] = "no-such-category";
    const auto available = availableWithout({"mouse"});
    const QStringList hardware = Ordering::savedItemSections(saved, available).value("hardware-devices");
    EXPECT_EQ(hardware, (QStringList{"printers", "sound", "battery", "storage", "keyboard", "trackpad", "game-controller",
                                     "wifi"}));
    EXPECT_TRUE(Ordering::savedItemSections(saved, available).value("network-connections").contains("vpn"))
        << "an override into no category is ignored";
    EXPECT_EQ(Ordering::effectiveCategoryID(tile("vpn"), saved.itemCategoryOverrides), "network-connections");
    EXPECT_EQ(Ordering::effectiveCategoryID(tile("wifi"), saved.itemCategoryOverrides), "hardware-devices");

    // The tiles of a category as displayed: the same rule over item values.
    QList<SettingsDrawerItem> shown;
    for (const char* id : {"battery", "sound", "printers", "trackpad"})
        shown.append(tile(id));
    EXPECT_EQ(orderingIDs(Ordering::orderedItems(shown, "hardware-devices", saved)),
              (QStringList{"printers", "sound", "battery", "trackpad"}));
    EXPECT_EQ(orderingIDs(Ordering::orderedItems({tile("trackpad"), tile("battery")}, "hardware-devices", {})),
              (QStringList{"battery", "trackpad"}));

    // A category whose tiles all moved away is not listed.
    Layout emptied;
    for (const QString& id : Ordering::visibleItemIDs("accounts-passwords", {}, known()))
        emptied.itemCategoryOverrides[id] = "common-actions";
    emptied.categoryOrder = {"accounts-passwords", "hardware-devices"};
    const QStringList categories = Ordering::savedCategoryIDs(emptied, known());
    EXPECT_FALSE(categories.contains("accounts-passwords"));
    EXPECT_EQ(categories.front(), "hardware-devices");
    EXPECT_EQ(categories.size(), 6);
}

TEST(SettingsDrawerOrdering, CategoriesSortBySavedPlaceThenCatalogue)
{
    const SettingsDrawerCategory common{"common-actions", ""};
    const SettingsDrawerCategory network{"network-connections", ""};
    const SettingsDrawerCategory hardware{"hardware-devices", ""};
    const SettingsDrawerCategory stray{"stray", ""};
    struct Case {
        SettingsDrawerCategory a;
        SettingsDrawerCategory b;
        QStringList order;
        bool aFirst;
    };
    const Case cases[] = {
        {network, common, {"network-connections", "common-actions"}, true},
        {common, network, {"network-connections", "common-actions"}, false},
        {hardware, common, {"hardware-devices"}, true},
        {common, hardware, {"hardware-devices"}, false},
        {common, network, {}, true},
        {network, common, {}, false},
        {stray, common, {}, false},
        {common, stray, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a.id + " vs " + c.b.id + " under " + c.order.join(',')).toStdString());
        EXPECT_EQ(Ordering::compareCategory(c.a, c.b, c.order), c.aFirst);
    }
}

TEST(SettingsDrawerOrdering, CleaningKeepsTheChoicesForTilesAbsentAtThisLaunch)
{
    Layout firstShow;
    Layout mouseAway;
    mouseAway.itemOrderByCategory["hardware-devices"] = {"mouse", "printers"};
    mouseAway.itemCategoryOverrides["game-controller"] = "common-actions";
    Layout stale;
    stale.categoryOrder = {"gone", "network-connections", "network-connections"};
    stale.itemCategoryOverrides = {{"sound", "hardware-devices"}, {"wifi", "nowhere"}, {"gone", "common-actions"}};
    stale.itemOrderByCategory = {{"gone-category", {"sound"}}, {"hardware-devices", {"gone", "sound"}}};

    // The first show writes every category and the default tile orders.
    const Layout pruned = Ordering::pruneSavedLayout(firstShow, known());
    ASSERT_EQ(pruned.categoryOrder.size(), 7);
    EXPECT_EQ(pruned.categoryOrder.front(), "common-actions");
    ASSERT_EQ(pruned.itemOrderByCategory.size(), 7);
    EXPECT_EQ(pruned.itemOrderByCategory.value("hardware-devices"), kHardwareDefault);
    EXPECT_TRUE(pruned.itemCategoryOverrides.isEmpty());
    EXPECT_EQ(Ordering::pruneSavedLayout(pruned, known()), pruned) << "cleaning twice changes nothing";

    // A mouse that was not attached at this launch keeps its first place and the controller
    // tile its category, although neither is offered now.
    const Layout kept = Ordering::pruneSavedLayout(mouseAway, known());
    EXPECT_EQ(kept.itemOrderByCategory.value("hardware-devices").mid(0, 2), (QStringList{"mouse", "printers"}));
    EXPECT_EQ(kept.itemCategoryOverrides.value("game-controller"), "common-actions");
    const auto offered = availableWithout({"mouse", "game-controller"});
    EXPECT_EQ(Ordering::savedItemSections(kept, offered).value("hardware-devices").front(), "printers")
        << "hidden while absent";
    EXPECT_EQ(Ordering::savedItemSections(kept, known()).value("hardware-devices").front(), "mouse")
        << "back in its place when attached";
    EXPECT_TRUE(Ordering::savedItemSections(kept, known()).value("common-actions").contains("game-controller"));

    // Unknown ids go; an override into the tile's own default category goes.
    const Layout cleaned = Ordering::pruneSavedLayout(stale, known());
    EXPECT_EQ(cleaned.categoryOrder.front(), "network-connections");
    EXPECT_EQ(cleaned.categoryOrder.size(), 7);
    EXPECT_TRUE(cleaned.itemCategoryOverrides.isEmpty());
    EXPECT_FALSE(cleaned.itemOrderByCategory.contains("gone-category"));
    EXPECT_EQ(cleaned.itemOrderByCategory.value("hardware-devices").front(), "sound");
    EXPECT_FALSE(cleaned.itemOrderByCategory.value("hardware-devices").contains("gone"));
}

TEST(SettingsDrawerOrdering, MovingATilePutsItLastInTheTargetCategory)
{
    struct Case {
        const char* name;
        const char* itemID;
        const char* category;
        std::optional<QString> override;
        QStringList targetTail;
    };
    Layout start;
    start.itemCategoryOverrides["sound"] = "common-actions";
    start.itemOrderByCategory["common-actions"] = {"sound", "sleep"};
    start.itemOrderByCategory["hardware-devices"] = {"printers", "battery"};
    const Case cases[] = {
        {"into another category", "battery", "network-connections", QString("network-connections"),
         {"airdrop-handoff", "sharing", "battery"}},
        {"back into its default one", "sound", "hardware-devices", std::nullopt, {"game-controller", "sound"}},
        {"within its category", "printers", "hardware-devices", std::nullopt, {"game-controller", "printers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Layout moved = Ordering::moveItem(start, tile(c.itemID), QString::fromLatin1(c.category), known());
        const QString id = QString::fromLatin1(c.itemID);
        EXPECT_EQ(moved.itemCategoryOverrides.contains(id) ? std::optional(moved.itemCategoryOverrides.value(id)) : std::nullopt,
                  c.override);
        const QStringList target = moved.itemOrderByCategory.value(QString::fromLatin1(c.category));
        EXPECT_EQ(target.mid(target.size() - c.targetTail.size()), c.targetTail);
        EXPECT_EQ(target.count(id), 1);
        for (auto it = moved.itemOrderByCategory.begin(); it != moved.itemOrderByCategory.end(); ++it) {
            if (it.key() != QString::fromLatin1(c.category)) {
                EXPECT_FALSE(it->contains(id)) << it.key().toStdString();
            }
        }
    }
    // The others keep their relative order; a list emptied by the move stays.
    const Layout moved = Ordering::moveItem(start, tile("sound"), "network-connections", known());
    EXPECT_EQ(moved.itemOrderByCategory.value("common-actions"), QStringList{"sleep"});
    EXPECT_EQ(Ordering::moveItem(start, tile("sound"), "no-such-category", known()), start);
}

TEST(SettingsDrawerOrdering, AHiddenIDReturnsBehindTheIDItFollowed)
{
    struct Case {
        QStringList previous;
        QStringList updated;
        QStringList shown;
        QStringList result;
    };
    const Case cases[] = {
        {{"a", "H", "b"}, {"b", "a"}, {"a", "b"}, {"b", "a", "H"}},
        {{"H", "a", "b"}, {"b", "a"}, {"a", "b"}, {"H", "b", "a"}},
        {{"a", "H", "K", "b"}, {"b", "a"}, {"a", "b"}, {"b", "a", "H", "K"}},
        {{"a", "b"}, {"b", "a"}, {"a", "b"}, {"b", "a"}},
        {{"a", "x"}, {"a"}, {"a", "x"}, {"a"}}, // x moved away: not put back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous.join(',').toStdString());
        EXPECT_EQ(Ordering::keepingHiddenIDs(c.previous, c.updated, c.shown), c.result);
    }
}

} // namespace
} // namespace quaymark
