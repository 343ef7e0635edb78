#include "Quaymark/Views/DockTiles/Menus/AppContextMenuFixture.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"
#include "Services/Apps/AppMenuService.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Views/DockTiles/Menus/AppContextMenuActions.hpp"
#include "Views/DockTiles/Menus/AutoQuitMenuStatusItem.hpp"
#include "Views/DockTiles/Menus/WebShortcutDrawerMenu.hpp"

#include <QAction>
#include <QMenu>
#include <QThread>

// The menu actions that do more than one call: the private window's keystroke, another
// application's Settings command, the settings program's panes; the countdown line; the web
// shortcut's menu.

using namespace quaymark;
using namespace quaymark::testing;
using namespace std::chrono_literals;

namespace {

AppMenuItem menuCommand(const QString& title, bool enabled = true, QList<AppMenuItem> children = {})
{
    AppMenuItem item;
    item.id = title;
    item.title = title;
    item.isEnabled = enabled;
    item.children = std::move(children);
    return item;
}

TEST(TargetAppSettingsMenu, FindsTheSettingsCommandAsMenusNameIt)
{
    struct Case {
        const char* name;
        QList<AppMenuItem> bar;
        std::optional<QString> found;
    };
    const Case cases[] = {
        {"an ellipsis character", {menuCommand("App", true, {menuCommand("About"), menuCommand(QStringLiteral("Settings…"))})}, QStringLiteral("Settings…")},
        {"three dots", {menuCommand("App", true, {menuCommand("Preferences...")})}, QStringLiteral("Preferences...")},
        {"Chinese", {menuCommand("App", true, {menuCommand(QStringLiteral("偏好设置"))})}, QStringLiteral("偏好设置")},
        {"a disabled command is no match", {menuCommand("App", true, {menuCommand("Settings", false)})}, std::nullopt},
        {"a command with a submenu is no match", {menuCommand("App", true, {menuCommand("Settings", true, {menuCommand("General")})})}, std::nullopt},
        {"found in another menu when the application menu has none",
         {menuCommand("App", true, {menuCommand("About")}), menuCommand("Tools", true, {menuCommand("Preferences")})}, QStringLiteral("Preferences")},
        {"no menus", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<AppMenuItem> found = TargetAppSettingsMenu::settingsItem(c.bar);
        EXPECT_EQ(found ? std::optional(found->title) : std::nullopt, c.found) << c.name;
    }
}

// Firefox and the browsers on its engine take P, whatever name the desktop gives them; every
// other browser N.
TEST(PrivateWindowMenuAction, FirefoxAndItsEngineTakePAndEveryOtherBrowserN)
{
    const struct {
        std::optional<QString> identity;
        quint16 key;
    } cases[] = {
        {QStringLiteral("org.mozilla.firefox"), platform::VirtualKey::P},
        {QStringLiteral("ORG.Mozilla.Firefox"), platform::VirtualKey::P},
        {QStringLiteral("firefox-esr"), platform::VirtualKey::P},
        {QStringLiteral("firefox-esr.desktop"), platform::VirtualKey::P},
        {QStringLiteral("firefox"), platform::VirtualKey::P},
        {QStringLiteral("firefox_firefox"), platform::VirtualKey::P},
        {QStringLiteral("librewolf"), platform::VirtualKey::P},
        {QStringLiteral("io.gitlab.librewolf-community"), platform::VirtualKey::P},
        {QStringLiteral("waterfox"), platform::VirtualKey::P},
        {QStringLiteral("floorp"), platform::VirtualKey::P},
        {QStringLiteral("com.google.Chrome"), platform::VirtualKey::N},
        {QStringLiteral("chromium"), platform::VirtualKey::N},
        {QStringLiteral("google-chrome"), platform::VirtualKey::N},
        {QStringLiteral("brave-browser"), platform::VirtualKey::N},
        {QStringLiteral("microsoft-edge"), platform::VirtualKey::N},
        {QStringLiteral("org.gnome.Epiphany"), platform::VirtualKey::N},
        {std::nullopt, platform::VirtualKey::N},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivateWindowMenuAction::virtualKey(c.identity), c.key) << qPrintable(c.identity.value_or(QStringLiteral("(none)")));
}

TEST(SystemSettingsQuickMenu, PanesMapToTheSettingsProgram)
{
    const QList<SystemSettingsQuickMenu::SettingsItem> items = SystemSettingsQuickMenu::items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].paneID, QStringLiteral("com.apple.LoginItems-Settings.extension"));
    EXPECT_EQ(items[1].paneID, QStringLiteral("com.apple.settings.PrivacySecurity.extension"));
    EXPECT_EQ(SystemSettingsQuickMenu::paneAddress(SystemSettingsQuickMenu::simulatedProgram(), items[1].paneID),
              QUrl(QStringLiteral("x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension")));
    const SystemSettingsQuickMenu::SettingsProgram desktop = SystemSettingsQuickMenu::desktopProgram();
    EXPECT_EQ(SystemSettingsQuickMenu::paneAddress(desktop, items[1].paneID), std::nullopt);
    EXPECT_EQ(SystemSettingsQuickMenu::paneArguments(desktop, items[0].paneID), QStringList{QStringLiteral("applications")});
    EXPECT_EQ(SystemSettingsQuickMenu::paneArguments(desktop, items[1].paneID), QStringList{QStringLiteral("privacy")});
    EXPECT_EQ(SystemSettingsQuickMenu::paneArguments(desktop, QStringLiteral("com.example.unknown")), std::nullopt);
}

