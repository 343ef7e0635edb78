// The started program's shortcut services: the drawer shortcuts follow their preferences at start
// and whenever the panel shows again, a click on a drawer shortcut opens its drawer and marks its
// tile as the open one, and a shortcut's menu shows once, above the panel, with placements that
// move the shortcut and are saved. A right click on a shortcut button and its menu's choice go
// through XTest on a real X server (ShortcutsStartupOnX11 under Xvfb and openbox).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Shortcuts/DrawerShortcutEvents.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Services/Shortcuts/DrawerShortcuts.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/Trash/TrashDrawerModel.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"
#include "Views/Shortcuts/ShortcutContextMenu.hpp"

#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QThread>

#include <utility>

using namespace quaymark;
using namespace std::chrono_literals;

namespace shortcuts_startup_test {

class ShortcutsStartup : public DemoDesktopStartup {
protected:
    // `runningApps` false: the panel shows no dock row, and the widget's own grid the buttons.
    void start(bool settings, bool finder, bool application, bool runningApps = true)
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        prepareDelegate = [this, settings, finder, application, runningApps](AppDelegate&) {
            configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
                c.settingsDrawerShortcutEnabled = settings;
                c.finderDrawerShortcutEnabled = finder;
                c.applicationDrawerShortcutEnabled = application;
                c.appSettings.showRunningApps = runningApps;
            });
        };
        beforeDelegate();
        // The panel's views read the program's shared configuration.
        QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
        sharedShowedRunningApps = shared.configuration().appSettings.showRunningApps;
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = runningApps; });
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        wiring = ShortcutsWiring::shared();
        ASSERT_NE(wiring, nullptr);
        showPanel();
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        QuaymarkConfigurationStore::shared().updateConfiguration(
            [&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = sharedShowedRunningApps; });
    }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    void showPanel()
    {
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        return done();
    }
    // The drawer shortcuts of the state's list, in list order, by raw value.
    QStringList drawerShortcutsShown() const
    {
        QStringList kinds;
        for (const ShortcutItem& shortcut : state->settings().shortcuts)
            if (const auto kind = drawerShortcutKind(shortcut))
                kinds.append(toRaw(*kind));
        return kinds;
    }
    QuaymarkConfiguration saved()
    {
        EXPECT_TRUE(configuration->flush().has_value());
        QuaymarkConfigurationStore reopened(dir.filePath("data/configuration.json"));
        return reopened.withConfiguration([](const QuaymarkConfiguration& c) { return c; });
    }
    static QList<QMenu*> shownShortcutMenus()
    {
        QList<QMenu*> menus;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible() && menu->objectName() == ShortcutContextMenu::objectName)
                menus.append(menu);
        return menus;
    }
    static QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
            if (action->menu())
                if (QAction* inner = ShortcutsStartup::action(action->menu(), text))
                    return inner;
        }
        return nullptr;
    }

    AppState* state = nullptr;
    ShortcutsWiring* wiring = nullptr;
    bool sharedShowedRunningApps = true;
};

TEST_F(ShortcutsStartup, DrawerShortcutsFollowTheirPreferences)
{
    ASSERT_NO_FATAL_FAILURE(start(true, false, true));
    // The widget's appearance ran the sync: a second one finds nothing to change.
    EXPECT_FALSE(wiring->syncDrawerShortcuts());
    EXPECT_EQ(drawerShortcutsShown(), (QStringList{"settings", "application"}));
    QStringList savedKinds;
    for (const ShortcutItem& shortcut : saved().appSettings.shortcuts)
        if (const auto kind = drawerShortcutKind(shortcut))
            savedKinds.append(toRaw(*kind));
    EXPECT_EQ(savedKinds, (QStringList{"settings", "application"}));

    // The preference switched on while the panel is away: its tile is back in its place at the next show.
    panel().hide(PanelDisplayReason::menu(), false, false);
    ASSERT_TRUE(settleUntil([&] { return !panel().isShown(); }));
    DrawerShortcuts::setEnabled(DrawerShortcutKind::finder, true, *configuration);
    panel().show(PanelDisplayReason::menu(), std::nullopt, false, false, false);
    ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
    EXPECT_TRUE(wiring->syncDrawerShortcuts());
    EXPECT_EQ(drawerShortcutsShown(), (QStringList{"settings", "finder", "application"}));
}

