// The settings drawer's table of tiles and categories, and which tiles a machine offers.
#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include "Services/QuickSwitches/VeroVavoroItem.hpp"
#include "Services/SettingsDrawer/SettingsDrawerCatalogEnvironment.hpp"

#include "Platform/System/InMemoryPreferenceDomains.hpp"

#include <QSet>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

namespace Catalog = SettingsDrawerCatalog;
namespace Categories = SettingsDrawerCategoryCatalog;

QStringList catalogIDs(const QList<SettingsDrawerItem>& items)
{
    QStringList ids;
    for (const auto& item : items)
        ids.append(item.id);
    return ids;
}

// A machine with these panes (anchor-free ids), older pane files and devices.
Catalog::Environment machine(QSet<QString> panes = {}, QSet<QString> legacyPanes = {}, bool mouse = false,
                             bool gameControllerPane = false)
{
    Catalog::Environment environment;
    environment.supports = [panes](const QString& id) { return panes.contains(id); };
    environment.hasLegacyPane = [legacyPanes](const QString& name) { return legacyPanes.contains(name); };
    environment.hasMouse = [mouse] { return mouse; };
    environment.showsGameControllerPane = [gameControllerPane] { return gameControllerPane; };
    return environment;
}

class SettingsDrawerCatalogTest : public ::testing::Test {
protected:
    // Each case starts as a launch does: the machine's environment installed afresh.
    void SetUp() override { Catalog::installEnvironment(Catalog::machineEnvironment()); }
    void TearDown() override { Catalog::installEnvironment(Catalog::machineEnvironment()); }
};

TEST_F(SettingsDrawerCatalogTest, QuickSwitchesComeFirstThenTheFixedTilesEachWithOneDefaultPlace)
{
    const auto& items = Catalog::items();
    ASSERT_EQ(items.size(), 58);
    const auto& switches = VeroVavoroItem::catalog();
    ASSERT_EQ(switches.size(), 12);
    for (qsizetype i = 0; i < switches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].id, QStringLiteral("only-switch-") + toRaw(switches[i].kind));
        EXPECT_EQ(items[i].title, switches[i].title);
        EXPECT_EQ(items[i].symbolName, switches[i].symbolName);
        EXPECT_EQ(items[i].action, SettingsDrawerAction::toggleVeroVavoro(switches[i].kind));
        EXPECT_FALSE(items[i].settingsID);
    }
    EXPECT_EQ(items[0].id, "only-switch-hideDesktop");
    EXPECT_EQ(items[11].id, "only-switch-reduceSystemMotion");
    const QStringList head{"sleep", "restart", "shut-down", "lock-screen-action", "default-file-apps", "wifi"};
    EXPECT_EQ(catalogIDs(items).mid(12, head.size()), head);
    EXPECT_EQ(items.back().id, "printers");
    EXPECT_EQ(items[12].title, "Sleep");

    // Every id once, and every id placed once in the default arrangement (0 to 57).
    const QStringList ids = catalogIDs(items);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 58);
    const auto& positions = Catalog::defaultIndexByID();
    ASSERT_EQ(positions.size(), 58);
    QSet<int> places;
    for (const QString& id : ids) {
        ASSERT_TRUE(positions.contains(id)) << id.toStdString();
        places.insert(positions.value(id));
    }
    EXPECT_EQ(places.size(), 58);
    EXPECT_EQ(positions.value("lock-screen-action"), 0);
    EXPECT_EQ(positions.value("game-center"), 57);
    EXPECT_EQ(positions.value("mouse"), 32);

    // Only the mouse and game-controller tiles need a local test; the five action tiles act.
    for (const auto& item : items) {
        EXPECT_EQ(item.requiresLocalSupport, item.id == "mouse" || item.id == "game-controller") << item.id.toStdString();
        EXPECT_TRUE(item.action || item.settingsID) << item.id.toStdString();
    }
    EXPECT_EQ(Catalog::item("shut-down")->action, SettingsDrawerAction::of(SettingsDrawerAction::Kind::shutDown));
    EXPECT_EQ(Catalog::item("default-file-apps")->action,
              SettingsDrawerAction::of(SettingsDrawerAction::Kind::openDefaultAppEditor));
    EXPECT_EQ(Catalog::item("sound")->prefPaneName, QString("Sound.prefPane"));
    EXPECT_FALSE(Catalog::item("nothing"));
}

