#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Views/AutoQuit/AutoQuitApplicationIcon.hpp"
#include "Views/AutoQuit/AutoQuitHistoryRow.hpp"
#include "Views/AutoQuit/AutoQuitSettingsSection.hpp"
#include "Views/AutoQuit/AutoQuitNoticeView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>

// The started program on the demo desktop: an application under a short rule of its own is quit
// by the refresh loop and shows in the panel's notice until it is opened again from there; a
// reopen that fails keeps its entry; the notice's menu opens the history in the settings or stops
// the notices; a tile's context menu sets an application's rule through its auto-quit submenu.
// The cases that click and choose run on a real X server, the pointer moved along a path and every
// press through XTest: AutoQuitNoticeStartupOnX11 under Xvfb and openbox (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QString quitBundle = QStringLiteral("com.tinyspeck.slackmacgap");
const QString ruledBundle = QStringLiteral("com.apple.Terminal");

struct NoticeNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class AutoQuitNoticeStartup : public DemoDesktopStartup {
protected:
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<NoticeNoLoginItems>();
        choosePlatform();
        // Auto-quit on with a default of off: only the application's own ten-minute rule quits.
        QDir().mkpath(dir.filePath("data"));
        QuaymarkConfigurationStore before(dir.filePath("data/configuration.json"));
        before.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        before.set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
        before.updateConfiguration([](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = AutoQuitChoice::off;
            c.playback.autoQuitRules = {{QStringLiteral("bundle:") + quitBundle, AutoQuitChoice::tenMinutes}};
            // Wide enough for the notice to show its icons beside the title and buttons.
            c.appSettings.panelWidth = 320;
        });
        ASSERT_TRUE(before.flush().has_value());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view);
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    bool isRunning(const QString& bundle) const
    {
        const auto* app = desktop->installedApplication(bundle);
        return app && app->isRunning;
    }

    std::optional<RunningAppInfo> listed(const QString& bundle) const
    {
        for (const RunningAppInfo& app : delegate->appState()->runningApps())
            if (app.bundleIdentifier == bundle && app.isRunning)
                return app;
        return std::nullopt;
    }

    // Quits the ruled application on the manual clock and answers the notice that shows it.
    AutoQuitNoticeView* quitAndShowNotice()
    {
        settle(1s);
        if (!isRunning(quitBundle))
            return nullptr;
        settle(605s);
        settle(1s);
        // The quit's answer may come from the pool a moment later on a busy machine.
        QElapsedTimer waited;
        waited.start();
        while (!view->autoQuitNotice() && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return view->autoQuitNotice();
    }

    // What the platform takes before the program starts.
    virtual void choosePlatform() {}

    PanelView* view = nullptr;
};

