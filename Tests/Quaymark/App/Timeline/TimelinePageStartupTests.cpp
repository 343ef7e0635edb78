#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/TabHistory/BrowserTabRecentStore.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Timeline/PanelTimelineGroups.hpp"
#include "Views/Timeline/PanelTimelineRows.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

// The list's time mode in the started program: the demo browsers' tabs under day headers, a tab
// opened a moment ago under today's group, and a tab closed in Chrome listed on the recently closed
// page, from which a click opens it again. The click comes through XTest where the server shows
// the row, under openbox (TimelinePageStartupOnX11 under Xvfb; skipped elsewhere).

namespace quaymark {
namespace {

using namespace std::chrono_literals;

// The first widget of type T inside `parent` that is not retired, if any.
template <typename T>
T* findLiveChild(const QObject* parent)
{
    if (!parent)
        return nullptr;
    for (T* child : parent->template findChildren<T*>())
        if (!isRetired(child))
            return child;
    return nullptr;
}

const QString timelineChromeBundle = QStringLiteral("com.google.Chrome");

class TimelinePageStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        clearStored();
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            tick();
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        PanelView* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_NE(view, nullptr);
        panelView = view;
        timeline = findLiveChild<PanelTimelineView>(view);
        ASSERT_NE(timeline, nullptr);
        navigator = &PanelListNavigator::shared();
    }
    // What a subclass adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        if (navigator)
            navigator->switchMode(PanelListNavigator::timeMode, 0);
        DemoDesktopStartup::TearDown();
        clearStored();
    }
    static void clearStored()
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, BrowserClosedTabStore::runtimeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, BrowserTabRecentStore::runtimeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, QStringLiteral("Quaymark.browserWindowRegistry.v1"));
    }
    void tick()
    {
        scheduler.advance(1s);
        QCoreApplication::processEvents();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
        // The panel may have rebuilt its sections: the time page is the one still shown.
        timeline = findLiveChild<PanelTimelineView>(panelView.data());
    }
    template <typename Condition>
    bool ticksUntil(Condition condition, int ticks = 15)
    {
        timeline = findLiveChild<PanelTimelineView>(panelView.data());
        for (int i = 0; i < ticks && !condition(); ++i)
            tick();
        return condition();
    }
    QList<BrowserTabRow*> tabRows(bool chromeOnly = false) const
    {
        QList<BrowserTabRow*> rows;
        for (QWidget* widget : timeline->rows())
            if (auto* row = qobject_cast<BrowserTabRow*>(widget))
                if (!chromeOnly || row->isChrome())
                    rows.append(row);
        return rows;
    }
    QStringList headerTitles() const
    {
        QStringList titles;
        for (const QString& key : timeline->rowKeys())
            if (auto* header = qobject_cast<QLabel*>(timeline->rowWidget(key)); header && key.contains(QLatin1String("day|")))
                titles.append(header->text());
        return titles;
    }
    const RunningAppInfo* chrome() const
    {
        for (const RunningAppInfo& a : state->runningApps())
            if (a.bundleIdentifier == timelineChromeBundle && a.isRunning)
                return &a;
        return nullptr;
    }

    AppState* state = nullptr;
    QPointer<PanelView> panelView;
    PanelTimelineView* timeline = nullptr;
    PanelListNavigator* navigator = nullptr;
};

class TimelinePageOnX11 : public TimelinePageStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TimelinePageStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        TimelinePageStartup::SetUp();
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        TimelinePageStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(TimelinePageOnX11, TimeModeShowsTheBrowsersTabsAndAClosedTabReopensFromTheClosedPage)
{
    navigator->switchMode(PanelListNavigator::timeMode, 0);
    ASSERT_TRUE(ticksUntil([&] { return timeline->isActive() && !tabRows(true).isEmpty(); }, 20))
        << "the demo Chrome's tabs are listed in the time mode";
    EXPECT_TRUE(timeline->isVisible());
    const QList<BrowserTabRow*> rows = tabRows();
    QSet<QString> browsers;
    for (BrowserTabRow* row : rows)
        browsers.insert(row->isChrome() ? row->chromeIdentity()->app.id : row->genericIdentity()->app.id);
    EXPECT_EQ(timeline->page().showsAppBadge, browsers.size() > 1) << "tabs of several browsers carry their badge";
    EXPECT_FALSE(headerTitles().isEmpty());

    // A tab opened now (past the launch's grace period) is listed first, under today's group.
    for (int i = 0; i < 20; ++i)
        tick();
    ASSERT_NE(chrome(), nullptr);
    platform::SimulatedTab opened;
    opened.title = QStringLiteral("Release notes");
    opened.url = QStringLiteral("https://developer.example.com/release-notes");
    ASSERT_TRUE(desktop->addTab(chrome()->windows.first().id, opened));
    ASSERT_TRUE(ticksUntil([&] {
        const auto now = tabRows();
        return !now.isEmpty() && now.first()->isChrome() && now.first()->chromeIdentity()->tab.url == opened.url;
    }, 15)) << "the new tab stands first";
    ASSERT_FALSE(headerTitles().isEmpty());
    EXPECT_NE(headerTitles().first(), PanelTimelineGroups::earlier().title);
    if (const QString dir = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !dir.isEmpty())
        timeline->grab().save(dir + QStringLiteral("/timeline-page.png"));

    // Closing a tab in Chrome lists it on the closed page; a click there opens it again.
    ASSERT_NE(chrome(), nullptr);
    const quint32 window = chrome()->windows.first().id;
    const auto* simulated = desktop->browserWindowFor(window);
    ASSERT_NE(simulated, nullptr);
    ASSERT_GE(simulated->tabs.size(), 2);
    const platform::SimulatedTab gone = simulated->tabs.at(1);
    ASSERT_TRUE(desktop->closeTab(chrome()->pid, gone.id));
    BrowserClosedTabStore* closed = BrowserClosedTabStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(ticksUntil([&] { return !closed->entries().isEmpty(); }, 10));

    navigator->showClosed(int(closed->entries().size()), 0);
    PanelClosedTabRow* closedRow = nullptr;
    const auto findClosedRow = [&] {
        closedRow = nullptr;
        timeline = findLiveChild<PanelTimelineView>(panelView.data());
        for (QWidget* widget : timeline ? timeline->rows() : QList<QWidget*>())
            if (auto* row = qobject_cast<PanelClosedTabRow*>(widget); row && row->entry().url == gone.url)
                closedRow = row;
        return closedRow != nullptr;
    };
    ASSERT_TRUE(ticksUntil(findClosedRow, 5));
    EXPECT_EQ(closedRow->displayTitle(), gone.title);
    if (const QString dir = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !dir.isEmpty())
        timeline->grab().save(dir + QStringLiteral("/timeline-closed-page.png"));

    // The row as the list has it once the pointer is in the panel: the list may build its rows again
    // as the pointer comes in, and the click then goes to the new one.
    bool clicked = false;
    for (int attempt = 0; attempt < 3 && !clicked && findClosedRow(); ++attempt)
        clicked = user.clickOn(closedRow, closedRow->rect().center());
    ASSERT_TRUE(clicked) << "the click reached the closed tab's row";
    EXPECT_FALSE(navigator->isShowingClosed());
    EXPECT_TRUE(closed->entries().isEmpty());
    bool reopened = false;
    if (const auto* w = desktop->browserWindowFor(window))
        for (const auto& tab : w->tabs)
            reopened = reopened || tab.url == gone.url;
    EXPECT_TRUE(reopened) << "Chrome opened the address again";
}

} // namespace quaymark
