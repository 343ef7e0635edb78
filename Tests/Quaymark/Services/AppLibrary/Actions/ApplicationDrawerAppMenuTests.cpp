#include "Quaymark/Services/AppLibrary/Actions/ApplicationDrawerActionsFixture.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/AppLibrary/Actions/ApplicationDrawerAppMenu.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"

#include <QTemporaryDir>

namespace quaymark {
namespace drawer_app_menu_tests {

using namespace drawer_actions_fixture;

// Titles in order: "-" a separator, "*" after a checked title, "Title>[...]" a submenu.
QStringList titles(const ActionMenu& menu)
{
    QStringList out;
    for (const ActionMenuItem& item : menu.items) {
        if (item.isSeparator)
            out << QStringLiteral("-");
        else if (item.submenu)
            out << item.title + QStringLiteral(">[") + titles(*item.submenu).join(',') + QStringLiteral("]");
        else
            out << item.title + (item.checked ? QStringLiteral("*") : QString());
    }
    return out;
}

const ActionMenuItem* find(const ActionMenu& menu, const QString& title)
{
    for (const ActionMenuItem& item : menu.items) {
        if (item.title == title)
            return &item;
        if (item.submenu)
            if (const ActionMenuItem* inner = find(*item.submenu, title))
                return inner;
    }
    return nullptr;
}

const QString options = QStringLiteral("Options>[Keep in Dock,Pin in Quick Apps,-,Show in Finder,-,Verify When Opening,-,Set Search Aliases]");

const QString keptOptions =
    QStringLiteral("Options>[Keep in Dock*,Pin in Quick Apps,-,Show in Finder,-,Verify When Opening,-,Set Search Aliases]");

class AppMenuTest : public DrawerActionsTest {
public:
    void SetUp() override
    {
        DrawerActionsTest::SetUp();
        system = libraryApp(QStringLiteral("Clock"), QStringLiteral("/System/Applications/Clock.app"), QStringLiteral("com.example.clock"));
        rebuildMenu();
    }
    void rebuildMenu()
    {
        ApplicationDrawerAppMenu::Dependencies deps;
        deps.actions = actions.get();
        deps.settings = std::make_shared<ApplicationDrawerSettings>(&store, &runtimeStore);
        deps.isLocked = [this](const QString& identifier) { return locked.contains(identifier); };
        deps.toggleLock = [this](const QString& identifier, const QString&) { toggledLocks << identifier; };
        menu = std::make_unique<ApplicationDrawerAppMenu>(std::move(deps));
    }
    // Joins the placement seams to a recorded list of calls.
    void joinPlacement()
    {
        ApplicationDrawerCentralState& state = actions->centralState();
        state.shortcutSelection = [this](const QString& path) -> std::optional<bool> {
            ++selectionQueries;
            return selections.contains(path) ? std::optional(selections.value(path)) : std::nullopt;
        };
        state.toggleShortcut = [this](const QString&, const QString& path, bool uncommon) {
            placementCalls << QStringLiteral("toggle %1 %2").arg(path, uncommon ? "pinned" : "main");
        };
        state.canKeepInDock = [](const RunningAppInfo& app) { return app.bundleURL.has_value(); };
        state.setKeptInDock = [this](bool kept, const RunningAppInfo& app) {
            placementCalls << QStringLiteral("kept %1 %2").arg(kept ? "on" : "off", app.id);
        };
    }

