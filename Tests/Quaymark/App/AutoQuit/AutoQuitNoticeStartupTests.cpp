#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Views/AutoQuit/AutoQuitNoticeView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>

// The started program on the demo desktop: an application under a short rule of its own is quit
// by the refresh loop and shows in the panel's notice until it is opened again from there; a
// tile's context menu sets an application's rule through its auto-quit submenu.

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
        // Auto-quit on with a default of off: only the application's own ten-minute rule quits.
        QDir().mkpath(dir.filePath("data"));
        QuaymarkConfigurationStore before(dir.filePath("data/configuration.json"));
        before.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        before.set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
        before.updateConfiguration([](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = AutoQuitChoice::off;
            c.playback.autoQuitRules = {{QStringLiteral("bundle:") + quitBundle, AutoQuitChoice::tenMinutes}};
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

    PanelView* view = nullptr;
};

} // namespace

TEST_F(AutoQuitNoticeStartup, AnApplicationQuitByItsRuleShowsInTheNoticeUntilOpenedAgain)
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

    // Its row opens the application again; the notice then goes.
    const QPointF row = notice->rowFrame(0).center();
    QMouseEvent press(QEvent::MouseButtonPress, row, notice->mapToGlobal(row), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(notice, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, row, notice->mapToGlobal(row), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(notice, &release);
    for (int i = 0; i < 20 && (!isRunning(quitBundle) || view->autoQuitNotice()); ++i)
        settle(200ms);
    EXPECT_TRUE(isRunning(quitBundle));
    EXPECT_EQ(view->autoQuitNotice(), nullptr);
    EXPECT_TRUE(delegate->appState()->autoQuitNoticeEntries().isEmpty());
}

TEST_F(AutoQuitNoticeStartup, ADurationChosenInATilesSubmenuBecomesTheApplicationsRule)
{
    ASSERT_NO_FATAL_FAILURE(start());
    settle(1s);
    const std::optional<RunningAppInfo> app = listed(ruledBundle);
    ASSERT_TRUE(app);
    QMenu* menu = view->showAppContextMenu(*app, QPoint(200, 200));
    ASSERT_NE(menu, nullptr);
    QMenu* submenu = menu->findChild<QMenu*>(QStringLiteral("autoQuitSubmenu"));
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), QStringLiteral("Auto Quit")) << "it follows the default of off";
    QAction* twoHours = nullptr;
    for (QAction* action : submenu->actions())
        if (action->text() == QStringLiteral("Unused for 2 Hours"))
            twoHours = action;
    ASSERT_NE(twoHours, nullptr);
    EXPECT_FALSE(twoHours->isChecked());
    twoHours->trigger();
    menu->close();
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
    menu = view->showAppContextMenu(*app, QPoint(200, 200));
    ASSERT_NE(menu, nullptr);
    submenu = menu->findChild<QMenu*>(QStringLiteral("autoQuitSubmenu"));
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), QStringLiteral("Auto Quit: 2 hr"));
    menu->close();
    settle(100ms);
}
