#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Quaymark/App/TabPreviews/ProgramTabPreviewCache.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Views/TabPreviews/BrowserTabPreviewControlBar.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/PanelSwipeMonitor.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QScrollArea>
#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

// Resting on a tab row of the started panel opens the tab-preview drawer with the tab's cached
// page picture; moving away closes it. The pointer's moves and clicks go through XTest to where
// the server shows them (TabPreviewDrawerStartupOnX11 under Xvfb and openbox; skipped elsewhere).
// The two-finger swipe's case stays offscreen: XTest has wheel buttons only, and a plain wheel
// never swipes the list.

namespace quaymark {
namespace tab_preview_drawer_startup_tests {

class TabPreviewDrawerOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    // The panel stays up though the drawer's window takes the keyboard focus under the test's
    // window system (which activates every window it shows).
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("tab-preview-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("tab-preview-test")); }
    };

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        // The program's own cache, in this test's cache folder.
        cache = quaymark::testing::programTabPreviewCache(*state);
        ASSERT_NE(cache, nullptr);
        applyEffectiveFullDiskAccess();
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
        // The assistants' threads, read on queues of their own, stand above the tabs in the time
        // list: the tab rows move down when they arrive, so they are in before any row is used.
        using Assistant = ConversationsSeam::Assistant;
        ASSERT_TRUE(runUntil([&] {
            return !state->sidebarProjects(Assistant::Dived).isEmpty() && !state->sidebarProjects(Assistant::DSH).isEmpty();
        }));
        tabs = &delegate->mainPanel()->hoverDrawers()->browserTabPreview();
        tabs->drawer().animationsAllowed = [] { return false; };
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                view = found;
        ASSERT_TRUE(view && view->verticalListView());
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
    }
    virtual void beforeDelegate() {}

    bool runUntil(const std::function<bool()>& done, Duration step = std::chrono::milliseconds(100))
    {
        return waitUntil(
            [&] {
                scheduler.advance(step);
                return done();
            },
            30000);
    }
    // The panel's row of a tab.
    BrowserTabRow* rowOf(const BrowserTabPreviewTarget& target) const
    {
        for (BrowserTabRow* row : view->verticalListView()->findChildren<BrowserTabRow*>())
            if (row->isVisible() && row->target().key == target.key)
                return row;
        return nullptr;
    }
    // The tab's row once the lists have settled (scrolled into the list's view, which the pinned
    // section above it may shorten): at rest, the same frame over two seconds.
    BrowserTabRow* settledRowOf(const BrowserTabPreviewTarget& target)
    {
        std::optional<QRectF> last;
        int same = 0;
        runUntil([&] {
            BrowserTabRow* row = rowOf(target);
            if (row && view->listSection())
                view->listSection()->ensureWidgetVisible(row, 0, 0);
            const auto frame = row ? std::optional(QRectF(QPointF(row->mapToGlobal(QPoint(0, 0))), QSizeF(row->size())))
                                   : std::nullopt;
            // A row the list is sliding to its place is not settled, however still it was seen.
            const bool resting = !view->verticalListView()->verticalList()->isContentMoving();
            same = frame && frame == last && resting ? same + 1 : 0;
            last = frame;
            return same >= 4;
        }, std::chrono::milliseconds(500));
        return rowOf(target);
    }
    void pointAt(QPointF global)
    {
        const QRectF primary = desktop->displays().primaryDisplay()->frame;
        desktop->movePointer(platform::ScreenGeometry::toAppKit(global, primary));
    }
    std::optional<BrowserTabPreviewTarget> activeTab(quint32 window) const
    {
        for (const BrowserTabPreviewTarget& target : state->browserTabPreviewTargets())
            if (target.windowID == window && target.isActive)
                return target;
        return std::nullopt;
    }

    std::shared_ptr<BrowserTabPreviewCache> cache;
    AppState* state = nullptr;
    BrowserTabPreviewDrawerController* tabs = nullptr;
    PanelView* view = nullptr;
};

