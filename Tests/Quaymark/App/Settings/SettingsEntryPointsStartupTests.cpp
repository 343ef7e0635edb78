// Ways into the started program's settings window: the Settings item of the status item's and the
// panel's menus (Control-comma, typed over the panel and in the drawers, is the settings window's
// X11 cases'); New Shortcut opens the shortcut editor on an empty item. The window's content is
// the settings view with its services joined: the switch of launch at login works on the
// desktop's login item.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Support/Settings/SettingsWindowTitleBar.hpp"
#include "Views/QuaymarkMainMenu.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Shortcuts/ShortcutEditorWindowService.hpp"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace settings_entry_points_startup_test {

class SettingsEntryPoints : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        if (ShortcutEditorWindowService* editor = ShortcutEditorWindowService::shared())
            editor->close();
        DemoDesktopStartup::TearDown();
    }
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
        }
    }
    SettingsView* settingsView() { return service->content() ? qobject_cast<SettingsView*>(service->content()) : nullptr; }
    static QAction* item(QMenu& menu, const QString& name)
    {
        for (QAction* action : menu.actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }

    SettingsWindowService* service = nullptr;
};

TEST_F(SettingsEntryPoints, TheSettingsItemOfBothMenusOpensTheWindowOnItsPage)
{
    const struct {
        const char* name;
        bool forPanel;
    } menus[] = {{"the status item's menu", false}, {"the panel's menu", true}};
    for (const auto& m : menus) {
        service->navigation().setSelectedCategory(SettingsCategory::advanced);
        std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(m.forPanel));
        QAction* settings = item(*menu, QStringLiteral("openSettings"));
        ASSERT_NE(settings, nullptr) << m.name;
        EXPECT_TRUE(settings->isEnabled()) << m.name;
        settings->trigger();
        ASSERT_TRUE(settleUntil([&] { return service->window() && service->window()->isVisible(); })) << m.name;
        SettingsView* view = settingsView();
        ASSERT_NE(view, nullptr) << m.name << ": the window shows the settings pages";
        EXPECT_EQ(view->selectedCategory(), SettingsCategory::advanced) << m.name << ": its page left as it was";
        EXPECT_EQ(view->window(), service->window());
        service->window()->close();
        settle();
    }
}

TEST_F(SettingsEntryPoints, NewShortcutInThePanelsMenuOpensTheEditorOnAnEmptyItem)
{
    ShortcutEditorWindowService* editor = ShortcutEditorWindowService::shared();
    ASSERT_NE(editor, nullptr);
    std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
    QAction* add = item(*menu, QStringLiteral("newShortcut"));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    add->trigger();
    ASSERT_TRUE(settleUntil([&] { return editor->window() && editor->window()->isVisible(); }));
    ASSERT_NE(editor->content(), nullptr);
}

TEST_F(SettingsEntryPoints, TheWindowsLaunchAtLoginSwitchRegistersTheDesktopsLoginItem)
{
    std::shared_ptr<platform::LoginItems> items = platform.loginItems;
    ASSERT_NE(items, nullptr);
    ASSERT_TRUE(items->unregisterItem().has_value());
    service->open(SettingsCategory::general);
    ASSERT_TRUE(settleUntil([&] { return settingsView() != nullptr && service->window()->isVisible(); }));
    SettingsView* view = settingsView();
    EXPECT_FALSE(view->launchAtLoginBinding().get()) << "read when the window showed";

    view->launchAtLoginBinding().set(true);
    EXPECT_EQ(items->status(), platform::LoginItemStatus::Enabled);
    EXPECT_TRUE(view->launchAtLoginBinding().get());
    view->launchAtLoginBinding().set(false);
    EXPECT_EQ(items->status(), platform::LoginItemStatus::NotRegistered);
    EXPECT_FALSE(view->local().launchAtLoginMessage.has_value());
}

// The pixels of the program's icon in a picture: its dark blue tile.
int iconBluePixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += std::abs(qRed(pixel) - 0x1f) + std::abs(qGreen(pixel) - 0x5f) + std::abs(qBlue(pixel) - 0x8b) <= 24;
        }
    return count;
}

TEST_F(SettingsEntryPoints, TheWindowShowsTheProgramsIconInItsTitleAndOnItsAboutPage)
{
    service->navigation().setSelectedCategory(SettingsCategory::about);
    std::unique_ptr<QMenu> menu(QuaymarkMainMenu::shared().make(true));
    QAction* settings = item(*menu, QStringLiteral("openSettings"));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    ASSERT_TRUE(settleUntil([&] { return settingsView() != nullptr && service->window()->isVisible(); }));
    settle();
    QWidget* window = service->window();
    EXPECT_FALSE(window->windowIcon().isNull()) << "the window has no icon for the window manager";
    EXPECT_GT(iconBluePixels(window->windowIcon().pixmap(QSize(32, 32)).toImage()), 100) << "the window's icon is not the program's";

    auto* titleBar = window->findChild<SettingsWindowTitleBar*>();
    ASSERT_NE(titleBar, nullptr);
    // The icon is 19 points: its tile's blue shows around the white marks beside the title.
    EXPECT_GT(iconBluePixels(titleBar->grab().toImage()), 60) << "the title group shows no application icon";

    ASSERT_EQ(settingsView()->selectedCategory(), SettingsCategory::about);
    EXPECT_GT(iconBluePixels(settingsView()->grab().toImage()), 400) << "the About page shows no application icon";
}

} // namespace settings_entry_points_startup_test