class AutoQuitNoticeOnX11 : public AutoQuitNoticeStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as AutoQuitNoticeStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        AutoQuitNoticeStartup::TearDown();
    }
    // The screens and the pointer are the X server's, as the program takes them on a real display.
    void choosePlatform() override { platform.displays = std::make_shared<platform::QtDisplays>(); }

    // A click on the notice's icon where the server shows it; whether the program had its release there.
    bool clickNoticeIcon(AutoQuitNoticeView& notice, int index)
    {
        AutoQuitApplicationIcon* icon = notice.iconView(index);
        return icon && user.clickOn(icon, icon->rect().center());
    }

    // The "More Actions" menu the notice popped up, once it shows.
    QPointer<QMenu> noticeMenu()
    {
        QPointer<QMenu> shown;
        user.stepUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(top);
                    menu && menu->objectName() == QStringLiteral("autoQuitNoticeMenu") && menu->isVisible())
                    shown = menu;
            return shown != nullptr;
        });
        return shown;
    }
    // The menu's item of that name.
    static QAction* noticeMenuAction(const QPointer<QMenu>& menu, const QString& objectName)
    {
        for (QAction* action : menu ? menu->actions() : QList<QAction*>())
            if (action->objectName() == objectName)
                return action;
        return nullptr;
    }
    // The notice's "More Actions" button clicked where the server shows it: the menu it popped up.
    QPointer<QMenu> openNoticeMenu(AutoQuitNoticeView& notice)
    {
        QAbstractButton* more = notice.moreButton();
        if (!more || !user.clickOn(more, more->rect().center()))
            return nullptr;
        return noticeMenu();
    }

    // The application's tile on the dock row, right clicked where the server shows it: the menu it opened.
    QPointer<QMenu> rightClickTileOf(const QString& bundle)
    {
        HorizontalTileStrip* strip = view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
        if (!strip)
            return nullptr;
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == bundle)
                return quaymark::testing::rightClickForMenu(user, strip, strip->tileFrame(i).center());
        return nullptr;
    }

    // The user's mouse and keys on the X server the program runs on; its steps leave the
    // program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(AutoQuitNoticeOnX11, AnApplicationQuitByItsRuleShowsInTheNoticeUntilOpenedAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    settle(1s);
    ASSERT_TRUE(isRunning(quitBundle));
    ASSERT_NE(delegate->appState()->activeBundleIdentifier(), quitBundle) << "it must not be the one in use";
    EXPECT_EQ(view->autoQuitNotice(), nullptr) << "nothing quit yet";

    settle(590s);
    EXPECT_TRUE(isRunning(quitBundle)) << "not before its ten minutes";
    settle(15s);
    ASSERT_FALSE(isRunning(quitBundle)) << "the loop's check asked it to quit";
    EXPECT_TRUE(isRunning(ruledBundle)) << "applications without a rule stay under a default of off";
    settle(1s);

    AutoQuitNoticeView* notice = view->autoQuitNotice();
    ASSERT_NE(notice, nullptr) << "the panel shows the notice";
    ASSERT_EQ(notice->entries().size(), 1);
    EXPECT_EQ(notice->entries()[0].bundleIdentifier, quitBundle);
    EXPECT_EQ(notice->entries()[0].choiceRawValue, 600);
    EXPECT_TRUE(notice->isVisible());

    // Its icon opens the application again; the notice then goes.
    ASSERT_EQ(notice->shownIconCount(), 1) << notice->width() << " title " << notice->titleFrame().width() << " panel "
                                           << view->width();
    ASSERT_TRUE(clickNoticeIcon(*notice, 0)) << "the click reached the icon";
    for (int i = 0; i < 20 && (!isRunning(quitBundle) || view->autoQuitNotice()); ++i)
        settle(200ms);
    EXPECT_TRUE(isRunning(quitBundle));
    EXPECT_EQ(view->autoQuitNotice(), nullptr);
    EXPECT_TRUE(delegate->appState()->autoQuitNoticeEntries().isEmpty());
}

TEST_F(AutoQuitNoticeOnX11, AReopenTheDesktopCannotServeKeepsItsEntryAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    AppState& state = *delegate->appState();
    // A history entry naming a program by path alone, as an edited runtime file could: the path
    // exists but is no application the desktop knows, so it is never opened.
    const std::optional<QUrl> program = QUrl::fromLocalFile(QStringLiteral("/bin/sh"));
    state.setAutoQuitChoice(AutoQuitChoice::tenMinutes, std::nullopt, program);
    AutoQuitTimerSync::Target target;
    target.key = QStringLiteral("path:/bin/sh");
    state.recordAutoQuitHistory(target);
    settle(1s);
    AutoQuitNoticeView* notice = view->autoQuitNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_EQ(notice->entries().size(), 1);
    ASSERT_EQ(notice->entries()[0].bundlePath, QStringLiteral("/bin/sh"));
    const qsizetype processes = desktop->platform().workspace->runningApplications().size();

    std::optional<AutoQuitReopenOutcome> outcome;
    QObject::connect(notice, &AutoQuitNoticeView::reopenFinished, [&](AutoQuitReopenOutcome o) { outcome = o; });
    ASSERT_TRUE(clickNoticeIcon(*notice, 0)) << "the click reached the icon";
    for (int i = 0; i < 20 && !outcome; ++i)
        settle(100ms);
    EXPECT_EQ(outcome, AutoQuitReopenOutcome::notFound);
    EXPECT_EQ(desktop->platform().workspace->runningApplications().size(), processes) << "nothing was started";
    ASSERT_EQ(view->autoQuitNotice(), notice) << "the entry stays for another try";
    EXPECT_EQ(notice->entries().size(), 1);
    EXPECT_FALSE(state.autoQuitNoticeReopenedAtByAppKey().contains(QStringLiteral("path:/bin/sh")))
        << "no reopen mark for an open that failed";
    ASSERT_NE(notice->failureAlert(), nullptr);
    EXPECT_TRUE(notice->failureAlert()->isVisible());
    EXPECT_TRUE(notice->failureAlert()->informativeText().contains(notice->entries()[0].name));
    notice->failureAlert()->close();
}