TEST_F(ShortcutsStartup, AClickOnADrawerShortcutOpensItsDrawerAndMarksItsTile)
{
    ASSERT_NO_FATAL_FAILURE(start(true, true, true));
    HoverDrawerInstances* drawers = delegate->mainPanel()->hoverDrawers();
    ASSERT_NE(drawers, nullptr);

    wiring->openers().click(DrawerShortcutKind::application);
    EXPECT_TRUE(settleUntil([&] { return drawers->application().isVisible(); }));
    EXPECT_EQ(wiring->events().openToolID(), drawerShortcutID(DrawerShortcutKind::application));

    wiring->openers().click(DrawerShortcutKind::settings);
    EXPECT_TRUE(settleUntil([&] { return drawers->settings().isVisible() && !drawers->application().isVisible(); }));
    EXPECT_EQ(wiring->events().openToolID(), drawerShortcutID(DrawerShortcutKind::settings))
        << "the application drawer's close does not clear the settings tile";

    // Without Full Disk Access the Finder tile opens the Trash drawer's access card, and the
    // Finder tile shows as the open one.
    FullDiskAccessSnapshot withdrawn = FullDiskAccessSnapshot::unavailable();
    withdrawn.generation = fullDiskAccessStore.snapshot().generation + 1;
    fullDiskAccessStore.apply(withdrawn);
    ASSERT_NE(fullDiskAccessStore.effectiveState(), FullDiskAccessEffectiveState::effective);
    wiring->openers().click(DrawerShortcutKind::finder);
    auto* trash = dynamic_cast<TrashDrawerModel*>(drawers->trash().content());
    ASSERT_NE(trash, nullptr);
    EXPECT_TRUE(settleUntil([&] { return drawers->trash().isVisible() && trash->showsFinderPermission(); }));
    EXPECT_FALSE(drawers->finder().isVisible());
    EXPECT_EQ(wiring->events().openToolID(), drawerShortcutID(DrawerShortcutKind::finder));
}

TEST_F(ShortcutsStartup, AShortcutMenuShowsOnceAndItsPlacementsMoveTheShortcutAndAreSaved)
{
    ASSERT_NO_FATAL_FAILURE(start(true, true, true));
    std::optional<ShortcutItem> web;
    for (const ShortcutItem& shortcut : state->settings().shortcuts)
        if (shortcut.kind == ShortcutKind::url && !state->uncommonShortcutIDs().contains(shortcut.id))
            web = shortcut;
    ASSERT_TRUE(web) << "the demo configuration has web shortcuts in the main panel";
    PanelView* view = delegate->panelView();
    ASSERT_NE(view, nullptr);

    wiring->presentMenu(*web, view, QPoint(20, 20));
    wiring->presentMenu(*web, view, QPoint(24, 24));
    ASSERT_TRUE(settleUntil([&] { return !shownShortcutMenus().isEmpty(); }));
    settle(20ms);
    ASSERT_EQ(shownShortcutMenus().size(), 1);
    QMenu* menu = shownShortcutMenus().first();
    EXPECT_TRUE(panel().isShown()) << "the panel stays while its menu is open";
    QAction* pin = action(menu, QStringLiteral("Pin in Quick Apps"));
    ASSERT_NE(pin, nullptr);
    EXPECT_FALSE(pin->isChecked());
    pin->trigger();
    menu->close();
    settle(20ms);
    EXPECT_TRUE(state->uncommonShortcutIDs().contains(web->id));
    QuaymarkConfiguration file = saved();
    EXPECT_TRUE(file.uncommonShortcutIDs.contains(web->id));
    EXPECT_TRUE(std::any_of(file.appSettings.shortcuts.cbegin(), file.appSettings.shortcuts.cend(),
                            [&](const ShortcutItem& s) { return s.id == web->id; }));

    // Its menu now has Keep in Dock off; choosing it brings the shortcut back.
    wiring->presentMenu(*web, view, QPoint(20, 20));
    ASSERT_TRUE(settleUntil([&] { return shownShortcutMenus().size() == 1; }));
    menu = shownShortcutMenus().first();
    QAction* keep = action(menu, QStringLiteral("Keep in Dock"));
    ASSERT_NE(keep, nullptr);
    EXPECT_FALSE(keep->isChecked());
    keep->trigger();
    menu->close();
    settle(20ms);
    EXPECT_FALSE(saved().uncommonShortcutIDs.contains(web->id));
}

