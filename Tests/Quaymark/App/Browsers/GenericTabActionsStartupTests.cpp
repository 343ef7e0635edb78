#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"


// The started program acts on the demo desktop's Dia and Edge tabs, and on several tabs at once,
// through the services it wired: every change shows in the simulated browser and then in the
// program's own tab lists.

using namespace quaymark;
using namespace std::chrono_literals;

namespace generic_tab_actions_startup_tests {

constexpr quint32 startupEdgeWindow = 3103;
constexpr quint32 startupDiaWindow = 10101;
constexpr qint32 startupEdgePID = 733;
constexpr qint32 startupChromePID = 512;

class GenericTabActionsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        desktop->setAutomationPermission(QStringLiteral("com.microsoft.edgemac"), platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_TRUE(ticksUntil([&] { return listed(startupEdgeWindow) && listed(startupDiaWindow); }))
            << "the program lists Edge's and Dia's tabs";
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
    // One second of the program's clock, with the work it handed to other threads back: the
    // pool's, and what each browser process's executor had queued.
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        for (const RunningAppInfo& app : state->runningApps())
            state->browserInteractionCoordinator()->serializedFuture(app.pid, [] { return 0; }).waitForFinished();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    template <typename Condition>
    bool ticksUntil(Condition condition, int ticks = 15)
    {
        for (int i = 0; i < ticks && !condition(); ++i)
            tick();
        return condition();
    }
    // The program lists the window's tabs as the browser shows them.
    bool listed(quint32 window) const
    {
        const QStringList titles = browserTitles(window);
        return !titles.isEmpty() && cachedTitles(window).size() == titles.size();
    }
    QStringList browserTitles(quint32 window) const
    {
        const auto guard = desktop->lock();
        QStringList titles;
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& t : w->tabs)
                titles << t.title;
        return titles;
    }
    QStringList cachedTitles(quint32 window) const
    {
        QStringList titles;
        for (const GenericTabInfo& t : state->genericTabsByWindowID().value(window).allTabs())
            titles << t.title;
        return titles;
    }
    GenericTabInfo tab(quint32 window, const QString& title) const
    {
        for (const GenericTabInfo& t : state->genericTabsByWindowID().value(window).allTabs())
            if (t.title.startsWith(title))
                return t;
        ADD_FAILURE() << "no cached tab " << title.toStdString();
        return {};
    }
    bool loading(quint32 window, const QString& title) const
    {
        const auto guard = desktop->lock();
        if (const auto* w = desktop->browserWindowFor(window))
            for (const auto& t : w->tabs)
                if (t.title == title)
                    return t.isLoading;
        return false;
    }
    int privateWindows(qint32 pid) const
    {
        const auto guard = desktop->lock();
        int count = 0;
        for (const auto* window : desktop->windowsOf(pid))
            if (const auto* browserWindow = desktop->browserWindowFor(window->number))
                count += browserWindow->mode == QStringLiteral("incognito") ? 1 : 0;
        return count;
    }

    AppState* state = nullptr;
};

} // namespace generic_tab_actions_startup_tests

using namespace generic_tab_actions_startup_tests;

TEST_F(GenericTabActionsStartup, EveryActionOnADiaAndAnEdgeTabShowsInTheBrowserAndThenInTheList)
{
    struct Browser {
        const char* name;
        quint32 window;
        qint32 pid;
        QString reloaded;
        QString duplicated;
        QString openedAfter;
        QString closed;
    };
    const Browser browsers[] = {
        {"Edge", startupEdgeWindow, startupEdgePID, QStringLiteral("Hotel booking"), QStringLiteral("Travel policy"),
         QStringLiteral("Weather — Berlin"), QStringLiteral("Expenses — November")},
        {"Dia", startupDiaWindow, 1520, QStringLiteral("Design review notes"), QStringLiteral("Inbox — Harbour Mail"),
         QStringLiteral("Release checklist"), QStringLiteral("Design review notes")},
    };
    for (const Browser& b : browsers) {
        SCOPED_TRACE(b.name);
        ASSERT_FALSE(loading(b.window, b.reloaded));
        state->reload(tab(b.window, b.reloaded));
        EXPECT_TRUE(ticksUntil([&] { return loading(b.window, b.reloaded); }, 3)) << "reloaded";

        qsizetype count = browserTitles(b.window).size();
        state->duplicate(tab(b.window, b.duplicated));
        EXPECT_TRUE(ticksUntil([&] { return browserTitles(b.window).count(b.duplicated) == 2; }, 3)) << "duplicated";
        EXPECT_EQ(browserTitles(b.window).size(), count + 1);
        ASSERT_TRUE(ticksUntil([&] { return listed(b.window); }));

        count = browserTitles(b.window).size();
        state->newGenericTab(tab(b.window, b.openedAfter));
        EXPECT_TRUE(ticksUntil([&] { return browserTitles(b.window).size() == count + 1; }, 3)) << "a new tab after a tab";
        ASSERT_TRUE(ticksUntil([&] { return listed(b.window); }));

        count = browserTitles(b.window).size();
        state->newGenericTab(state->genericTabsByWindowID().value(b.window));
        EXPECT_TRUE(ticksUntil([&] { return browserTitles(b.window).size() == count + 1; }, 3)) << "a new tab in the window";
        ASSERT_TRUE(ticksUntil([&] { return listed(b.window); }));

        const int privateBefore = privateWindows(b.pid);
        state->openInPrivateWindow(tab(b.window, b.openedAfter));
        EXPECT_TRUE(ticksUntil([&] { return privateWindows(b.pid) == privateBefore + 1; }, 3)) << "a private window";

        ASSERT_TRUE(ticksUntil([&] { return listed(b.window); }));
        state->close(tab(b.window, b.closed));
        EXPECT_TRUE(ticksUntil([&] { return !browserTitles(b.window).contains(b.closed); }, 3)) << "closed";
        EXPECT_TRUE(ticksUntil([&] { return !cachedTitles(b.window).contains(b.closed) && listed(b.window); }))
            << "and gone from the list";
    }
}

