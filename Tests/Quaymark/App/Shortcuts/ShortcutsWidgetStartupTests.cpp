// The started program on the demo desktop shows the user's pinned shortcuts in the panel: in the
// dock row beside the running applications, or in a grid of their own without them. A web
// shortcut whose site is open in a browser tab carries the open light, a click on an application
// shortcut activates the application, a click on the Trash shortcut opens the Trash drawer and
// resting on it opens the drawer once the hover delay has passed; resting on a shortcut shows its
// name tip only while the previews are off. The clicks and the rests go through XTest to where the
// server shows the buttons, the pointer moved there along a path (ShortcutsWidgetStartupOnX11
// under Xvfb and openbox; skipped elsewhere).
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Trash/TrashDrawerController.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/Shortcuts/ShortcutButton.hpp"
#include "Views/Shortcuts/ShortcutClass.hpp"
#include "Views/Shortcuts/ShortcutsWidgetView.hpp"

#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace shortcuts_widget_startup_test {

ShortcutItem pinned(const QString& title, const QString& value, ShortcutKind kind)
{
    ShortcutItem shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.value = value;
    shortcut.kind = kind;
    shortcut.symbolName = QStringLiteral("link");
    return shortcut;
}

class ShortcutsWidgetStartup : public DemoDesktopStartup {
protected:
    void start(bool showRunningApps)
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        const QString folder = dir.filePath("Projects");
        QDir().mkpath(folder);
        QFile note(dir.filePath("Projects/plan.txt"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("plan");
        note.close();
        folderShortcut = pinned("Projects", folder, ShortcutKind::scheme);
        fileShortcut = pinned("Plan", note.fileName(), ShortcutKind::scheme);
        webShortcut = pinned("Code", "https://git.example.org", ShortcutKind::url);
        mailShortcut = pinned("Mail the team", "mailto:team@example.com", ShortcutKind::scheme);
        appShortcut = pinned("Safari", "/Applications/Safari.app", ShortcutKind::app);
        {
            // The user's configuration as the program finds it at start.
            QuaymarkConfigurationStore saved(dir.filePath("data/configuration.json"));
            saved.updateConfiguration([&](QuaymarkConfiguration& c) {
                c.appSettings.showRunningApps = showRunningApps;
                c.appSettings.shortcuts << appShortcut << folderShortcut << fileShortcut << webShortcut << mailShortcut;
            });
            ASSERT_TRUE(saved.flush());
        }
        // The panel's views read the program's shared configuration.
        QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
        sharedShowedRunningApps = shared.configuration().appSettings.showRunningApps;
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = showRunningApps; });
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel.isShown(); }));
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_NE(view, nullptr);
        widget = qobject_cast<ShortcutsWidgetView*>(view->shortcutsWidget());
        ASSERT_NE(widget, nullptr) << "the pinned section holds the shortcuts widget";
        trash = &delegate->mainPanel()->hoverDrawers()->trash();
        trash->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkConfigurationStore::shared().updateConfiguration(
            [&](QuaymarkConfiguration& c) { c.appSettings.showRunningApps = sharedShowedRunningApps; });
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(5);
        }
        return done();
    }
    // What a subclass adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}

    bool sharedShowedRunningApps = true;
    ShortcutItem appShortcut, folderShortcut, fileShortcut, webShortcut, mailShortcut;
    PanelView* view = nullptr;
    ShortcutsWidgetView* widget = nullptr;
    TrashDrawerController* trash = nullptr;
};