class TabPreviewDrawerOnX11 : public TabPreviewDrawerOnTheDemoDesktop {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TabPreviewDrawerStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        TabPreviewDrawerOnTheDemoDesktop::SetUp();
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        TabPreviewDrawerOnTheDemoDesktop::TearDown();
    }
    // The screens and the pointer are the X server's.
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    const platform::Display& primary() const { return *platform.displays->primaryDisplay(); }
    // The pointer through the server onto the middle of the row.
    void restOn(BrowserTabRow* row)
    {
        ASSERT_TRUE(quaymark::testing::hoverOn(user, row, row->rect().center())) << "the pointer came onto the row";
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(TabPreviewDrawerOnX11, RestingOnATabRowShowsItsPictureAndMovingAwayClosesTheDrawer)
{
    // Chrome's window 2101 shows its second tab; the capture path stores its picture.
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = activeTab(2101);
        return shown && cache->latestRecord(*shown) && rowOf(*shown);
    }, std::chrono::milliseconds(500)));
    BrowserTabRow* row = settledRowOf(*shown);
    ASSERT_NE(row, nullptr);
    const QRectF rowFrame(QPointF(row->mapToGlobal(QPoint(0, 0))), QSizeF(row->size()));

    const KeepPanelUp keep;
    ASSERT_NO_FATAL_FAILURE(restOn(row));
    EXPECT_EQ(tabs->highlightedTargetID(), shown->id);
    BrowserTabRowsController* tabRows = view->verticalListView()->verticalList()->tabRows();
    EXPECT_EQ(tabRows->listState().previewHighlightID, shown->id) << "the panel draws the row highlighted";
    scheduler.advance(std::chrono::milliseconds(390));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->drawer().isVisible()) << "not before the dwell";

    ASSERT_TRUE(runUntil([&] {
        const auto* content = tabs->contentHost() ? tabs->contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
        return tabs->drawer().isVisible() && content && content->page()->showsPicture();
    }, std::chrono::milliseconds(20)));
    auto* content = tabs->contentHost()->findChild<BrowserTabPreviewDrawerView*>();
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(tabs->session()->displayedTitle(), shown->title);
    EXPECT_EQ(content->addressPill()->domain(), QStringLiteral("doc.qt.io"));
    EXPECT_EQ(content->controlBar()->buttons().size(), 3);
    // The picture is the page's: the simulated page colour at its centre.
    const QImage& picture = tabs->session()->image();
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, picture.height() / 2)),
              platform::SimulatedWindowServer::pagePictureColour(*shown->url));
    // Beside the panel: its top level with the row's, or, when the content does not fit below
    // the row's top, standing on the bottom of the room beside the panel.
    const QRectF drawnAt = platform::ScreenGeometry::toTopLeft(tabs->drawer().frame(), primary().frame);
    const QRectF resting = delegate->mainPanel()->panel().restingFrame();
    const double roomBottom = std::max(resting.top(), primary().visibleFrame.top());
    if (std::abs(drawnAt.top() - rowFrame.top()) > 1) {
        EXPECT_LT(drawnAt.top(), rowFrame.top());
        EXPECT_DOUBLE_EQ(tabs->drawer().frame().top(), roomBottom) << "AppKit: the frame's minimum y is its bottom";
    }
    EXPECT_DOUBLE_EQ(tabs->drawer().frame().left(), resting.right() + 8);
    EXPECT_DOUBLE_EQ(tabs->drawer().frame().width(), 260);

    // Away from the row, the corridor and the drawer: closed by its monitor.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    user.moveAlong(QPoint(screen.right() - 5, screen.bottom() - 5));
    ASSERT_TRUE(runUntil([&] { return !tabs->drawer().isVisible(); }, std::chrono::milliseconds(40)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->highlightedTargetID());
    EXPECT_FALSE(tabRows->listState().previewHighlightID);
    EXPECT_FALSE(tabs->requestedTarget());
}

TEST_F(TabPreviewDrawerOnTheDemoDesktop, AfterThePageSlidUnderTheStillPointerTheDrawerShowsTheRowNowThereOrCloses)
{
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = activeTab(2101);
        return shown && rowOf(*shown);
    }, std::chrono::milliseconds(500)));
    BrowserTabRow* row = settledRowOf(*shown);
    ASSERT_NE(row, nullptr);
    const QRectF rowFrame(QPointF(row->mapToGlobal(QPoint(0, 0))), QSizeF(row->size()));
    const QPointF at = rowFrame.center();
    const KeepPanelUp keep;
    pointAt(at);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), at);
    QApplication::sendEvent(row, &enter);
    ASSERT_TRUE(runUntil([&] { return tabs->drawer().isVisible(); }, std::chrono::milliseconds(20)));
    ASSERT_EQ(tabs->highlightedTargetID(), shown->id);

    // Two fingers sideways over that row, as the window system hands them to the panel's window;
    // the pointer stays where it is.
    PanelListNavigator& navigator = PanelListNavigator::shared();
    const QString before = navigator.mode();
    QWidget* top = row->window();
    const QPointF local = top->mapFromGlobal(at);
    const int dx = before == PanelListNavigator::timeMode ? 120 : -120;
    const auto send = [&](QPoint pixels, Qt::ScrollPhase phase) {
        QWheelEvent wheel(local, at, pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(top->windowHandle(), &wheel);
    };
    send({}, Qt::ScrollBegin);
    for (int i = 0; i < 3; ++i)
        send(QPoint(dx / 3, 2), Qt::ScrollUpdate);
    send({}, Qt::ScrollEnd);
    ASSERT_NE(navigator.mode(), before) << "the swipe switched the list's mode";
    ASSERT_TRUE(runUntil([&] { return !PanelPageTransition::shared().isActive(); }, std::chrono::milliseconds(20)));
    QCoreApplication::processEvents();

    // The row that was under the pointer slid away with the old page.
    BrowserTabRow* moved = rowOf(*shown);
    ASSERT_FALSE(moved && QRectF(QPointF(moved->mapToGlobal(QPoint(0, 0))), QSizeF(moved->size())).contains(at))
        << "the new page has the same row under the pointer";
    // The drawer either closed or shows the row now under the pointer, never the one that went.
    if (!tabs->drawer().isVisible()) {
        EXPECT_FALSE(tabs->highlightedTargetID());
    }
    EXPECT_NE(tabs->highlightedTargetID(), std::optional<QString>(shown->id)) << "the drawer kept the row that slid away";
}

