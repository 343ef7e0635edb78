#include "Services/Apps/AppMenuService.hpp"

#include "Quaymark/Services/QtPrinters.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>


using namespace quaymark;
using namespace desktopbuilder;

namespace {

SimulatedMenuItem item(const QString& title, QList<SimulatedMenuItem> items = {}, bool enabled = true)
{
    SimulatedMenuItem m;
    m.title = title;
    m.isEnabled = enabled;
    m.items = std::move(items);
    return m;
}

SimulatedMenuItem command(const QString& title, const QString& key, int modifiers = 0, std::optional<int> virtualKey = {})
{
    SimulatedMenuItem m = item(title);
    m.keyCharacter = key;
    m.keyModifiers = modifiers;
    m.virtualKey = virtualKey;
    return m;
}

class AppMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto state = trustedState();
        auto notes = app(100, "com.example.notes", "Notes");
        SimulatedMenuItem deep = item("Deeper", {item("Too deep")});
        notes.menuBar = {
            item("Notes", {command("Settings…", ",", 0, 43), item("", {}, false), command("Quit Notes", "q")}),
            item(""),
            item("File", {command("New Note", "n"), item("Open Recent", {item("Groceries", {deep}), item("Plans")}),
                          item("Export", {}, false)}),
        };
        notes.menuBar[0].items[0].identifier = "settings";
        state.applications = {notes};
        desktop = make(state);
        platform = desktop->platform();
        service = std::make_unique<AppMenuService>(platform.accessibility);
        appInfo.id = "bundle:com.example.notes";
        appInfo.pid = 100;
        appInfo.name = "Notes";
        appInfo.isRunning = true;
    }

    std::shared_ptr<SimulatedDesktop> desktop;
    Platform platform;
    std::unique_ptr<AppMenuService> service;
    RunningAppInfo appInfo;
};

TEST_F(AppMenus, ReadsTheMenuBarWithTruePathsAndShortcuts)
{
    const auto menus = service->menuItems(appInfo, true);
    ASSERT_EQ(menus.size(), 2); // the Apple menu and the untitled one are left out
    EXPECT_EQ(menus[0].title, QString("Notes"));
    EXPECT_EQ(menus[0].path, (QList<int>{1})); // index 0 is the Apple menu
    EXPECT_EQ(menus[1].id, QString("3"));

    const auto& settings = menus[0].children[0];
    EXPECT_EQ(settings.id, QString("1.0"));
    EXPECT_EQ(settings.shortcut, (AppMenuShortcut{",", 0, 43}));
    EXPECT_EQ(settings.identifier, QString("settings"));
    EXPECT_TRUE(menus[0].children[1].isSeparator);
    EXPECT_EQ(menus[0].children[2].shortcut, (AppMenuShortcut{"q", 0, std::nullopt}));

    const auto& recent = menus[1].children[1];
    EXPECT_EQ(recent.children[0].title, QString("Groceries"));
    // Three levels are read (File, Open Recent, Groceries); the fourth is not.
    ASSERT_EQ(recent.children.size(), 2);
    EXPECT_TRUE(recent.children[0].children.isEmpty());
    EXPECT_FALSE(menus[1].children[2].isSeparator); // disabled with a title

    const auto plain = service->menuItems(appInfo, false);
    EXPECT_EQ(plain[0].children[0].shortcut, std::nullopt);
    EXPECT_EQ(plain[0].children[0].identifier, std::nullopt);
}

TEST_F(AppMenus, PressesCommandsOnly)
{
    QList<QStringList> pressed;
    QObject::connect(desktop.get(), &SimulatedDesktop::menuItemPressed, desktop.get(),
                     [&](qint32, const QStringList& path) { pressed.append(path); });
    const auto menus = service->menuItems(appInfo, false);
    EXPECT_TRUE(service->perform(menus[1].children[0], appInfo, true));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0], (QStringList{"File", "New Note"}));

    EXPECT_FALSE(service->perform(menus[1].children[1], appInfo, false)); // has children
    EXPECT_FALSE(service->perform(menus[1].children[2], appInfo, false)); // disabled
    EXPECT_FALSE(service->perform(menus[0].children[1], appInfo, false)); // separator
    EXPECT_EQ(pressed.size(), 1);
}

TEST_F(AppMenus, ValidationCatchesAChangedItem)
{
    auto stale = service->menuItems(appInfo, false)[1].children[0];
    stale.title = "New Folder";
    int pressed = 0;
    QObject::connect(desktop.get(), &SimulatedDesktop::menuItemPressed, desktop.get(), [&] { ++pressed; });
    EXPECT_FALSE(service->perform(stale, appInfo, true));
    EXPECT_TRUE(service->perform(stale, appInfo, false)); // the element at the stored path
    EXPECT_EQ(pressed, 1);
}

TEST_F(AppMenus, NothingWithoutARunningTrustedApplication)
{
    RunningAppInfo kept = appInfo;
    kept.isRunning = false;
    EXPECT_TRUE(service->menuItems(kept, true).isEmpty());
    const auto item = service->menuItems(appInfo, false)[1].children[0];
    EXPECT_FALSE(service->perform(item, kept, false));

    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_TRUE(service->menuItems(appInfo, true).isEmpty());
    EXPECT_FALSE(service->perform(item, appInfo, false));
}

} // namespace
