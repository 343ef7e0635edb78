#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <algorithm>

// Chrome's tabs in the started program's list on the demo desktop: the tabs the central state's
// refresh reads show under their window's row, and a click on one makes it the browser's active tab.
// On a real X server the click on a tab through XTest where the server shows its row, the pointer
// moved there along a path; a click on the row of a tab closed meanwhile leaves the list as it was
// (ChromeTabRowsStartupOnX11 under Xvfb; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class ChromeTabRowsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // Chrome is read only while Full Disk Access is in force; the demo desktop denies it.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NO_FATAL_FAILURE(afterStart());
        settle(2s);
        // The running applications with their windows are read off the main thread.
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (int i = 0; i < 3; ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(1s);
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == QStringLiteral("com.google.Chrome"))
                chromeID = app.id;
        ASSERT_FALSE(chromeID.isEmpty());
    }
    // What a subclass adds to the platform before the delegate starts, and does once it started.
    virtual void beforeDelegate() {}
    virtual void afterStart() {}
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // The tab rows once the central state's own refresh has read Chrome and the list shows them.
    QList<QWidget*> readTabRows()
    {
        for (int i = 0; i < 10 && tabRows().isEmpty(); ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(1s);
        }
        return tabRows();
    }
    // The front window's tabs as the central state publishes them, and their rows in the list's order.
    ChromeWindowTabsInfo front() const { return state->chromeTabsByChromeWindowID().value(QStringLiteral("1")); }
    QList<QWidget*> frontWindowRows(const QList<QWidget*>& rows) const
    {
        QStringList titles;
        for (const ChromeTabInfo& tab : front().tabs)
            titles << tab.title;
        QList<QWidget*> found;
        for (QWidget* row : rows)
            if (titles.contains(titleOf(row)))
                found.append(row);
        return found;
    }
    qsizetype frontIndexOf(const QString& chromeTabID) const
    {
        const auto tabs = front().tabs;
        for (qsizetype i = 0; i < tabs.size(); ++i)
            if (tabs[i].chromeTabID == chromeTabID)
                return i;
        return -1;
    }
    QList<QWidget*> tabRows() const
    {
        RunningAppListRow* row = list->row(chromeID);
        return row ? row->chromeTabRows() : QList<QWidget*>{};
    }
    static QString titleOf(const QWidget* row)
    {
        const auto* tabRow = qobject_cast<const BrowserTabRow*>(row);
        return tabRow ? tabRow->drawn().title : QString();
    }

    static constexpr quint32 frontWindow = 2101;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
    AppState* state = nullptr;
    QString chromeID;
};