class AppContextMenuActionsTest : public AppContextMenuFixture {};

TEST_F(AppContextMenuActionsTest, PrivateWindowKeystrokeGoesToTheBrowserAfterActivation)
{
    const std::optional<RunningAppInfo> chrome = app(QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(chrome);
    desktop->keyEvents().clear();
    PrivateWindowMenuAction::performAfterPermission(*chrome, environment());
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty()) << "the keys wait for the activation to settle";
    settle(PrivateWindowMenuAction::keystrokeDelay);
    const quint64 flags = platform::commandFlag | static_cast<quint64>(platform::KeyModifier::Shift);
    const QList<platform::SimulatedKeyEvents::Posted> expected{{{platform::VirtualKey::N, true, flags, {}}, chrome->pid},
                                                               {{platform::VirtualKey::N, false, flags, {}}, chrome->pid}};
    EXPECT_EQ(desktop->keyEvents().posted(), expected);

    // A browser that quits in the pause gets no keys.
    desktop->keyEvents().clear();
    PrivateWindowMenuAction::performAfterPermission(*chrome, environment());
    desktop->quit(chrome->pid, true);
    settle(PrivateWindowMenuAction::keystrokeDelay);
    EXPECT_TRUE(desktop->keyEvents().posted().isEmpty());
}

TEST_F(AppContextMenuActionsTest, SettingsPaneItemsOpenTheirPaneOrBeep)
{
    AppContextMenuEnvironment env = environment();
    int beeps = 0;
    env.beep = [&] { ++beeps; };
    ActionMenu menu;
    SystemSettingsQuickMenu::addItems(menu, env);
    ASSERT_EQ(menu.items.size(), 2);
    menu.items[1].run();
    EXPECT_EQ(panes, QStringList{QStringLiteral("com.apple.settings.PrivacySecurity.extension")});
    env.openSettingsPane = [](const QString&) { return false; };
    SystemSettingsQuickMenu::openSettingsPane(QStringLiteral("x"), env);
    EXPECT_EQ(beeps, 1) << "no settings program: the beep";
}

