#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupLayer.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

// The browsers' History menus in the started program on the demo desktop: a right click on a
// browser's tile opens its context menu, whose History submenu mirrors the simulated browser's
// History menu; choosing a page there opens it in the browser.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class HistoryMenuStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // A user who granted Full Disk Access: the browsers are unlocked.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        panel = delegate->panelView();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->tilesView(), nullptr);
        strip = panel->tilesView()->tileStrip();
        ASSERT_NE(strip, nullptr);
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible())
                menu->close();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
        DemoDesktopStartup::TearDown();
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    const RunningAppInfo* app(const QString& bundle) const
    {
        for (const RunningAppInfo& a : state->runningApps())
            if (a.bundleIdentifier == bundle && a.isRunning)
                return &a;
        return nullptr;
    }
    bool isUnlocked(const QString& bundle) const
    {
        const RunningAppInfo* a = app(bundle);
        const auto access = a ? state->browserProgramAccessByID().value(a->id) : BrowserProgramAccessSnapshot{};
        return a && access.state == BrowserProgramAccessState::unlocked;
    }
    int tileIndex(const QString& bundle) const
    {
        const RunningAppInfo* a = app(bundle);
        return a ? int(strip->tileIDs().indexOf(a->id)) : -1;
    }
    // Right-clicks the application's tile; the context menu with a History submenu that opened, or null.
    QMenu* openTileMenu(const QString& bundle)
    {
        const int index = tileIndex(bundle);
        if (index < 0)
            return nullptr;
        return rightClick(strip, strip->tileFrame(index).center());
    }
    QMenu* rightClick(QWidget* widget, const QPoint& at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QCoreApplication::sendEvent(widget, &event);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible() && menu->findChild<BrowserHistoryLoadingMenu*>())
                return menu;
        return nullptr;
    }
    static QStringList titles(const QMenu* menu)
    {
        QStringList result;
        for (const QAction* action : menu->actions())
            result << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return result;
    }
    static QAction* item(const QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
    QStringList tabURLs(const QString& bundle) const
    {
        QStringList urls;
        const RunningAppInfo* a = app(bundle);
        if (const auto* simulated = a ? desktop->runningApplication(a->pid) : nullptr)
            for (const auto& window : simulated->browserWindows)
                for (const auto& tab : window.tabs)
                    urls << tab.url;
        return urls;
    }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    HorizontalTileStrip* strip = nullptr;
};

TEST_F(HistoryMenuStartup, ABrowsersTileMenuMirrorsItsHistoryAndOpensTheChosenPage)
{
    struct Case {
        const char* bundle;
        QStringList historyTitles;
        QString submenu;
        QString page;
        QString url;
    };
    const Case cases[] = {
        {"com.google.Chrome",
         {"Home", "Back", "Forward", "---", "Recently Closed", "---", "Recently Visited", "The Rust Programming Language",
          "Qt Widgets 6.4", "---", "Show Full History"},
         "Recently Closed", "Hacker News", "https://news.ycombinator.com/"},
        {"com.apple.Safari",
         {"Show All History", "Back", "---", "Reopen Last Closed Tab", "Recently Closed", "---", "Apple Developer", "WebKit Blog"},
         "", "WebKit Blog", "https://webkit.org/blog/"},
        // Dia's item is pressed after its History menu was opened.
        {"company.thebrowser.dia", {"Show All History", "---", "Linear – Plan and build products", "Figma"}, "", "Figma",
         "https://www.figma.com/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        const QString bundle = QString::fromLatin1(c.bundle);
        for (int i = 0; i < 15 && !isUnlocked(bundle); ++i)
            tick();
        ASSERT_TRUE(isUnlocked(bundle));
        ASSERT_GE(tileIndex(bundle), 0);

        QMenu* menu = openTileMenu(bundle);
        ASSERT_NE(menu, nullptr);
        auto* history = menu->findChild<BrowserHistoryLoadingMenu*>();
        ASSERT_TRUE(waitUntil([&] {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            return history->hasInstalledSnapshot();
        }));
        EXPECT_EQ(history->menuAction()->text(), QString("History"));
        EXPECT_EQ(titles(history), c.historyTitles);

        const QMenu* holder = history;
        if (!c.submenu.isEmpty()) {
            QAction* submenu = item(history, c.submenu);
            ASSERT_TRUE(submenu && submenu->menu());
            holder = submenu->menu();
        }
        QAction* page = item(holder, c.page);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(tabURLs(bundle).contains(c.url));
        page->trigger();
        menu->close();
        EXPECT_TRUE(waitUntil([&] {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            return tabURLs(bundle).contains(c.url);
        }));
        EXPECT_TRUE(delegate->historyMenus()->snapshot(*app(bundle)).has_value());
    }
}

TEST_F(HistoryMenuStartup, ABrowsersGroupHeaderOpensTheSameMenu)
{
    const QString safari = QStringLiteral("com.apple.Safari");
    for (int i = 0; i < 15 && !isUnlocked(safari); ++i)
        tick();
    ASSERT_TRUE(isUnlocked(safari));
    ASSERT_NE(panel->groupLayer(), nullptr);
    const auto& hooks = panel->groupLayer()->headerHooks();
    ASSERT_TRUE(hooks.contextMenu);
    PanelListGroup group;
    group.id = QStringLiteral("a:") + app(safari)->id;
    group.appID = app(safari)->id;
    hooks.contextMenu(group, std::nullopt, QPoint(200, 200));
    QMenu* menu = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* each = qobject_cast<QMenu*>(top); each && each->isVisible() && each->findChild<BrowserHistoryLoadingMenu*>())
            menu = each;
    ASSERT_NE(menu, nullptr);
    auto* history = menu->findChild<BrowserHistoryLoadingMenu*>();
    EXPECT_TRUE(waitUntil([&] {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        return history->hasInstalledSnapshot();
    }));
    EXPECT_TRUE(titles(history).contains("Apple Developer"));
}

TEST_F(HistoryMenuStartup, ApplicationsWithoutAHistoryMirrorOpenNoTileMenu)
{
    for (const char* bundle : {"com.apple.finder", "com.openai.dived"}) {
        SCOPED_TRACE(bundle);
        ASSERT_GE(tileIndex(QString::fromLatin1(bundle)), 0);
        EXPECT_EQ(openTileMenu(QString::fromLatin1(bundle)), nullptr);
    }
}

} // namespace
