#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"
#include "Views/TabHistory/BrowserHistoryLoadingMenu.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupHeader.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>

// The browsers' History menus in the started program on the demo desktop: a right click on a
// browser's tile opens its context menu, whose History submenu mirrors the simulated browser's
// History menu; choosing a page there opens it in the browser. The right clicks and the choices
// go through XTest to where the server shows them (HistoryMenuStartupOnX11 under Xvfb and
// openbox; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class HistoryMenuOnX11 : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as HistoryMenuStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // A user who granted Full Disk Access: the browsers are unlocked.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& shown = delegate->mainPanel()->panel();
        if (!shown.isShown())
            shown.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !shown.isShown(); ++i)
            tick();
        ASSERT_TRUE(shown.isShown());
        panel = delegate->panelView();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->tilesView(), nullptr);
        strip = panel->tilesView()->tileStrip();
        ASSERT_NE(strip, nullptr);
    }
    virtual void beforeDelegate() {}
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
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
    // Right-clicks the application's tile through the server; the context menu with a History
    // submenu that opened, or null (also when the click opened another menu or none).
    QMenu* openTileMenu(const QString& bundle)
    {
        const int index = tileIndex(bundle);
        if (index < 0)
            return nullptr;
        return rightClick(strip, strip->tileFrame(index).center());
    }
    QMenu* rightClick(QWidget* widget, const QPoint& at)
    {
        const QPointer<QMenu> menu = quaymark::testing::rightClickForMenu(user, widget, at);
        return menu && menu->findChild<BrowserHistoryLoadingMenu*>() ? menu.data() : nullptr;
    }
    // The entries along a path of submenus chosen with the pointer: onto each entry that opens the
    // next submenu, across into that submenu at the entry's height, and a click on the last;
    // whether the click closed the menus.
    bool choose(QMenu* top, const QList<QAction*>& path)
    {
        QPointer<QMenu> menu = top;
        for (qsizetype i = 0; i < path.size(); ++i) {
            const QPointer<QAction> action = path[i];
            if (!menu || !action || !menu->actions().contains(action))
                return false;
            const QPoint target = menu->mapToGlobal(menu->actionGeometry(action).center());
            if (i > 0)
                user.moveAlong(QPoint(target.x(), QCursor::pos().y()));
            user.moveAlong(menu ? menu->mapToGlobal(menu->actionGeometry(action).center()) : target);
            if (i + 1 == path.size())
                break;
            const QPointer<QMenu> next = action ? action->menu() : nullptr;
            if (!user.stepUntil([&] { return next && next->isVisible(); }))
                return false;
            menu = next;
        }
        user.click();
        return user.stepUntil([] { return QApplication::activePopupWidget() == nullptr; });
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
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(HistoryMenuOnX11, ABrowsersTileMenuMirrorsItsHistoryAndOpensTheChosenPage)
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

        QList<QAction*> path{history->menuAction()};
        const QMenu* holder = history;
        if (!c.submenu.isEmpty()) {
            QAction* submenu = item(history, c.submenu);
            ASSERT_TRUE(submenu && submenu->menu());
            path << submenu;
            holder = submenu->menu();
        }
        QAction* page = item(holder, c.page);
        ASSERT_NE(page, nullptr);
        path << page;
        EXPECT_FALSE(tabURLs(bundle).contains(c.url));
        ASSERT_TRUE(choose(menu, path)) << "the pointer chose the page";
        EXPECT_TRUE(waitUntil([&] {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            return tabURLs(bundle).contains(c.url);
        }));
        EXPECT_TRUE(delegate->historyMenus()->snapshot(*app(bundle)).has_value());
    }
}

// The list in its "app" mode, whose application headers stand above each application's rows.
class HistoryMenuWithAppHeadersOnX11 : public HistoryMenuOnX11 {
protected:
    void beforeDelegate() override { QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey); }
    void TearDown() override
    {
        HistoryMenuOnX11::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
};

TEST_F(HistoryMenuWithAppHeadersOnX11, ABrowsersGroupHeaderOpensTheSameMenu)
{
    const QString safari = QStringLiteral("com.apple.Safari");
    applyEffectiveFullDiskAccess();
    for (int i = 0; i < 15 && !isUnlocked(safari); ++i)
        tick();
    ASSERT_TRUE(isUnlocked(safari));
    // Safari's header, once the list's headers stay where they are.
    const auto header = [&]() -> PanelGroupHeader* {
        for (PanelGroupHeader* candidate : panel->findChildren<PanelGroupHeader*>())
            if (candidate->isVisibleTo(panel) && app(safari) && candidate->group().appID == app(safari)->id)
                return candidate;
        return nullptr;
    };
    // Its place while the program shows it there, no row over it.
    const auto place = [&]() -> std::optional<QPoint> {
        PanelGroupHeader* found = header();
        const QPoint at = found ? found->mapToGlobal(found->label()->geometry().center()) : QPoint();
        QWidget* under = found ? QApplication::widgetAt(at) : nullptr;
        return under && (under == found || found->isAncestorOf(under)) ? std::optional(at) : std::nullopt;
    };
    for (int i = 0, still = 0; i < 60 && still < 3; ++i) {
        const auto before = place();
        tick();
        still = before && place() == before ? still + 1 : 0;
    }
    PanelGroupHeader* safariHeader = header();
    ASSERT_NE(safariHeader, nullptr) << "the list has Safari's header";
    QMenu* menu = rightClick(safariHeader, safariHeader->label()->geometry().center());
    ASSERT_NE(menu, nullptr) << "the right click on the header opened the menu with History";
    auto* history = menu->findChild<BrowserHistoryLoadingMenu*>();
    EXPECT_TRUE(waitUntil([&] {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        return history->hasInstalledSnapshot();
    }));
    EXPECT_TRUE(titles(history).contains("Apple Developer"));
}

TEST_F(HistoryMenuOnX11, ApplicationsWithoutAHistoryMirrorOpenNoTileMenu)
{
    for (const char* bundle : {"com.apple.finder", "com.openai.dived"}) {
        SCOPED_TRACE(bundle);
        ASSERT_GE(tileIndex(QString::fromLatin1(bundle)), 0);
        EXPECT_EQ(openTileMenu(QString::fromLatin1(bundle)), nullptr);
        user.releaseButtonsAndMenus();
    }
}

} // namespace