TEST_F(TabPreviewDrawerOnX11, AReloadPressMarksTheTabLoadingInTheAddressLineUntilTheMarkExpires)
{
    BrowserTabLoadingObserver* loading = tabs->loadingObserver();
    ASSERT_NE(loading, nullptr) << "the program installs the loading observer";
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = activeTab(2101);
        return shown && cache->latestRecord(*shown) && rowOf(*shown);
    }, std::chrono::milliseconds(500)));
    BrowserTabRow* row = settledRowOf(*shown);
    ASSERT_NE(row, nullptr);
    const KeepPanelUp keep;
    ASSERT_NO_FATAL_FAILURE(restOn(row));
    BrowserTabPreviewDrawerView* content = nullptr;
    ASSERT_TRUE(runUntil([&] {
        content = tabs->contentHost() ? tabs->contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
        return tabs->drawer().isVisible() && content && content->isVisible();
    }, std::chrono::milliseconds(20)));
    ASSERT_FALSE(loading->isLoading(shown->id));
    EXPECT_FALSE(content->addressPill()->isLoading());

    // The reload button is the bar's first.
    BrowserTabPreviewActionButton* reload = content->controlBar()->buttons().value(0);
    ASSERT_NE(reload, nullptr);
    ASSERT_EQ(reload->action(), BrowserTabPreviewDrawerAction::reload);
    ASSERT_TRUE(user.clickOn(reload, reload->rect().center())) << "the click reached the reload button";
    const QString key = BrowserTabLoadingObserver::tabKey(shown->id);
    EXPECT_TRUE(loading->isLoading(shown->id)) << "loading at once";
    EXPECT_TRUE(loading->markedTabKeys().contains(key));
    EXPECT_TRUE(content->addressPill()->isLoading());
    EXPECT_TRUE(content->addressPill()->loadingIndicator()->isVisible());

    scheduler.advance(std::chrono::milliseconds(2400));
    QCoreApplication::processEvents();
    EXPECT_TRUE(loading->markedTabKeys().contains(key));
    scheduler.advance(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_FALSE(loading->markedTabKeys().contains(key)) << "the mark expires 2.5 s after the press";
    // From then on the tab loads only while the central state reports it.
    EXPECT_EQ(loading->isLoading(shown->id), state->visibleLoadingBrowserTabIDs().contains(key));
    EXPECT_EQ(content->addressPill()->isLoading(), loading->isLoading(shown->id));
}

TEST_F(TabPreviewDrawerOnX11, ThePanelOpenedAtTheScreenEdgeStaysWhileThePointerIsOverTheDrawer)
{
    PanelController& panel = delegate->mainPanel()->panel();
    panel.toggleFromKeyboardShortcut();
    ASSERT_TRUE(runUntil([&] { return !panel.isShown(); }));
    // The pointer at the screen's left edge brings the panel.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    user.moveAlong(QPoint(screen.left(), screen.center().y()));
    ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
    std::optional<BrowserTabPreviewTarget> shown;
    ASSERT_TRUE(runUntil([&] {
        shown = activeTab(2101);
        return shown && rowOf(*shown);
    }, std::chrono::milliseconds(500)));
    BrowserTabRow* row = settledRowOf(*shown);
    ASSERT_NE(row, nullptr);
    ASSERT_NO_FATAL_FAILURE(restOn(row));
    ASSERT_TRUE(runUntil([&] { return tabs->drawer().isVisible(); }, std::chrono::milliseconds(20)));

    // Over the drawer, beyond the panel's reach: both stay.
    auto* drawerWindow = dynamic_cast<QWidget*>(tabs->drawer().panel());
    ASSERT_NE(drawerWindow, nullptr);
    const std::optional<QPoint> overDrawer = user.onScreen(drawerWindow, drawerWindow->rect().center());
    ASSERT_TRUE(overDrawer.has_value()) << "the drawer's window rests on the screen";
    user.moveAlong(*overDrawer);
    for (int i = 0; i < 10; ++i)
        scheduler.advance(std::chrono::milliseconds(100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs->drawer().isVisible());
    EXPECT_TRUE(panel.isShown());
    // Away from both: both go.
    user.moveAlong(QPoint(screen.right() - 5, screen.center().y()));
    ASSERT_TRUE(runUntil([&] { return !tabs->drawer().isVisible() && !panel.isShown(); }, std::chrono::milliseconds(40)));
}

} // namespace tab_preview_drawer_startup_tests
} // namespace quaymark
