#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/InProcessHotKeys.hpp"
#include "Services/ChromeTabsService.hpp"
#include "Views/PanelListNavigator.hpp"
#include "Views/PanelView.hpp"
#include "Views/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsView.hpp"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include <algorithm>

// Chrome's tabs in the started program's list on the demo desktop: the tabs the central state
// holds for a window show under its row, and a click on one makes it the browser's active tab.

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
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        settle(2s);
        // The running applications with their windows are read off the main thread.
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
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
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // What the browser's front window holds, read by the program's own service, as the central
    // state publishes it.
    void publishFrontWindowTabs()
    {
        const std::shared_ptr<ChromeTabsService> service = state->chromeTabsService();
        ASSERT_NE(service, nullptr);
        const auto read = offMainThread([&] { return service->windowSnapshot(QStringLiteral("1")); });
        ASSERT_TRUE(read.has_value());
        state->setChromeTabsByChromeWindowID(
            {{read->chromeWindowID, ChromeWindowTabsInfo{read->chromeWindowID, frontWindow, read->chromeWindowID,
                                                         read->activeTabIndex, read->tabs}}});
        QCoreApplication::processEvents();
    }
    // Browsers list their windows through their own inventory, which does not run here yet: the
    // list is handed Chrome's front window as that inventory would give it.
    void listFrontWindow()
    {
        QList<RunningAppInfo> apps = state->runningApps();
        for (RunningAppInfo& app : apps) {
            if (app.id != chromeID)
                continue;
            const auto* window = desktop->window(frontWindow);
            ASSERT_NE(window, nullptr);
            app.windows = {WindowInfo{frontWindow, app.pid, app.name, QStringLiteral("com.google.Chrome"), window->title,
                                      window->bounds}};
        }
        panel->listModel()->setRunningApps(apps);
        QCoreApplication::processEvents();
    }
    QList<QWidget*> tabRows() const
    {
        RunningAppListRow* row = list->row(chromeID);
        return row ? row->chromeTabRows() : QList<QWidget*>{};
    }
    static QString titleOf(const QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("tabTitle"))->text(); }

    static constexpr quint32 frontWindow = 2101;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
    AppState* state = nullptr;
    QString chromeID;
};

} // namespace

TEST_F(ChromeTabRowsStartup, TabRowsShowUnderTheirWindowAndAClickMakesThatTabActive)
{
    ASSERT_NE(list->row(chromeID), nullptr);

    ASSERT_NO_FATAL_FAILURE(listFrontWindow());
    EXPECT_TRUE(tabRows().isEmpty()) << "a window without tabs read shows none";
    ASSERT_NO_FATAL_FAILURE(publishFrontWindowTabs());
    ASSERT_NO_FATAL_FAILURE(listFrontWindow());
    QList<QWidget*> rows = tabRows();
    ASSERT_EQ(rows.size(), 4);
    const QStringList titles{"Quaymark — Issues", "Qt 6.4 — QWidget Class", "QCoro — Coroutines for Qt",
                             "cppreference: std::expected"};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(titleOf(rows[i]), titles[i]);
        EXPECT_EQ(RunningAppListRow::isActiveTabRow(rows[i]), i == 1) << "the browser's active tab is marked";
        const QLabel* icon = rows[i]->findChild<QLabel*>(QStringLiteral("tabIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull()) << "without a favicon the browser's icon stands in";
    }
    // The tab rows follow their window's row.
    RunningAppListRow* chromeRow = list->row(chromeID);
    ASSERT_FALSE(chromeRow->windowRows().isEmpty());
    EXPECT_LT(chromeRow->windowRows().first()->mapTo(chromeRow, QPoint()).y(), rows.first()->mapTo(chromeRow, QPoint()).y());

    // Another window in front, then a click on the third tab.
    ASSERT_TRUE(desktop->raiseWindow(2102));
    QTest::mouseClick(rows[2], Qt::LeftButton, Qt::NoModifier, rows[2]->rect().center());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    const auto* browserWindow = desktop->browserWindowFor(frontWindow);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id, QStringLiteral("13"));
    EXPECT_EQ(desktop->state().windows.first().number, frontWindow) << "its window came to the front";

    const ChromeWindowTabsInfo published = state->chromeTabsByChromeWindowID().value(QStringLiteral("1"));
    EXPECT_EQ(published.activeTabIndex, 3);
    ASSERT_EQ(published.tabs.size(), 4);
    for (qsizetype i = 0; i < published.tabs.size(); ++i)
        EXPECT_EQ(published.tabs[i].isActive, i == 2);
    ASSERT_NO_FATAL_FAILURE(listFrontWindow());
    rows = tabRows();
    ASSERT_EQ(rows.size(), 4);
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(RunningAppListRow::isActiveTabRow(rows[i]), i == 2) << "the list marks the new active tab";
}

TEST_F(ChromeTabRowsStartup, ATabThatClosedMeanwhileLeavesTheListAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(publishFrontWindowTabs());
    ASSERT_NO_FATAL_FAILURE(listFrontWindow());
    const QList<QWidget*> rows = tabRows();
    ASSERT_EQ(rows.size(), 4);
    ASSERT_TRUE(desktop->closeTab(512, QStringLiteral("14")));
    const auto before = state->chromeTabsByChromeWindowID();

    QTest::mouseClick(rows[3], Qt::LeftButton, Qt::NoModifier, rows[3]->rect().center());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    EXPECT_EQ(state->chromeTabsByChromeWindowID(), before);
    const auto* browserWindow = desktop->browserWindowFor(frontWindow);
    EXPECT_EQ(browserWindow->tabs.at(browserWindow->activeTabIndex - 1).id, QStringLiteral("12"));
}