TEST_F(SettingsDrawerCatalogTest, AMachineWithoutPanesOffersTheActionsThePrivacyAnchorsAndGeneral)
{
    const QStringList offered = catalogIDs(Catalog::availableItems(Catalog::items(), machine()));
    QStringList expected = catalogIDs(Catalog::items()).mid(0, 17); // twelve switches, five actions
    expected << "general" << "accessibility-permission" << "screen-recording-permission" << "full-disk-access-permission";
    std::sort(expected.begin(), expected.end());
    QStringList sorted = offered;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    // Order kept.
    EXPECT_EQ(offered.front(), "only-switch-hideDesktop");
    EXPECT_LT(offered.indexOf("general"), offered.indexOf("accessibility-permission"));
}

TEST_F(SettingsDrawerCatalogTest, EachTileIsOfferedExactlyWhenItsPaneOrDeviceIsThere)
{
    struct Case {
        const char* name;
        Catalog::Environment environment;
        const char* itemID;
        bool offered;
    };
    const Case cases[] = {
        {"indexed extension", machine({"com.apple.Sound-Settings.extension"}), "sound", true},
        {"older pane file alone", machine({}, {"Sound.prefPane"}), "sound", true},
        {"neither", machine({"com.apple.Displays-Settings.extension"}), "sound", false},
        {"anchor dropped before the index is asked", machine({"com.apple.systempreferences.AppleIDSettings"}), "icloud", true},
        {"the anchored id itself is not an index entry", machine({"com.apple.systempreferences.AppleIDSettings:icloud"}),
         "icloud", false},
        {"mouse pane without a mouse", machine({"com.apple.preference.mouse"}, {"Mouse.prefPane"}, false), "mouse", false},
        {"mouse pane with a mouse", machine({"com.apple.preference.mouse"}, {}, true), "mouse", true},
        {"mouse without its pane", machine({}, {}, true), "mouse", false},
        {"controller pane switched off", machine({"com.apple.Game-Controller-Settings.extension"}, {}, true, false),
         "game-controller", false},
        {"controller pane switched on", machine({"com.apple.Game-Controller-Settings.extension"}, {}, false, true),
         "game-controller", true},
        {"switched on but not installed", machine({}, {}, true, true), "game-controller", false},
        {"a tile without a pane file ignores pane files", machine({}, {"Focus.prefPane"}), "focus", false},
        {"actions need nothing", machine(), "lock-screen-action", true},
        {"an empty environment still offers switches", Catalog::Environment{}, "only-switch-mute", true},
        {"an empty environment offers no pane", Catalog::Environment{}, "sound", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = Catalog::item(QString::fromLatin1(c.itemID));
        ASSERT_TRUE(item);
        EXPECT_EQ(Catalog::isAvailable(*item, c.environment), c.offered);
        EXPECT_EQ(catalogIDs(Catalog::availableItems(Catalog::items(), c.environment)).contains(item->id), c.offered);
    }
}

TEST_F(SettingsDrawerCatalogTest, SettingsIDsLoseTheirAnchorAndPrivacyAnchorsAreAlwaysSupported)
{
    struct Case {
        QString id;
        QString base;
    };
    for (const Case& c : {Case{"com.apple.systempreferences.AppleIDSettings:icloud", "com.apple.systempreferences.AppleIDSettings"},
                          Case{"com.apple.Sound-Settings.extension", "com.apple.Sound-Settings.extension"},
                          Case{":first:second", "first"}, Case{"", ""}, Case{":", ":"}, Case{"a::b", "a"}}) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(Catalog::baseSettingsID(c.id), c.base);
    }
    const auto none = machine();
    EXPECT_TRUE(Catalog::supportsSettingsID("com.apple.preference.security?Privacy_AllFiles", none));
    EXPECT_TRUE(Catalog::supportsSettingsID("com.apple.systempreferences.GeneralSettings", none));
    EXPECT_TRUE(Catalog::supportsSettingsID("com.apple.systempreferences.GeneralSettings:anchor", none));
    EXPECT_FALSE(Catalog::supportsSettingsID("com.apple.Sound-Settings.extension", none));
    EXPECT_TRUE(Catalog::supportsSettingsID("com.apple.Sound-Settings.extension:output",
                                            machine({"com.apple.Sound-Settings.extension"})));
}

