// The bindings the settings pages edit through: the panel width of the current position, the
// login item and its mirror in the configuration, the default auto-quit rule, and the drawer
// shortcut switches that the pinned shortcuts follow.
#include "Quaymark/Views/Settings/SettingsViewFixture.hpp"

#include "Services/Shortcuts/DrawerShortcuts.hpp"

#include <QSignalSpy>

using namespace quaymark;
using namespace quaymark::settings_view_test;

namespace {

struct BindingsTest : SettingsViewFixture {
    bool configuredLaunchAtLogin()
    {
        return configuration.withConfiguration([](const QuaymarkConfiguration& c) { return c.launchAtLoginEnabled; });
    }
    QList<QUuid> shortcutIDs()
    {
        QList<QUuid> ids;
        for (const ShortcutItem& item : state->settings().shortcuts)
            ids << item.id;
        return ids;
    }
};

TEST_F(BindingsTest, PanelWidthIsClampedAndGoesToTheFieldOfThePosition)
{
    const struct {
        const char* name;
        PanelDisplayPosition position;
        std::optional<double> storedCentredWidth;
        std::optional<double> written;
        double read;
        double panelWidth;
        std::optional<double> centredWidth;
    } cases[] = {
        {"too narrow at the side", PanelDisplayPosition::side, std::nullopt, 100, 240, 240, std::nullopt},
        {"too wide at the side", PanelDisplayPosition::sidePinned, std::nullopt, 700, 620, 620, std::nullopt},
        {"centred keeps the side width", PanelDisplayPosition::center, std::nullopt, 500, 500, 300, 500},
        {"centred and too wide", PanelDisplayPosition::centerTop, std::nullopt, 9000, 620, 300, 620},
        // The central state fills an unset centred width with the same default when it saves.
        {"an unset centred width reads 420", PanelDisplayPosition::center, std::nullopt, std::nullopt, 420, 300, 420},
        {"a stored centred width reads as stored", PanelDisplayPosition::center, 333, std::nullopt, 333, 300, 333},
    };
    makeView(false);
    for (const auto& c : cases) {
        view->updateSetting([&](AppSettings& s) {
            s.displayPosition = c.position;
            s.panelWidth = 300;
            s.centeredPanelWidth = c.storedCentredWidth;
        });
        SettingsBinding<double> width = view->panelWidthBinding();
        if (c.written)
            width.set(*c.written);
        EXPECT_DOUBLE_EQ(width.get(), c.read) << c.name;
        EXPECT_DOUBLE_EQ(state->settings().panelWidth, c.panelWidth) << c.name;
        EXPECT_EQ(state->settings().centeredPanelWidth, c.centredWidth) << c.name;
    }
}

// A login item whose status the test sets; registering may fail or end up waiting for approval.
struct FakeLoginItem {
    platform::LoginItemStatus status = platform::LoginItemStatus::NotRegistered;
    std::optional<QString> failure;
    platform::LoginItemStatus afterRegistering = platform::LoginItemStatus::Enabled;
    int registrations = 0;
    int unregistrations = 0;
    int approvalsShown = 0;
};

struct LaunchAtLoginTest : BindingsTest {
    FakeLoginItem item;
    void SetUp() override
    {
        BindingsTest::SetUp();
        using S = platform::LoginItemStatus;
        services.loginItemEnabled = [this] { return item.status == S::Enabled; };
        services.loginItemRequiresApproval = [this] { return item.status == S::RequiresApproval; };
        services.setLoginItemEnabled = [this](bool on) -> std::optional<QString> {
            (on ? item.registrations : item.unregistrations)++;
            if (item.failure)
                return item.failure;
            item.status = on ? item.afterRegistering : S::NotRegistered;
            return std::nullopt;
        };
        // No settings window is open in these tests: the desktop's Login Items page opens.
        services.openLoginItemsSettings = [this] { ++item.approvalsShown; };
        services.showLoginItemsApprovalSheet = [](QWidget*) { ADD_FAILURE() << "no settings window to show a sheet on"; };
    }
};

TEST_F(LaunchAtLoginTest, TurningItOnOrOff)
{
    using S = platform::LoginItemStatus;
    const struct {
        const char* name;
        S before;
        bool configuredBefore;
        bool turnOn;
        std::optional<QString> failure;
        S afterRegistering;
        // Expected.
        int registrations, unregistrations, approvals;
        bool shownOn, needsApproval, configured;
        std::optional<QString> message;
    } cases[] = {
        {"registered", S::NotRegistered, false, true, std::nullopt, S::Enabled, 1, 0, 0, true, false, true, std::nullopt},
        {"a failure shows the real state and the reason", S::NotRegistered, false, true, QStringLiteral("Operation not permitted"),
         S::Enabled, 1, 0, 0, false, false, false, QStringLiteral("Couldn't update: Operation not permitted")},
        {"waiting for approval: asked again, not registered twice", S::RequiresApproval, false, true, std::nullopt, S::Enabled,
         0, 0, 1, false, true, true, std::nullopt},
        {"registered but the desktop wants approval", S::NotRegistered, false, true, std::nullopt, S::RequiresApproval, 1, 0, 1,
         false, true, true, std::nullopt},
        {"unregistered", S::Enabled, true, false, std::nullopt, S::Enabled, 0, 1, 0, false, false, false, std::nullopt},
        {"a failed unregistration keeps the item on", S::Enabled, true, false, QStringLiteral("busy"), S::Enabled, 0, 1, 0, true,
         false, true, QStringLiteral("Couldn't update: busy")},
    };
    makeView(false);
    for (const auto& c : cases) {
        item = FakeLoginItem{c.before, std::nullopt, c.afterRegistering};
        configuration.updateConfiguration([&](QuaymarkConfiguration& conf) { conf.launchAtLoginEnabled = c.configuredBefore; });
        view->refreshLaunchAtLoginState();
        item.failure = c.failure;
        view->launchAtLoginBinding().set(c.turnOn);
        EXPECT_EQ(item.registrations, c.registrations) << c.name;
        EXPECT_EQ(item.unregistrations, c.unregistrations) << c.name;
        EXPECT_EQ(item.approvalsShown, c.approvals) << c.name;
        EXPECT_EQ(view->launchAtLoginBinding().get(), c.shownOn) << c.name;
        EXPECT_EQ(view->local().launchAtLoginNeedsApproval, c.needsApproval) << c.name;
        EXPECT_EQ(configuredLaunchAtLogin(), c.configured) << c.name;
        EXPECT_EQ(view->local().launchAtLoginMessage, c.message) << c.name;
    }
}

TEST_F(LaunchAtLoginTest, RefreshingMirrorsTheStatusAndClearsTheMessage)
{
    using S = platform::LoginItemStatus;
    makeView(false);
    item.failure = QStringLiteral("denied");
    view->launchAtLoginBinding().set(true);
    ASSERT_TRUE(view->local().launchAtLoginMessage.has_value());

    const struct {
        S status;
        bool configured;
    } cases[] = {{S::Enabled, true}, {S::RequiresApproval, true}, {S::NotRegistered, false}, {S::NotFound, false}};
    for (const auto& c : cases) {
        item.status = c.status;
        view->refreshLaunchAtLoginState();
        EXPECT_EQ(configuredLaunchAtLogin(), c.configured) << platform::toRaw(c.status).toStdString();
        EXPECT_EQ(view->launchAtLoginBinding().get(), c.status == S::Enabled);
        EXPECT_FALSE(view->local().launchAtLoginMessage.has_value());
    }
}

TEST_F(LaunchAtLoginTest, ApprovalGoesToTheOpenSettingsWindowAsASheet)
{
    QWidget window;
    window.setObjectName(SettingsWindowService::windowIdentifier);
    window.show();
    QWidget* sheetParent = nullptr;
    services.showLoginItemsApprovalSheet = [&](QWidget* w) { sheetParent = w; };
    makeView(false);
    item.status = platform::LoginItemStatus::RequiresApproval;
    view->launchAtLoginBinding().set(true);
    EXPECT_EQ(sheetParent, &window);
    EXPECT_EQ(item.approvalsShown, 0) << "the desktop's page does not open as well";
}

TEST_F(BindingsTest, TheDefaultAutoQuitChoiceIsStoredInSecondsAndReachesTheState)
{
    makeView(false);
    view->defaultAutoQuitChoiceBinding().set(AutoQuitChoice::tenMinutes);
    EXPECT_EQ(configuration.value<qint64>(QStringLiteral("Quaymark.defaultAutoQuitChoice"), -1), 600);
    EXPECT_EQ(configuration.withConfiguration([](const QuaymarkConfiguration& c) { return c.playback.defaultAutoQuitChoice; }),
              AutoQuitChoice::tenMinutes);
    EXPECT_EQ(state->defaultAutoQuitChoice(), AutoQuitChoice::tenMinutes);
    EXPECT_EQ(view->defaultAutoQuitChoiceBinding().get(), AutoQuitChoice::tenMinutes);
}

struct DrawerShortcutsTest : BindingsTest {
    ShortcutItem web{QUuid::createUuid(), QStringLiteral("Example"), QStringLiteral("https://example.com"), ShortcutKind::url, {}};
    QUuid settingsID = drawerShortcutID(DrawerShortcutKind::settings);
    QUuid finderID = drawerShortcutID(DrawerShortcutKind::finder);
    QUuid applicationID = drawerShortcutID(DrawerShortcutKind::application);
    void pin(const QList<DrawerShortcutKind>& kinds, bool webFirst = true)
    {
        AppSettings settings = state->settings();
        settings.shortcuts.clear();
        if (webFirst)
            settings.shortcuts << web;
        for (const DrawerShortcutKind kind : kinds)
            settings.shortcuts << DrawerShortcuts::item(kind);
        state->setSettings(std::move(settings));
    }
};

TEST_F(DrawerShortcutsTest, TheFinderSwitchRemovesAndRestoresItsShortcutAtItsPlace)
{
    makeView(false);
    pin({DrawerShortcutKind::settings, DrawerShortcutKind::finder, DrawerShortcutKind::application});
    state->setUncommonShortcutIDs({finderID, web.id});
    SettingsBinding<bool> finder = view->drawerShortcutBinding(DrawerShortcutKind::finder);
    ASSERT_TRUE(finder.get());

    finder.set(false);
    EXPECT_FALSE(configuration.value<bool>(QStringLiteral("Quaymark.finderDrawerShortcutEnabled"), true));
    EXPECT_EQ(shortcutIDs(), QList<QUuid>({web.id, settingsID, applicationID}));
    EXPECT_EQ(state->uncommonShortcutIDs(), QSet<QUuid>{web.id}) << "out of the uncommon group too";

    state->setUncommonShortcutIDs({finderID, web.id});
    finder.set(true);
    EXPECT_EQ(shortcutIDs(), QList<QUuid>({web.id, settingsID, finderID, applicationID})) << "back between its neighbours";
    EXPECT_EQ(state->uncommonShortcutIDs(), QSet<QUuid>{web.id}) << "restored outside the uncommon group";
}

TEST_F(DrawerShortcutsTest, SwitchingToTheValueItHasWritesNothing)
{
    makeView(false);
    pin({DrawerShortcutKind::settings, DrawerShortcutKind::finder, DrawerShortcutKind::application});
    state->setUncommonShortcutIDs({finderID});
    QSignalSpy settingsWrites(state.get(), &AppState::settingsChanged);
    QSignalSpy uncommonWrites(state.get(), &AppState::uncommonShortcutIDsChanged);
    view->drawerShortcutBinding(DrawerShortcutKind::finder).set(true);
    EXPECT_EQ(settingsWrites.size(), 0);
    EXPECT_EQ(uncommonWrites.size(), 0);
    EXPECT_EQ(state->uncommonShortcutIDs(), QSet<QUuid>{finderID}) << "an unchanged list leaves the uncommon set alone";
}

TEST_F(DrawerShortcutsTest, ShowingTheWindowBringsThePinnedShortcutsInLineWithTheSwitches)
{
    configuration.set(false, QStringLiteral("Quaymark.applicationDrawerShortcutEnabled"));
    // Settings missing though its switch is on, Application pinned though off, Finder out of order.
    pin({DrawerShortcutKind::finder, DrawerShortcutKind::application});
    const struct {
        DrawerShortcutKind kind;
        bool enabled;
    } switches[] = {{DrawerShortcutKind::settings, true}, {DrawerShortcutKind::finder, true}, {DrawerShortcutKind::application, false}};
    makeView();
    for (const auto& s : switches) {
        EXPECT_EQ(view->drawerShortcutBinding(s.kind).get(), s.enabled);
    }
    EXPECT_EQ(shortcutIDs(), QList<QUuid>({web.id, settingsID, finderID}));
}

} // namespace