class ChromeTabRowsOnX11 : public ChromeTabRowsStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ChromeTabRowsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges and from where the
        // last case's windows were.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        ChromeTabRowsStartup::SetUp();
    }
    void beforeDelegate() override
    {
        // The list shows the applications with their tab rows (not the time list).
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        platform.displays = std::make_shared<platform::QtDisplays>();
    }
    // The panel shown, so the server shows its rows where the hand clicks them.
    void afterStart() override
    {
        PanelController& shown = delegate->mainPanel()->panel();
        if (!shown.isShown())
            shown.toggleFromKeyboardShortcut();
        settle(200ms);
        ASSERT_TRUE(shown.isShown());
    }
    // The pointer comes into the panel (coming in has the list read again) and rests there until
    // the reads are done and the row keeps its place on the screen.
    void restInThePanelUntilStill(QWidget* row)
    {
        ASSERT_TRUE(user.moveOnto(panel->window()->geometry().center())) << "the pointer came into the panel";
        for (int i = 0; i < 3; ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(200ms);
        }
        const QPointer<QWidget> watched = row;
        auto still = quaymark::testing::unchangedFor(10, [&] {
            return watched && watched->isVisible() ? QRect(watched->mapToGlobal(QPoint()), watched->size()) : QRect();
        });
        ASSERT_TRUE(user.stepUntil([&] { return still(); })) << "the row kept moving";
    }
    // A click through the server on that point of the widget; whether the program had the release
    // there. The hand aims again (up to three times) when the rows moved under it as it came into
    // the panel: no button is pressed until the widget is under the pointer.
    bool click(QWidget* widget, QPoint at)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (user.clickOn(widget, at))
                return true;
        return false;
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(ChromeTabRowsOnX11, TabRowsShowUnderTheirWindowAndAClickMakesThatTabActive)
{
    ASSERT_NE(list->row(chromeID), nullptr);
    const QList<QWidget*> all = readTabRows();
    int published = 0;
    for (const ChromeWindowTabsInfo& window : state->chromeTabsByChromeWindowID())
        published += int(window.tabs.size());
    EXPECT_EQ(all.size(), published) << "every tab the refresh read has its row";
    QList<QWidget*> rows = frontWindowRows(all);
    const ChromeWindowTabsInfo before = front();
    ASSERT_GE(before.tabs.size(), 4);
    ASSERT_EQ(rows.size(), before.tabs.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(titleOf(rows[i]), before.tabs[i].title);
        EXPECT_EQ(RunningAppListRow::isActiveTabRow(rows[i]), before.tabs[i].isActive) << "the browser's active tab is marked";
        const auto* tabRow = qobject_cast<const BrowserTabRow*>(rows[i]);
        ASSERT_NE(tabRow, nullptr);
        EXPECT_FALSE(tabRow->iconImage().isNull()) << "each tab shows its favicon or the default page icon";
    }
    // The tab rows follow their window's row.
    RunningAppListRow* chromeRow = list->row(chromeID);
    ASSERT_FALSE(chromeRow->windowRows().isEmpty());
    EXPECT_LT(chromeRow->windowRows().first()->mapTo(chromeRow, QPoint()).y(), rows.first()->mapTo(chromeRow, QPoint()).y());

    // Another window in front, then a click on a tab that is not the active one.
    const qsizetype clicked = frontIndexOf(QStringLiteral("13"));
    ASSERT_GE(clicked, 0);
    ASSERT_FALSE(before.tabs[clicked].isActive);
    ASSERT_TRUE(desktop->raiseWindow(2102));
    ASSERT_NO_FATAL_FAILURE(restInThePanelUntilStill(rows[clicked]));
    // The rows as they stand now: the reads may have made them anew.
    rows = frontWindowRows(tabRows());
    ASSERT_EQ(rows.size(), before.tabs.size());
    ASSERT_TRUE(click(rows[clicked], rows[clicked]->rect().center())) << "the click reached the tab's row";
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();

    const auto* browserWindow = desktop->browserWindowFor(frontWindow);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id, QStringLiteral("13"));
    EXPECT_EQ(desktop->state().windows.first().number, frontWindow) << "its window came to the front";

    const ChromeWindowTabsInfo after = front();
    EXPECT_EQ(after.activeTabIndex, clicked + 1);
    ASSERT_EQ(after.tabs.size(), before.tabs.size());
    for (qsizetype i = 0; i < after.tabs.size(); ++i)
        EXPECT_EQ(after.tabs[i].isActive, i == clicked);
    QCoreApplication::processEvents();
    rows = frontWindowRows(tabRows());
    ASSERT_EQ(rows.size(), after.tabs.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(RunningAppListRow::isActiveTabRow(rows[i]), i == clicked) << "the list marks the new active tab";
}

// The pointer comes into the panel first (coming in has the list read again) and rests there
// until the reads are done; the tab then closes in the browser, and the click on its row, still
// shown, reaches a tab that is gone.
TEST_F(ChromeTabRowsOnX11, ATabThatClosedMeanwhileLeavesTheListAsItWas)
{
    const QList<QWidget*> rows = frontWindowRows(readTabRows());
    const qsizetype gone = frontIndexOf(QStringLiteral("13"));
    ASSERT_GE(gone, 0);
    ASSERT_EQ(rows.size(), front().tabs.size());
    ASSERT_FALSE(front().tabs[gone].isActive);
    const auto* browserWindow = desktop->browserWindowFor(frontWindow);
    ASSERT_NE(browserWindow, nullptr);
    const QString activeBefore = browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id;
    ASSERT_NO_FATAL_FAILURE(restInThePanelUntilStill(rows[gone]));
    const QPointer<QWidget> stale = frontWindowRows(tabRows()).value(gone);
    ASSERT_TRUE(stale && stale->isVisible()) << "the tab's row is shown";
    ASSERT_TRUE(desktop->closeTab(512, QStringLiteral("13")));

    ASSERT_TRUE(click(stale, stale->rect().center())) << "the click reached the closed tab's row";
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    // The row shows the switch at once; the failed switch then reads Chrome again, which brings the
    // real list back.
    const auto listsGoneTab = [&] {
        for (const ChromeTabInfo& tab : front().tabs)
            if (tab.chromeTabID == QStringLiteral("13"))
                return true;
        return false;
    };
    for (int i = 0; i < 20 && listsGoneTab(); ++i) {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        settle(Duration(100));
    }
    EXPECT_FALSE(listsGoneTab());

    browserWindow = desktop->browserWindowFor(frontWindow);
    EXPECT_EQ(browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id, activeBefore);
    for (const ChromeTabInfo& tab : front().tabs)
        EXPECT_FALSE(tab.chromeTabID == QStringLiteral("13") && tab.isActive) << "the gone tab is never marked active";
}
