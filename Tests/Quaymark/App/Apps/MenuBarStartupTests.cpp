// The menu-bar item and the program menu as the program's start-up installs them, on the demo
// desktop.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Apps/MenuBarBadgeService.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTimer>

using namespace quaymark;

namespace {

QStringList itemNames(const QMenu& menu)
{
    QStringList names;
    for (const QAction* action : menu.actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

class MenuBarStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        QuaymarkConfigurationStore::Options slowWriter;
        slowWriter.coalesceDelay = std::chrono::hours(1); // only a flush writes in time
        startDelegate(slowWriter);
    }

    // The badge reads that went to other threads have come back.
    void deliver()
    {
        NotificationBadgeService* badges = delegate->appState() ? delegate->appState()->badgeService() : nullptr;
        waitUntil([&] { return !badges || !badges->isRefreshing(); });
        QCoreApplication::processEvents();
    }

    int logged(const QString& text)
    {
        int count = 0;
        for (const QString& line : log.snapshot().persistentEntries)
            count += line.contains(text) ? 1 : 0;
        return count;
    }
};

TEST_F(MenuBarStartupTest, TheStatusItemShowsTheDemoDesktopsBadgesAndHoldsTheProgramMenu)
{
    ASSERT_TRUE(delegate->didStart());
    MenuBarBadgeService* service = delegate->menuBarBadgeService();
    ASSERT_NE(service, nullptr);
    deliver();

    ASSERT_NE(service->statusItem(), nullptr);
    EXPECT_EQ(service->statusItem()->contextMenu(), service->mainMenu());
    EXPECT_EQ(service->statusItem()->toolTip(), "Quaymark");
    EXPECT_EQ(logged("No system tray on this desktop"), QSystemTrayIcon::isSystemTrayAvailable() ? 0 : 1);
    EXPECT_TRUE(service->followsChangeAnnouncements()) << "the demo desktop announces its badge labels";
    EXPECT_FALSE(service->isRefreshTimerRunning()) << "no timer polls the counts";

    // Visual Studio Code "1,204", Mail "3", Slack "12".
    QHash<QString, QString> counts;
    for (const auto& item : service->statusView()->items())
        counts.insert(item.id, item.countText);
    EXPECT_EQ(counts, (QHash<QString, QString>{{"bundle:com.microsoft.VSCode", "99+"},
                                               {"bundle:com.apple.mail", "3"},
                                               {"bundle:com.tinyspeck.slackmacgap", "12"}}));
    EXPECT_EQ(service->drawnImage().width(), int(service->statusView()->layoutWidth()));
    EXPECT_FALSE(service->statusItem()->icon().isNull());

    EXPECT_EQ(itemNames(*service->mainMenu()), (QStringList{"openSettings", "showPanel", "-", "openWebsite", "-",
                                                            "restartQuaymark", "quitQuaymark"}));

    // A new badge reaches the item without the clock moving: the change is announced.
    desktop->setStatusLabel(1188, QStringLiteral("7")); // Terminal
    deliver();
    deliver();
    deliver();
    counts.clear();
    for (const auto& item : service->statusView()->items())
        counts.insert(item.id, item.countText);
    EXPECT_EQ(counts.value("bundle:com.apple.Terminal"), "7");
}

TEST_F(MenuBarStartupTest, AContextClickOnEmptyPanelSpaceOpensThePanelVariant)
{
    ASSERT_TRUE(delegate->mainPanel());
    auto* window = dynamic_cast<DockPanel*>(delegate->mainPanel()->panel().panel());
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<PanelView*>();
    ASSERT_NE(view, nullptr);
    QPointer<QMenu> menu = view->showEmptySpaceMenu(QPoint(20, 20));
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(itemNames(*menu).first(), "newShortcut");
    EXPECT_FALSE(itemNames(*menu).contains("showPanel"));
    EXPECT_TRUE(delegate->mainPanel()->panel().displayReasons().contains(PanelDisplayReason::appMenu()));
    menu->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull()) << "each panel menu is shown once";
    EXPECT_FALSE(delegate->mainPanel()->panel().displayReasons().contains(PanelDisplayReason::appMenu()));
}

TEST_F(MenuBarStartupTest, QuitFromTheProgramMenuEndsTheProgramWithTheConfigurationWritten)
{
    MenuBarBadgeService* service = delegate->menuBarBadgeService();
    ASSERT_NE(service, nullptr);
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.launchAtLoginEnabled = true; });
    QAction* quit = nullptr;
    for (QAction* action : service->mainMenu()->actions())
        if (action->objectName() == QLatin1String("quitQuaymark"))
            quit = action;
    ASSERT_NE(quit, nullptr);

    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer neverQuit; // a quit that never comes ends the loop too, with another code
    neverQuit.setSingleShot(true);
    QObject::connect(&neverQuit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    neverQuit.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    neverQuit.stop();

    QFile file(dir.filePath("data/configuration.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(written.value("configuration").toObject().value("launchAtLoginEnabled").toBool());
}

} // namespace