class ShortcutsWidgetOnX11 : public ShortcutsWidgetStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ShortcutsWidgetStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    }
    // A skipped case started nothing and leaves the shared configuration alone.
    void TearDown() override
    {
        if (IsSkipped())
            return;
        user.releaseButtonsAndMenus();
        ShortcutsWidgetStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // A click through the server on the middle of the button's icon.
    void click(ShortcutButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        ASSERT_TRUE(user.clickOn(button, button->iconFrame().center().toPoint())) << "the click reached the button";
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(ShortcutsWidgetStartup, TheDockRowHoldsTheShortcutButtonsInItsOneOrder)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    ASSERT_TRUE(widget->isDockRowMode());
    HorizontalTileStrip* strip = widget->runningTiles()->tileStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(settleUntil([&] { return strip->isVisible() && strip->width() > 0; }));
    for (const ShortcutItem& shortcut : {folderShortcut, fileShortcut, webShortcut, mailShortcut}) {
        SCOPED_TRACE(shortcut.title.toStdString());
        ShortcutButton* button = widget->button(shortcut.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), strip) << "a cell of the strip, not a second row";
        const qsizetype index = strip->tileKeys().indexOf(UnifiedDockOrder::shortcutKey(shortcut.id));
        ASSERT_GE(index, 0);
        EXPECT_TRUE(strip->isForeignTile(int(index)));
        EXPECT_EQ(button->cell(), strip->tileFrame(int(index)));
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(strip->tileIndexAt(button->cell().center()), -1) << "the strip leaves the cell's pointer to the button";
    }
    // The first application shortcut of a path is the strip's pinned tile; the Trash is the strip's own.
    EXPECT_EQ(widget->button(appShortcut.id), nullptr);
    EXPECT_GE(strip->tileKeys().indexOf(UnifiedDockOrder::shortcutKey(appShortcut.id)), 0);
    EXPECT_EQ(widget->button(TrashShortcut::id), nullptr);
    EXPECT_GE(strip->tileKeys().indexOf(UnifiedDockOrder::trashKey()), 0);

    // A tab of the web shortcut's site is open in the demo's browsers: its button shows the light.
    EXPECT_TRUE(settleUntil([&] { return widget->button(webShortcut.id)->look().open; }));
    EXPECT_FALSE(widget->button(mailShortcut.id)->look().open);

    // Putting a shortcut away in the application drawer takes its cell out of the row.
    delegate->appState()->setUncommonShortcutIDs({mailShortcut.id});
    ASSERT_TRUE(settleUntil([&] { return !strip->tileKeys().contains(UnifiedDockOrder::shortcutKey(mailShortcut.id)); }));
    EXPECT_EQ(widget->button(mailShortcut.id), nullptr);
}

TEST_F(ShortcutsWidgetOnX11, WithoutRunningAppsTheWidgetGridLaunchesAndOpensTheTrash)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_FALSE(widget->isDockRowMode());
    ASSERT_TRUE(settleUntil([&] { return widget->isVisible() && widget->width() > 0; }));
    const ShortcutsWidgetMetrics metrics = widget->metrics();
    ShortcutButton* trashButton = widget->button(TrashShortcut::id);
    ASSERT_NE(trashButton, nullptr);
    EXPECT_EQ(trashButton->cell().size(), QSize(int(metrics.iconSize), int(metrics.iconSize)));
    EXPECT_GE(widget->height(), int(metrics.itemHeight) + 11) << "the grid and its bottom spacing";

    // An application shortcut launches its application.
    ASSERT_NO_FATAL_FAILURE(click(widget->button(appShortcut.id)));
    ASSERT_TRUE(settleUntil([&] {
        const auto front = desktop->workspace().frontmostApplication();
        return front && front->bundleIdentifier == QStringLiteral("com.apple.Safari");
    }));

    // Resting on the Trash opens its drawer after the hover delay, not before.
    ASSERT_FALSE(trash->isVisible());
    ASSERT_TRUE(quaymark::testing::hoverOn(user, trashButton, trashButton->iconFrame().center().toPoint()))
        << "the pointer did not come onto the Trash";
    settle(80ms);
    EXPECT_FALSE(trash->isVisible());
    ASSERT_TRUE(settleUntil([&] { return trash->isVisible(); }));
    EXPECT_TRUE(settleUntil([&] { return trashButton->look().open; })) << "the open drawer marks its shortcut";
    // The pointer goes away from the panel, to the screen's middle.
    user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
    trash->close();
    ASSERT_TRUE(settleUntil([&] { return !trash->isVisible() && !trashButton->look().open; }));

    // A click opens it at once.
    ASSERT_NO_FATAL_FAILURE(click(trashButton));
    EXPECT_TRUE(settleUntil([&] { return trash->isVisible(); }));
}