    QTemporaryDir folder;
    QuaymarkConfigurationStore store{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtimeStore{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<ApplicationDrawerAppMenu> menu;
    LaunchpadAppInfo system;
    QSet<QString> locked;
    QStringList toggledLocks;
    QHash<QString, bool> selections;
    QStringList placementCalls;
    int selectionQueries = 0;
};

struct MenuCase {
    const char* name;
    std::function<void(AppMenuTest&)> arrange;
    std::function<LaunchpadAppInfo(AppMenuTest&)> entry;
    QStringList expected;

    friend void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }
};

class AppMenuCases : public AppMenuTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(AppMenuCases, TheItemsFollowTheEntrysState)
{
    const MenuCase& c = GetParam();
    if (c.arrange)
        c.arrange(*this);
    EXPECT_EQ(titles(menu->appMenu(c.entry(*this), QStringLiteral("all-apps"))), c.expected) << c.name;
}

LaunchpadAppInfo alphaEntry(AppMenuTest& t) { return t.alpha; }
LaunchpadAppInfo betaEntry(AppMenuTest& t) { return t.beta; }

INSTANTIATE_TEST_SUITE_P(
    Cases, AppMenuCases,
    ::testing::Values(
        MenuCase{"not running", {}, betaEntry, {options, "-", "Uninstall"}},
        MenuCase{"kept but not running", [](AppMenuTest& t) { t.records_ = {AppMenuTest::record(t.beta, false, true)}; }, betaEntry,
                 {keptOptions, "-", "Uninstall"}},
        MenuCase{"system app", {}, [](AppMenuTest& t) { return t.system; }, {options}},
        MenuCase{"running", {}, alphaEntry, {options, "-", "Quit and Reopen", "Quit", "Uninstall"}},
        MenuCase{"running, quit asked", [](AppMenuTest& t) {
                     t.records_ = {AppMenuTest::record(t.alpha)};
                     t.stateForceQuit = {t.alpha.id};
                 }, alphaEntry, {options, "-", "Quit and Reopen", "Force Quit", "Uninstall"}},
        MenuCase{"running without a bundle", [](AppMenuTest& t) {
                     t.workspace->applications = {process(5, QStringLiteral("com.example.alpha"), QString())};
                 }, alphaEntry, {options, "-", "Quit", "Uninstall"}},
        MenuCase{"itself", [](AppMenuTest& t) {
                     const auto own = process(1000, QStringLiteral("org.quaymark.Quaymark"), QStringLiteral("/opt/Quaymark"));
                     t.workspace->applications.append(own);
                     t.runtimeItems.insert(t.alpha.id, AppMenuTest::item(t.alpha, ApplicationDrawerRuntimeKind::program, {own}));
                 }, alphaEntry, {options, "-", "Uninstall"}},
        MenuCase{"auto-quit with a note", [](AppMenuTest& t) {
                     ApplicationDrawerCentralState& state = t.actions->centralState();
                     state.autoQuitMenu = [](const std::optional<QString>&, const QUrl&) {
                         ApplicationDrawerAutoQuitContent content;
                         content.submenu.title = QStringLiteral("Auto Quit");
                         ActionMenuItem off = ActionMenuItem::action(QStringLiteral("Off"), [] {});
                         off.checked = true;
                         content.submenu.items = {off};
                         content.note = QStringLiteral("Not counting");
                         return std::optional(content);
                     };
                 }, alphaEntry, {"Auto Quit>[Off*]", "Not counting", options, "-", "Quit and Reopen", "Quit", "Uninstall"}},
        MenuCase{"auto-quit not running", [](AppMenuTest& t) {
                     ApplicationDrawerCentralState& state = t.actions->centralState();
                     state.autoQuitMenu = [](const std::optional<QString>&, const QUrl&) {
                         return std::optional(ApplicationDrawerAutoQuitContent{});
                     };
                 }, betaEntry, {options, "-", "Uninstall"}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(AppMenuTest, WithoutAnUninstallerNoUninstallIsOffered)
{
    ApplicationDrawerAppActions::Dependencies deps = actions->dependencies();
    deps.uninstaller = nullptr;
    actions = std::make_unique<ApplicationDrawerAppActions>(std::move(deps));
    rebuildMenu();
    EXPECT_EQ(titles(menu->appMenu(beta, {})), QStringList{options});
}

TEST_F(AppMenuTest, TheLockItemIsAbsentWithoutAnIdentifierAndForThisProgram)
{
    LaunchpadAppInfo plain = libraryApp(QStringLiteral("Plain"), QStringLiteral("/opt/plain.desktop"), std::nullopt);
    EXPECT_EQ(find(menu->appMenu(plain, {}), QStringLiteral("Verify When Opening")), nullptr);
    LaunchpadAppInfo own = libraryApp(QStringLiteral("Quaymark"), QStringLiteral("/opt/Quaymark"), QStringLiteral("org.quaymark.Quaymark"));
    EXPECT_EQ(find(menu->appMenu(own, {}), QStringLiteral("Verify When Opening")), nullptr);
    locked = {QStringLiteral("com.example.beta")};
    const ActionMenu built = menu->appMenu(beta, {});
    const ActionMenuItem* lock = find(built, QStringLiteral("Verify When Opening"));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->checked);
    lock->run();
    EXPECT_EQ(toggledLocks, QStringList{"com.example.beta"});
}

TEST_F(AppMenuTest, AHelperInTheRunningSectionGetsTheRuntimeMenu)
{
    const auto helper = process(7, QStringLiteral("com.example.helper"), QStringLiteral("/Applications/Alpha.app/Contents/Helper.app"),
                                platform::ActivationPolicy::Prohibited);
    workspace->applications.append(helper);
    runtimeItems.insert(alpha.id, item(alpha, ApplicationDrawerRuntimeKind::helper, {helper}));
    EXPECT_EQ(titles(menu->appMenu(alpha, QStringLiteral("running"))).last(), QStringLiteral("Quit"));
    EXPECT_NE(find(menu->appMenu(alpha, QStringLiteral("running")), QStringLiteral("Copy Path")), nullptr);
    EXPECT_EQ(find(menu->appMenu(alpha, QStringLiteral("all-apps")), QStringLiteral("Copy Path")), nullptr);
}

TEST_F(AppMenuTest, QuitFromTheMenuActsOnTheProcessesAndFlipsToForceQuitWhileTheyRun)
{
    const ActionMenu first = menu->appMenu(alpha, {});
    find(first, QStringLiteral("Quit"))->run();
    EXPECT_EQ(workspace->terminated, QList<qint32>{5});
    scheduler.advance(ApplicationDrawerRuntimeActions::quitCheckTimeout + seconds(0.2));
    const ActionMenu second = menu->appMenu(alpha, {});
    EXPECT_EQ(find(second, QStringLiteral("Quit")), nullptr);
    ASSERT_NE(find(second, QStringLiteral("Force Quit")), nullptr);
}

TEST(AppMenuPlacement, ShortcutsComeFirstThenTheKeptRecord)
{
    RunningAppInfo kept;
    kept.isKeptInDock = true;
    RunningAppInfo running;
    EXPECT_EQ(ApplicationDrawerAppMenu::placement(false, std::nullopt), ApplicationDrawerAppPlacement::mainPanel);
    EXPECT_EQ(ApplicationDrawerAppMenu::placement(true, kept), ApplicationDrawerAppPlacement::quickApps);
    EXPECT_EQ(ApplicationDrawerAppMenu::placement(std::nullopt, kept), ApplicationDrawerAppPlacement::mainPanel);
    EXPECT_EQ(ApplicationDrawerAppMenu::placement(std::nullopt, running), ApplicationDrawerAppPlacement::none);
    EXPECT_EQ(ApplicationDrawerAppMenu::placement(std::nullopt, std::nullopt), ApplicationDrawerAppPlacement::none);
}

TEST_F(AppMenuTest, BuildingTheMenuOnlyQueriesThePlacement)
{
    joinPlacement();
    selections.insert(QStringLiteral("/Applications/Beta.app"), false);
    const ActionMenu built = menu->appMenu(beta, {});
    EXPECT_EQ(find(built, QStringLiteral("Keep in Dock"))->checked, true);
    EXPECT_EQ(find(built, QStringLiteral("Pin in Quick Apps"))->checked, false);
    EXPECT_EQ(selectionQueries, 1);
    EXPECT_TRUE(placementCalls.isEmpty()) << "a menu that is only shown changes nothing";
}

struct PlacementChoiceCase {
    const char* name;
    std::optional<bool> selection;
    bool hasRecord;
    bool kept;
    const char* item;
    QStringList calls;

    friend void PrintTo(const PlacementChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class PlacementChoices : public AppMenuTest, public ::testing::WithParamInterface<PlacementChoiceCase> {};

TEST_P(PlacementChoices, ChoosingAPlacementItemMakesTheChange)
{
    const PlacementChoiceCase& c = GetParam();
    joinPlacement();
    if (c.selection)
        selections.insert(QStringLiteral("/Applications/Beta.app"), *c.selection);
    if (c.hasRecord)
        records_ = {record(beta, true, c.kept)};
    find(menu->appMenu(beta, {}), QString::fromUtf8(c.item))->run();
    QStringList expected;
    for (QString call : c.calls)
        expected << call.replace(QStringLiteral("ID"), beta.id);
    EXPECT_EQ(placementCalls, expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementChoices,
    ::testing::Values(
        PlacementChoiceCase{"kept only: off the list", std::nullopt, true, true, "Keep in Dock", {"kept off ID"}},
        PlacementChoiceCase{"main panel: shortcut removed", false, false, false, "Keep in Dock", {"toggle /Applications/Beta.app main"}},
        PlacementChoiceCase{"running: kept", std::nullopt, true, false, "Keep in Dock", {"kept on ID"}},
        PlacementChoiceCase{"not running: a shortcut", std::nullopt, false, false, "Keep in Dock", {"toggle /Applications/Beta.app main"}},
        PlacementChoiceCase{"pinned: moved to the main panel", true, false, false, "Keep in Dock", {"toggle /Applications/Beta.app main"}},
        PlacementChoiceCase{"kept: pinned instead", std::nullopt, true, true, "Pin in Quick Apps",
                            {"kept off ID", "toggle /Applications/Beta.app pinned"}},
        PlacementChoiceCase{"plain: pinned", std::nullopt, false, false, "Pin in Quick Apps", {"toggle /Applications/Beta.app pinned"}}),
    [](const ::testing::TestParamInfo<PlacementChoiceCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(AppMenuTest, ASettingsMenuMarksTheSizeDensityAndNames)
{
    struct SizeCase {
        double stored;
        const char* sizes;
    };
    const ApplicationDrawerSettings settings(&store, &runtimeStore);
    for (const SizeCase& c : {SizeCase{100, "Small,Default,Large*"}, SizeCase{54.6, "Small,Default,Large"},
                              SizeCase{59.6, "Small,Default*,Large"}, SizeCase{48, "Small*,Default,Large"}}) {
        settings.launchpadAppIconSize = c.stored;
        EXPECT_EQ(titles(menu->drawerSettingsMenu()).value(0), QStringLiteral("Icon Size>[%1]").arg(QString::fromUtf8(c.sizes))) << c.stored;
    }
    EXPECT_EQ(titles(menu->drawerSettingsMenu()).mid(1),
              (QStringList{"Icon Spacing>[Compact,Comfortable*,Spacious]", "-", "Hide Names"}));
    find(menu->drawerSettingsMenu(), QStringLiteral("Spacious"))->run();
    find(menu->drawerSettingsMenu(), QStringLiteral("Hide Names"))->run();
    EXPECT_EQ(titles(menu->drawerSettingsMenu()).mid(1), (QStringList{"Icon Spacing>[Compact,Comfortable,Spacious*]", "-", "Show Names"}));
    find(menu->drawerSettingsMenu(), QStringLiteral("Large"))->run();
    EXPECT_EQ(store.configuration().appearance.applicationIconSize, 72.0);
}

} // namespace drawer_app_menu_tests
} // namespace quaymark