// On a real X server: the screens and the pointer are the server's, and the right click and the
// menu's choice go through XTest. Skipped elsewhere.
class ShortcutsOnX11 : public ShortcutsStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ShortcutsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        ShortcutsStartup::SetUp();
    }
    // A case that failed with a button held or a menu open leaves neither to the next case.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        ShortcutsStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The entry of that text clicked in the open menu, or in the submenu of the entry holding it:
    // the pointer onto that entry, across into the submenu at its height and onto the choice.
    bool chooseInMenu(const QPointer<QMenu>& menu, const QString& text)
    {
        if (!menu)
            return false;
        QAction* through = nullptr;
        QAction* chosen = nullptr;
        for (QAction* entry : menu->actions()) {
            if (entry->text() == text && !entry->menu())
                chosen = entry;
            else if (entry->menu() && !chosen)
                for (QAction* inner : entry->menu()->actions())
                    if (inner->text() == text) {
                        through = entry;
                        chosen = inner;
                    }
        }
        if (!chosen)
            return false;
        const QPointer<QAction> choice = chosen;
        QPointer<QMenu> holder = menu;
        if (through) {
            if (!user.moveOnto(menu->mapToGlobal(menu->actionGeometry(through).center())))
                return false;
            holder = through->menu();
            if (!user.stepUntil([&] { return holder && holder->isVisible(); }) || !choice)
                return false;
            const QPoint target = holder->mapToGlobal(holder->actionGeometry(choice).center());
            if (!user.moveOnto(QPoint(target.x(), QCursor::pos().y())))
                return false;
        }
        if (!holder || !choice)
            return false;
        return user.clickOn(holder, holder->actionGeometry(choice).center());
    }

    quaymark::testing::X11StartupUser user{[this] { settle(20ms); }};
};

TEST_F(ShortcutsOnX11, ARightClickOnAShortcutButtonOpensOneMenuWhosePinMovesTheTile)
{
    ASSERT_NO_FATAL_FAILURE(start(true, true, true, false));
    auto* dock = dynamic_cast<DockPanel*>(panel().panel());
    PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
    ASSERT_NE(view, nullptr);
    auto* widget = qobject_cast<ShortcutsWidgetView*>(view->shortcutsWidget());
    ASSERT_NE(widget, nullptr);
    std::optional<ShortcutItem> web;
    ShortcutButton* button = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        for (const ShortcutItem& shortcut : state->settings().shortcuts)
            if (shortcut.kind == ShortcutKind::url && (button = widget->button(shortcut.id)) && button->isVisible()) {
                web = shortcut;
                return true;
            }
        return false;
    })) << "a web shortcut's button is on screen";

    // A right click where the server shows the button's icon.
    const auto at = user.onScreen(button, button->iconFrame().center().toPoint());
    ASSERT_TRUE(at) << "the panel came to rest";
    ASSERT_TRUE(user.moveOnto(*at));
    QWidget* under = QApplication::widgetAt(*at);
    ASSERT_TRUE(under == button || button->isAncestorOf(under)) << "the pointer is on the button";
    user.click(3);
    ASSERT_TRUE(settleUntil([&] { return !shownShortcutMenus().isEmpty(); }));
    settle(20ms);
    int menus = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        menus += qobject_cast<QMenu*>(top) && top->isVisible();
    EXPECT_EQ(menus, 1) << "one right-click, one menu";

    const QPointer<QMenu> menu = shownShortcutMenus().first();
    ASSERT_NE(action(menu, QStringLiteral("Pin in Quick Apps")), nullptr);
    ASSERT_TRUE(chooseInMenu(menu, QStringLiteral("Pin in Quick Apps"))) << "the click reached the menu's entry";
    EXPECT_TRUE(settleUntil([] { return QApplication::activePopupWidget() == nullptr; })) << "the choice closed the menu";
    EXPECT_TRUE(settleUntil([&] { return !widget->button(web->id) || !widget->button(web->id)->isVisible(); }))
        << "the tile leaves the main panel";
    const QuaymarkConfiguration file = saved();
    EXPECT_TRUE(file.uncommonShortcutIDs.contains(web->id));
    EXPECT_TRUE(std::any_of(file.appSettings.shortcuts.cbegin(), file.appSettings.shortcuts.cend(),
                            [&](const ShortcutItem& s) { return s.id == web->id; }));
}

} // namespace shortcuts_startup_test
