#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Quaymark/App/X11StartupWheel.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/PanelRowRemovalTransition.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

// Removing a row of the panel's list as the started program has it on the demo desktop: the
// list's rows are registered where the removal transition finds them, the list's scroll view is
// the one it covers, and quitting an application lets the rows below slide into its place. A
// wheel over the list comes through XTest where the server shows it, under openbox
// (PanelRowRemovalStartupOnX11 under Xvfb; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct RowRemovalNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class PanelRowRemovalStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        // The application rows are the app mode's (the time mode shows the time page).
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // Without Full Disk Access the browsers stay locked: the list holds no tab rows.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<RowRemovalNoLoginItems>();
        // The list keeps the panel's room: no shortcut cells above it in the dock row.
        pinsNoShortcuts = true;
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NO_FATAL_FAILURE(afterStart());
        settle(2s); // past the page transition's guard
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        }
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        // The running assistants' conversation rows arrive from reads in the background; the rows
        // are measured once they stand.
        using Assistant = ConversationsSeam::Assistant;
        for (int step = 0; step < 100; ++step) {
            AppState* state = delegate->appState();
            if (!state->sidebarProjects(Assistant::Dived).isEmpty() && !state->sidebarProjects(Assistant::DSH).isEmpty())
                break;
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(50ms);
        }
        // The list builds its rows an application per frame after a change.
        for (int frame = 0; frame < 100 && !PanelListNavigator::shared().isRenderingComplete(); ++frame)
            settle(16ms);
        settle(0ms);
        ASSERT_TRUE(rowsRest()) << "the list's rows came to their places";
    }
    // What a subclass adds to the platform before the delegate starts, and does once it started.
    virtual void beforeDelegate() {}
    virtual void afterStart() {}
    // The rows' slide to a new layout runs on the toolkit's own animation clock, not the test's:
    // the rows are measured once it has ended.
    bool rowsRest()
    {
        const QDeadlineTimer deadline(30000);
        while (list->isContentMoving() && !deadline.hasExpired()) {
            settle(0ms);
            QThread::msleep(5);
        }
        return !list->isContentMoving();
    }
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    double topOf(const QString& appID) const
    {
        QWidget* row = list->row(appID);
        return row ? row->mapTo(panel->listContent(), QPointF(0, 0)).y() : -1;
    }

    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
};

class PanelRowRemovalOnX11 : public PanelRowRemovalStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as PanelRowRemovalStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        PanelRowRemovalStartup::SetUp();
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        PanelRowRemovalStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The panel shown, so the server shows its list where the hand reaches it.
    void afterStart() override
    {
        PanelController& shown = delegate->mainPanel()->panel();
        if (!shown.isShown())
            shown.toggleFromKeyboardShortcut();
        for (int i = 0; i < 100 && !shown.isShown(); ++i)
            settle(50ms);
        ASSERT_TRUE(shown.isShown());
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(PanelRowRemovalStartup, QuittingAnApplicationSlidesTheRowsBelowIntoItsPlace)
{
    PanelRowRemovalTransition& transition = PanelRowRemovalTransition::shared();
    ASSERT_TRUE(panel->window()->isVisible());
    const QStringList before = list->rowIDs();
    ASSERT_GE(before.size(), 3) << "the demo desktop lists several applications";
    for (const QString& id : before)
        EXPECT_EQ(TabRowFrameRegistry::shared().rowView(id), list->row(id)) << "each row is registered";

    // The rows end above the new-item button's inset: the list is scrolled half way down, so
    // that the short rows below the assistants' long ones show, and stays there when a row goes.
    QScrollBar* scrolled = panel->listSection()->verticalScrollBar();
    scrolled->setValue(scrolled->maximum() / 2);
    settle(0ms);
    const int shownBottom = scrolled->value() + panel->listSection()->viewport()->height();

    // An application in the middle of what shows, one that really quits.
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    std::optional<RunningAppInfo> quitting;
    qsizetype index = -1;
    for (qsizetype i = 1; i + 1 < before.size() && !quitting; ++i) {
        for (const RunningAppInfo& app : state->runningApps()) {
            // One without content of its own, above another such row: group headers and the space
            // before a group with content stay as they are.
            if (app.id == before[i] && app.bundleIdentifier != QStringLiteral("com.apple.finder")
                && list->row(app.id)->headerIDs().isEmpty() && list->row(before[i + 1])->headerIDs().isEmpty()
                && topOf(app.id) + list->row(app.id)->height() < shownBottom) {
                quitting = app;
                index = i;
            }
        }
    }
    ASSERT_TRUE(quitting.has_value());
    const QString above = before[index - 1];
    const QString below = before[index + 1];
    const double aboveTop = topOf(above);
    const double quitTop = topOf(quitting->id);

    int removals = 0;
    transition.run(quitting->id, [&] {
        ++removals;
        state->runningAppsService()->quit(*quitting);
    });
    EXPECT_EQ(removals, 1);
    ASSERT_TRUE(transition.isRunning()) << "the list is covered while the application quits";
    ASSERT_NE(transition.overlay(), nullptr);
    EXPECT_EQ(transition.overlay()->parentWidget(), panel->listSection());

    // The row goes with the application; the rows below then rise for 0.22 s.
    bool sawBands = false;
    for (int frame = 0; frame < 40 && transition.isRunning(); ++frame) {
        settle(16ms);
        if (transition.overlay() && transition.overlay()->layers().size() == 3)
            sawBands = true;
    }
    EXPECT_TRUE(sawBands) << "the list settled in time for the animation";
    EXPECT_FALSE(transition.isRunning());
    ASSERT_TRUE(rowsRest());
    EXPECT_EQ(transition.overlay(), nullptr);
    EXPECT_EQ(panel->listSection()->viewport()->graphicsEffect(), nullptr);
    EXPECT_FALSE(list->rowIDs().contains(quitting->id));
    EXPECT_EQ(TabRowFrameRegistry::shared().rowView(quitting->id), nullptr);
    EXPECT_EQ(topOf(above), aboveTop) << "the row above stays";
    EXPECT_EQ(topOf(below), quitTop) << "the row below took its place";
}

TEST_F(PanelRowRemovalOnX11, ScrollingOverThePanelStampsTheCentralStatesScrollActivity)
{
    AppState* state = delegate->appState();
    ASSERT_NE(state, nullptr);
    settle(5s);
    ASSERT_NE(state->panelValues().lastPanelScrollActivityAt, scheduler.clock().now()) << "no scroll before the wheel";
    QWidget* viewport = panel->listSection()->viewport();
    ASSERT_TRUE(quaymark::testing::wheelOn(user, viewport, viewport->rect().center(), quaymark::testing::WheelNotch::down))
        << "the wheel reached the panel's list";
    EXPECT_EQ(state->panelValues().lastPanelScrollActivityAt, scheduler.clock().now());
}