TEST_F(AutoQuitNoticeStartup, TheNoticeStandsUnderThePlayerAndAboveTheApplications)
{
    ASSERT_NO_FATAL_FAILURE(start());
    AppState& state = *delegate->appState();
    state.setAutoQuitChoice(AutoQuitChoice::tenMinutes, std::nullopt, QUrl::fromLocalFile(QStringLiteral("/bin/sh")));
    AutoQuitTimerSync::Target target;
    target.key = QStringLiteral("path:/bin/sh");
    state.recordAutoQuitHistory(target);
    settle(1s);
    AutoQuitNoticeView* notice = view->autoQuitNotice();
    ASSERT_NE(notice, nullptr);
    QWidget* pinned = view->pinnedSection();
    QWidget* player = view->playerWidget();
    QWidget* apps = view->shortcutsWidget() ? view->shortcutsWidget() : view->tilesView();
    ASSERT_NE(pinned, nullptr);
    ASSERT_NE(player, nullptr) << "the player is on by default";
    ASSERT_NE(apps, nullptr) << "the dock row is on by default";
    for (int i = 0; i < 50 && (notice->height() == 0 || player->height() == 0); ++i)
        settle(100ms);
    const QRect noticeFrame(notice->mapTo(pinned, QPoint(0, 0)), notice->size());
    const QRect playerFrame(player->mapTo(pinned, QPoint(0, 0)), player->size());
    const QRect appsFrame(apps->mapTo(pinned, QPoint(0, 0)), apps->size());
    EXPECT_GE(noticeFrame.top(), playerFrame.bottom()) << "below the player";
    EXPECT_LE(noticeFrame.bottom(), appsFrame.top()) << "above the applications";
}

TEST_F(AutoQuitNoticeOnX11, ManageOpensTheAdvancedPageAtTheHistory)
{
    ASSERT_NO_FATAL_FAILURE(start());
    AutoQuitNoticeView* notice = quitAndShowNotice();
    ASSERT_NE(notice, nullptr);
    const QPointer<QMenu> menu = openNoticeMenu(*notice);
    QAction* manage = noticeMenuAction(menu, QStringLiteral("autoQuitNoticeManage"));
    ASSERT_NE(manage, nullptr) << "the button pops up its menu";
    EXPECT_NE(noticeMenuAction(menu, QStringLiteral("autoQuitNoticeStop")), nullptr);
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, manage)) << "the click on Manage closed the menu";
    AppState& state = *delegate->appState();
    EXPECT_TRUE(state.revealsAutoQuitHistory());
    SettingsWindowService* settings = SettingsWindowService::shared();
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(settings->window(), nullptr);
    EXPECT_TRUE(settings->window()->isVisible());
    EXPECT_EQ(settings->navigation().selectedCategory(), SettingsCategory::advanced);

    // The page's two scrolls run on its own timers: wait for them, generously.
    const QDeadlineTimer scrolled(30000);
    while (state.revealsAutoQuitHistory() && !scrolled.hasExpired()) {
        settle(50ms);
        QTest::qWait(50);
    }
    EXPECT_FALSE(state.revealsAutoQuitHistory()) << "the page served the request";
    QWidget* anchor = settings->window()->findChild<QWidget*>(QStringLiteral("autoQuit.section"));
    ASSERT_NE(anchor, nullptr);
    QScrollArea* scroll = nullptr;
    for (QWidget* up = anchor->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(scroll, nullptr);
    const QScrollBar* bar = scroll->verticalScrollBar();
    const int anchorY = anchor->mapTo(scroll->viewport(), QPoint(0, 0)).y();
    EXPECT_TRUE(std::abs(anchorY) <= 2 || (bar->value() == bar->maximum() && anchorY > 0))
        << "the auto-quit section's anchor at the top, or as far as the page scrolls: " << anchorY << " " << bar->value();
    EXPECT_GT(bar->value(), 0) << "scrolled down from the page's top";
    // The section unfolded its history: the quit application's row is there.
    auto* section = settings->window()->findChild<AutoQuitSettingsSection*>();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->showsHistory());
    ASSERT_FALSE(section->historyRows().isEmpty());
    EXPECT_EQ(section->historyRows().first()->entry().bundleIdentifier, quitBundle);
    settings->window()->close();
    settle(100ms);
}