TEST_F(AppContextMenuActionsTest, AnotherApplicationsSettingsCommandIsPressedOrReportedMissing)
{
    AppContextMenuEnvironment env = environment();
    env.appMenus = std::make_shared<AppMenuService>(desktop->platform().accessibility);
    QStringList alerts;
    env.showAlert = [&](const QString& title, const QString&) { alerts.append(title); };
    QList<QStringList> pressed;
    QObject::connect(desktop.get(), &platform::SimulatedDesktop::menuItemPressed, desktop.get(),
                     [&](qint32, const QStringList& titles) { pressed.append(titles); });

    const std::optional<RunningAppInfo> code = app(QStringLiteral("com.microsoft.VSCode"));
    ASSERT_TRUE(code);
    TargetAppSettingsMenu::openAfterPermission(*code, env);
    for (int i = 0; i < 1000 && pressed.isEmpty() && alerts.isEmpty(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_EQ(pressed.size(), 1) << "the application menu's Settings command was pressed";
    EXPECT_EQ(pressed.first().last(), QStringLiteral("Settings…"));
    EXPECT_TRUE(alerts.isEmpty());

    // Dia places no Settings command in a standard menu.
    const std::optional<RunningAppInfo> dia = app(QStringLiteral("company.thebrowser.dia"));
    ASSERT_TRUE(dia);
    TargetAppSettingsMenu::openAfterPermission(*dia, env);
    for (int i = 0; i < 1000 && alerts.isEmpty(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(alerts, QStringList{QuaymarkL10n::string(QStringLiteral("appMenu.settings.notFound.title"), QStringLiteral("Settings Menu Not Found"))});
    EXPECT_EQ(pressed.size(), 1);
}

TEST(AutoQuitMenuStatusItem, CountsDownOnlyWhileTheMenuIsOpen)
{
    ManualScheduler scheduler;
    const QDateTime start = scheduler.clock().now();
    int due = 0;
    ActionMenu model;
    model.items.append(AutoQuitMenuStatusItem::make(AutoQuitMenuStatus::quitting(start.addSecs(65)), scheduler, [&] { ++due; }));
    std::unique_ptr<QMenu> menu(ActionMenuView::make(model));
    QAction* line = menu->actions().first();
    EXPECT_FALSE(line->isEnabled());
    EXPECT_EQ(line->text(), QStringLiteral("Quits in 1:05"));
    EXPECT_EQ(scheduler.pendingCount(), 0) << "nothing ticks before the menu shows";
    menu->popup(QPoint(0, 0));
    scheduler.advance(AutoQuitMenuStatusItem::tickInterval);
    EXPECT_EQ(line->text(), QStringLiteral("Quits in 1:04"));
    scheduler.advance(AutoQuitMenuStatusItem::tickInterval);
    EXPECT_EQ(line->text(), QStringLiteral("Quits in 1:03"));
    menu->hide();
    EXPECT_EQ(scheduler.pendingCount(), 0) << "a closed menu stops its tick";
    scheduler.advance(10s);
    EXPECT_EQ(line->text(), QStringLiteral("Quits in 1:03"));
    // Opened again past the due time: the next tick shows 0:00, stops and asks for the check once.
    scheduler.advance(60s);
    menu->popup(QPoint(0, 0));
    scheduler.advance(AutoQuitMenuStatusItem::tickInterval);
    EXPECT_EQ(line->text(), QStringLiteral("Quits in 0:00"));
    EXPECT_EQ(due, 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
    scheduler.advance(5s);
    EXPECT_EQ(due, 1);
    menu->hide();
}

TEST(AutoQuitMenuStatusItem, InUseShowsNoCountdown)
{
    ManualScheduler scheduler;
    ActionMenu model;
    model.items.append(AutoQuitMenuStatusItem::make(AutoQuitMenuStatus::inUse(), scheduler, {}));
    std::unique_ptr<QMenu> menu(ActionMenuView::make(model));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("In use · not counting"));
    menu->popup(QPoint(0, 0));
    EXPECT_EQ(scheduler.pendingCount(), 0);
    menu->hide();
}

TEST(WebShortcutDrawerMenu, RowsAndWhatThePlacementsHandOver)
{
    struct Case {
        bool isPinned;
        int chosen; // 0: Keep in Dock, 1: Pin in Quick Apps
        QString call;
        bool keptMark;
    };
    const Case cases[] = {
        {true, 1, QStringLiteral("pinned false"), false},
        {true, 0, QStringLiteral("kept true"), false},
        {false, 0, QStringLiteral("kept false"), true},
        {false, 1, QStringLiteral("pinned true"), true},
    };
    for (const Case& c : cases) {
        QStringList calls;
        const ActionMenu menu = WebShortcutDrawerMenu::make(
            c.isPinned, [&] { calls.append("edit"); }, [&] { calls.append("delete"); },
            [&](bool on) { calls.append(QStringLiteral("kept %1").arg(on ? "true" : "false")); },
            [&](bool on) { calls.append(QStringLiteral("pinned %1").arg(on ? "true" : "false")); }, [&] { calls.append("new"); });
        QStringList rows;
        for (const ActionMenuItem& item : menu.items)
            rows.append(item.isSeparator ? QStringLiteral("|") : item.title + (item.submenu ? QStringLiteral(">") : QString()));
        EXPECT_EQ(rows, (QStringList{QuaymarkL10n::string(QStringLiteral("common.edit"), QStringLiteral("Edit")),
                                     QuaymarkL10n::string(QStringLiteral("common.delete"), QStringLiteral("Delete")), "|",
                                     QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options")) + ">", "|",
                                     QuaymarkL10n::string(QStringLiteral("shortcut.new"), QStringLiteral("New Shortcut"))}));
        const ActionMenu& options = *menu.items.at(3).submenu;
        ASSERT_EQ(options.items.size(), 2);
        EXPECT_EQ(options.items[0].checked, c.keptMark);
        EXPECT_EQ(options.items[1].checked, !c.keptMark);
        options.items[c.chosen].run();
        EXPECT_EQ(calls, QStringList{c.call}) << c.isPinned << c.chosen;
    }
}

} // namespace