TEST_F(GenericTabActionsStartup, BatchesActTabByTabAndTheFailedOnesStay)
{
    // Edge closed one of three selected tabs since the list was read: the other two are
    // duplicated, and no other tab in the closed one's place.
    const QList<GenericTabInfo> duplicating{tab(startupEdgeWindow, QStringLiteral("Travel policy")),
                                            tab(startupEdgeWindow, QStringLiteral("Hotel booking")),
                                            tab(startupEdgeWindow, QStringLiteral("Conference schedule"))};
    ASSERT_TRUE(desktop->closeTab(startupEdgePID, QStringLiteral("306")));
    const QStringList left = browserTitles(startupEdgeWindow);
    const qsizetype before = left.size();
    state->performGenericTabBatch(BrowserTabBatchAction::duplicate, duplicating);
    EXPECT_TRUE(ticksUntil([&] { return browserTitles(startupEdgeWindow).size() == before + 2; }, 3));
    const QStringList edge = browserTitles(startupEdgeWindow);
    EXPECT_EQ(edge.count(QStringLiteral("Travel policy")), 2);
    EXPECT_EQ(edge.count(QStringLiteral("Hotel booking")), 2);
    EXPECT_EQ(edge.count(QStringLiteral("Conference schedule")), 0);
    for (const QString& title : left) {
        if (title != QLatin1String("Travel policy") && title != QLatin1String("Hotel booking")) {
            EXPECT_EQ(edge.count(title), 1) << title.toStdString();
        }
    }

    // Two Dia tabs closed in one batch.
    const QList<GenericTabInfo> closing{tab(startupDiaWindow, QStringLiteral("Inbox")), tab(startupDiaWindow, QStringLiteral("Release"))};
    state->performGenericTabBatch(BrowserTabBatchAction::close, closing);
    EXPECT_TRUE(ticksUntil([&] { return browserTitles(startupDiaWindow).size() == 1; }, 3)) << browserTitles(startupDiaWindow).join(", ").toStdString();
    EXPECT_EQ(browserTitles(startupDiaWindow), QStringList{QStringLiteral("Design review notes")});
    EXPECT_TRUE(ticksUntil([&] { return cachedTitles(startupDiaWindow) == browserTitles(startupDiaWindow); }));

    // Chrome: one script for the batch; a tab already closed in Chrome fails, the other closes.
    ASSERT_TRUE(ticksUntil([&] { return state->chromeTabsByChromeWindowID().value(QStringLiteral("2")).tabs.size() == 3; }));
    const QList<ChromeTabInfo> chromeTabs = state->chromeTabsByChromeWindowID().value(QStringLiteral("2")).tabs;
    ASSERT_TRUE(desktop->closeTab(startupChromePID, chromeTabs[2].chromeTabID));
    state->performChromeTabBatch(BrowserTabBatchAction::close, {chromeTabs[0], chromeTabs[2]});
    EXPECT_TRUE(ticksUntil([&] { return browserTitles(2102) == QStringList{chromeTabs[1].title}; }, 3));
    EXPECT_TRUE(ticksUntil([&] {
        const auto listed = state->chromeTabsByChromeWindowID().value(QStringLiteral("2")).tabs;
        return listed.size() == 1 && listed.first().title == chromeTabs[1].title;
    }));
}