TEST_F(AutoQuitNoticeOnX11, DontRemindMeStopsTheNoticesUntilTurnedOnAgain)
{
    ASSERT_NO_FATAL_FAILURE(start());
    AutoQuitNoticeView* notice = quitAndShowNotice();
    ASSERT_NE(notice, nullptr);
    const QPointer<QMenu> menu = openNoticeMenu(*notice);
    QAction* stop = noticeMenuAction(menu, QStringLiteral("autoQuitNoticeStop"));
    ASSERT_NE(stop, nullptr) << "the button pops up its menu";
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, stop)) << "the click on the item closed the menu";
    settle(1s);
    AppState& state = *delegate->appState();
    EXPECT_FALSE(state.showsAutoQuitNotice());
    EXPECT_FALSE(configuration->value<bool>(QStringLiteral("Quaymark.showsAutoQuitNotice"), true));
    EXPECT_EQ(view->autoQuitNotice(), nullptr) << "the card goes";

    // Opened and quit again: still no card.
    ASSERT_TRUE(desktop->launch(quitBundle, false).has_value());
    settle(1s);
    ASSERT_TRUE(isRunning(quitBundle));
    settle(605s);
    settle(1s);
    ASSERT_FALSE(isRunning(quitBundle));
    EXPECT_EQ(view->autoQuitNotice(), nullptr);

    state.setShowsAutoQuitNotice(true);
    ASSERT_TRUE(desktop->launch(quitBundle, false).has_value());
    settle(606s);
    settle(1s);
    ASSERT_FALSE(isRunning(quitBundle));
    EXPECT_NE(view->autoQuitNotice(), nullptr) << "turned on again, the next quit shows";
}

TEST_F(AutoQuitNoticeOnX11, ADurationChosenInATilesSubmenuBecomesTheApplicationsRule)
{
    ASSERT_NO_FATAL_FAILURE(start());
    settle(1s);
    const std::optional<RunningAppInfo> app = listed(ruledBundle);
    ASSERT_TRUE(app);
    QPointer<QMenu> menu = rightClickTileOf(ruledBundle);
    ASSERT_TRUE(menu) << "the right click on its tile opened the menu";
    QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("autoQuitSubmenu"));
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), QStringLiteral("Auto Quit")) << "it follows the default of off";
    QAction* twoHours = nullptr;
    for (QAction* action : submenu->actions())
        if (action->text() == QStringLiteral("Unused for 2 Hours"))
            twoHours = action;
    ASSERT_NE(twoHours, nullptr);
    EXPECT_FALSE(twoHours->isChecked());
    ASSERT_TRUE(quaymark::testing::chooseInOpenMenu(user, menu, twoHours)) << "the click on the duration closed the menus";
    settle(1s);

    const QString key = QStringLiteral("bundle:") + ruledBundle;
    EXPECT_EQ(delegate->appState()->autoQuitChoice(app->bundleIdentifier, app->bundleURL), AutoQuitChoice::twoHours);
    const auto stored =
        configuration->withConfiguration([](const QuaymarkConfiguration& c) { return c.playback.autoQuitRules; });
    EXPECT_EQ(stored.value(key, AutoQuitChoice::off), AutoQuitChoice::twoHours) << "written to the configuration";
    ASSERT_NE(delegate->appState()->activeBundleIdentifier(), ruledBundle);
    EXPECT_EQ(delegate->appState()->autoQuitStartedAtByAppKey().value(key), scheduler.clock().now().addSecs(-1))
        << "a running application that is not in use counts from the choice";

    // The next menu shows the rule.
    menu = rightClickTileOf(ruledBundle);
    ASSERT_TRUE(menu) << "the right click on its tile opened the menu again";
    submenu = menu->findChild<QMenu*>(QStringLiteral("autoQuitSubmenu"));
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), QStringLiteral("Auto Quit: 2 hr"));
    user.key(quaymark::testing::X11StartupUser::keysymEscape);
    EXPECT_TRUE(user.stepUntil([&] { return !menu || !menu->isVisible(); })) << "Escape closed the menu";
    settle(100ms);
}