TEST_F(SettingsDrawerCatalogTest, TheMachineIsAskedOncePerProcess)
{
    int mouseQuestions = 0;
    bool mouse = false;
    auto environment = machine({"com.apple.preference.mouse"});
    environment.hasMouse = [&] {
        ++mouseQuestions;
        return mouse;
    };
    Catalog::installEnvironment(environment);
    EXPECT_FALSE(catalogIDs(Catalog::availableItems()).contains("mouse"));
    mouse = true; // attached later in the same run: still absent
    EXPECT_FALSE(catalogIDs(Catalog::availableItems()).contains("mouse"));
    EXPECT_FALSE(Catalog::hasMouseDevice());
    EXPECT_EQ(mouseQuestions, 1);
    EXPECT_TRUE(Catalog::supportsSettingsID("com.apple.preference.mouse"));

    Catalog::installEnvironment(environment);
    EXPECT_TRUE(catalogIDs(Catalog::availableItems()).contains("mouse")) << "the next launch sees the mouse";
    EXPECT_EQ(mouseQuestions, 2);
}

TEST_F(SettingsDrawerCatalogTest, TilesAreKeptOnlyOnceTheSettingsProgramsIndexIsRead)
{
    bool read = false;
    auto environment = machine();
    // Like the settings program, it knows no page until its index is read.
    environment.supports = [&](const QString& id) { return read && id == "com.apple.Sound-Settings.extension"; };
    environment.isReady = [&] { return read; };
    Catalog::installEnvironment(environment);
    EXPECT_FALSE(catalogIDs(Catalog::availableItems()).contains("sound")) << "the index is not read yet";
    read = true;
    EXPECT_TRUE(catalogIDs(Catalog::availableItems()).contains("sound")) << "asked again once read";
    read = false;
    EXPECT_TRUE(catalogIDs(Catalog::availableItems()).contains("sound")) << "kept from then on";
}

TEST_F(SettingsDrawerCatalogTest, SevenCategoriesAndEveryTileHasADefaultOne)
{
    QStringList ids;
    for (const auto& category : Categories::categories())
        ids.append(category.id);
    EXPECT_EQ(ids, (QStringList{"common-actions", "appearance-display", "privacy-permissions", "hardware-devices",
                                "system-software", "network-connections", "accounts-passwords"}));
    EXPECT_EQ(Categories::categories()[5].title, "Network");
    struct Case {
        const char* itemID;
        const char* categoryID;
    };
    for (const Case c : {Case{"mouse", "hardware-devices"}, Case{"only-switch-darkMode", "appearance-display"},
                         Case{"sleep", "common-actions"}, Case{"default-file-apps", "privacy-permissions"},
                         Case{"game-center", "accounts-passwords"}, Case{"sharing", "network-connections"},
                         Case{"not-a-tile", "system-software"}}) {
        SCOPED_TRACE(c.itemID);
        EXPECT_EQ(Categories::defaultCategoryID(QString::fromLatin1(c.itemID)), c.categoryID);
    }
    // Every tile's default category lists it: 58 tiles over the seven rows.
    QHash<QString, int> perCategory;
    for (const auto& item : Catalog::items())
        ++perCategory[Categories::defaultCategoryID(item)];
    EXPECT_EQ(perCategory.value("common-actions"), 9);
    EXPECT_EQ(perCategory.value("appearance-display"), 12);
    EXPECT_EQ(perCategory.value("system-software"), 10);
    EXPECT_TRUE(Categories::contains("system-software"));
    EXPECT_FALSE(Categories::contains("recent-used"));
    EXPECT_EQ(Categories::position("accounts-passwords"), 6);
}