// Coming on screen brings the built-in drawer shortcuts in line with their preferences (all on by
// default), in front of the Trash; a click on one opens its drawer through the drawer shortcuts'
// openers, and the drawer's events mark its button open.
TEST_F(ShortcutsWidgetOnX11, TheDrawerShortcutsComeWithTheWidgetAndOpenTheirDrawers)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_TRUE(settleUntil([&] { return widget->isVisible() && widget->width() > 0; }));
    const QUuid settingsID = ShortcutClasses::drawerShortcutID(DrawerShortcutKind::settings);
    ASSERT_TRUE(settleUntil([&] { return widget->button(settingsID) != nullptr; }));
    const QList<QUuid> ids = widget->buttonIDs();
    const qsizetype settingsAt = ids.indexOf(settingsID);
    const qsizetype finderAt = ids.indexOf(ShortcutClasses::drawerShortcutID(DrawerShortcutKind::finder));
    const qsizetype applicationAt = ids.indexOf(ShortcutClasses::drawerShortcutID(DrawerShortcutKind::application));
    EXPECT_TRUE(settingsAt >= 0 && settingsAt < finderAt && finderAt < applicationAt && applicationAt < ids.indexOf(TrashShortcut::id));
    // Each user shortcut is there once, as before.
    for (const ShortcutItem& shortcut : {appShortcut, folderShortcut, fileShortcut, webShortcut, mailShortcut})
        EXPECT_EQ(ids.count(shortcut.id), 1) << shortcut.title.toStdString();

    SettingsDrawerController& settings = delegate->mainPanel()->hoverDrawers()->settings();
    settings.drawer().animationsAllowed = [] { return false; };
    ASSERT_FALSE(settings.isVisible());
    ASSERT_NO_FATAL_FAILURE(click(widget->button(settingsID)));
    ASSERT_TRUE(settleUntil([&] { return settings.isVisible(); })) << "a click opens the drawer at once";
    EXPECT_TRUE(settleUntil([&] { return widget->button(settingsID)->look().open; })) << "its button shows the drawer open";
    settings.drawer().hidePanel(true, true);
    EXPECT_TRUE(settleUntil([&] { return !settings.isVisible() && !widget->button(settingsID)->look().open; }));
}

// A button's name tip stands in for the previews: none while either preview is on, the shortcut's
// name once both are off. The pointer rests on the button and leaves it through the server.
TEST_F(ShortcutsWidgetOnX11, TheNameTipShowsOnlyWhileBothPreviewsAreOff)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    ASSERT_TRUE(settleUntil([&] { return widget->isVisible() && widget->width() > 0; }));
    ShortcutButton* mail = widget->button(mailShortcut.id);
    ASSERT_NE(mail, nullptr);
    const auto rest = [&] {
        return quaymark::testing::hoverOn(user, mail, mail->iconFrame().center().toPoint());
    };
    // Away from the panel, to the screen's middle: the button has the pointer's leave.
    const auto leave = [&] {
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        return user.stepUntil([&] { return !mail->underMouse(); });
    };
    AppNameTooltipWindowService& tips = AppNameTooltipWindowService::shared();
    ASSERT_TRUE(rest()) << "the pointer did not come onto the shortcut";
    // Past the tip's delay on the program's clock and on the machine's.
    const QDeadlineTimer past(700);
    for (int advanced = 0; advanced < 700 || !past.hasExpired(); advanced += 20) {
        settle(20ms);
        QThread::msleep(5);
    }
    EXPECT_FALSE(tips.isVisible()) << "with the previews on, they show the shortcut";
    ASSERT_TRUE(leave());

    // Written where the widget reads them.
    QuaymarkSetting<bool> windowPreviews(QStringLiteral("Quaymark.windowPreviewEnabled"), true);
    QuaymarkSetting<bool> tabPreviews(QStringLiteral("Quaymark.browserTabPreviewEnabled"), true);
    windowPreviews.setOwner(widget);
    tabPreviews.setOwner(widget);
    const bool windowsWere = windowPreviews.value();
    const bool tabsWere = tabPreviews.value();
    const auto restore = qScopeGuard([&] {
        windowPreviews.setValue(windowsWere);
        tabPreviews.setValue(tabsWere);
    });
    windowPreviews.setValue(false);
    tabPreviews.setValue(false);
    QuaymarkTipAnchor* anchor = QuaymarkTipAnchor::of(mail);
    ASSERT_NE(anchor, nullptr);
    ASSERT_TRUE(rest()) << "the pointer did not come onto the shortcut again";
    EXPECT_TRUE(settleUntil([&] { return tips.isVisible(); }));
    EXPECT_EQ(tips.visibleText(), mailShortcut.title);
    ASSERT_TRUE(leave());
    EXPECT_TRUE(settleUntil([&] { return !tips.isVisible(); }));
}

} // namespace shortcuts_widget_startup_test