// A settings program that knows some pages and older pane files.
struct FixturePanes {
    QSet<QString> pages;
    QSet<QString> files;
    bool loaded = true;
    bool isLoaded() const { return loaded; }
    bool supports(const QString& id) const { return pages.contains(id); }
    bool hasLegacyPane(const QString& name) const { return files.contains(name); }
};

TEST_F(SettingsDrawerCatalogTest, TheGameControllerPaneFollowsOnlyATrueBooleanPreference)
{
    using Value = platform::PreferenceValue;
    struct Case {
        const char* name;
        std::optional<Value> stored;
        bool shown;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"true", Value::boolean(true), true},
        {"false", Value::boolean(false), false},
        {"the number one", Value::integer(1), false},
        {"a text", Value::string("YES"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto preferences = std::make_shared<platform::InMemoryPreferenceDomains>();
        if (c.stored)
            preferences->write("com.apple.GameController", "showGCPrefsPane", *c.stored);
        EXPECT_EQ(showsGameControllerPane(*preferences), c.shown);
        auto panes = std::make_shared<FixturePanes>(FixturePanes{{"com.apple.Game-Controller-Settings.extension"}, {"Sound.prefPane"}});
        auto environment = settingsDrawerCatalogEnvironment(panes, preferences);
        environment.hasMouse = [] { return false; };
        const QStringList offered = catalogIDs(Catalog::availableItems(Catalog::items(), environment));
        EXPECT_EQ(offered.contains("game-controller"), c.shown);
        EXPECT_TRUE(offered.contains("sound"));
        EXPECT_FALSE(offered.contains("wifi"));
    }
    // Without a settings program or preferences nothing of them is offered.
    const auto bare = settingsDrawerCatalogEnvironment(std::shared_ptr<FixturePanes>(), nullptr);
    EXPECT_FALSE(bare.supports);
    EXPECT_FALSE(bare.isReady);
    auto unread = std::make_shared<FixturePanes>(FixturePanes{{"com.apple.Sound-Settings.extension"}, {}, false});
    const auto waiting = settingsDrawerCatalogEnvironment(unread, nullptr);
    ASSERT_TRUE(waiting.isReady);
    EXPECT_FALSE(waiting.isReady());
    unread->loaded = true;
    EXPECT_TRUE(waiting.isReady());
    EXPECT_FALSE(bare.showsGameControllerPane);
    EXPECT_TRUE(bare.hasMouse);
}

// The user's own desktop keeps no preferences of that pane: the tile is offered where the
// desktop's settings program has a game-controller page, and not otherwise.
TEST_F(SettingsDrawerCatalogTest, WithoutPreferencesTheGameControllerTileFollowsTheSettingsProgram)
{
    for (const bool hasPage : {true, false}) {
        SCOPED_TRACE(hasPage);
        auto panes = std::make_shared<FixturePanes>();
        panes->pages = {QStringLiteral("com.apple.Sound-Settings.extension")};
        if (hasPage)
            panes->pages.insert(QLatin1String(gameControllerSettingsID));
        auto environment = settingsDrawerCatalogEnvironment(panes, nullptr);
        environment.hasMouse = [] { return false; };
        const QStringList offered = catalogIDs(Catalog::availableItems(Catalog::items(), environment));
        EXPECT_EQ(offered.contains("game-controller"), hasPage);
        EXPECT_TRUE(offered.contains("sound"));
    }
}

} // namespace
} // namespace quaymark
