#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>
#include <optional>

// Windows and tabs brought forward in the started program on the demo desktop: a click on a
// background browser window's row raises that window (un-minimised), and a tab of a browser read
// through Accessibility comes forward in its window with the window in front. The row's click goes
// through XTest to where the server shows the row, the pointer moved there along a path
// (WindowActivationStartupOnX11 under Xvfb and openbox; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class WindowActivationStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        // The browser gates ask for Full Disk Access, which the demo desktop withholds.
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NO_FATAL_FAILURE(afterStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (int i = 0; i < 4; ++i) {
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
            settle(1s);
        }
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        list = panel->verticalListView()->verticalList();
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
    // Every browser process's executor has run what was queued on it once an empty job queued
    // after it has.
    void finishWork()
    {
        for (int i = 0; i < 4; ++i) {
            settle(Duration(0));
            for (const RunningAppInfo& app : state->runningApps())
                state->browserInteractionCoordinator()->serializedFuture(app.pid, [] { return 0; }).waitForFinished();
            SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        }
        settle(Duration(0));
    }
    quint32 frontWindow() const
    {
        for (const auto& window : desktop->state().windows)
            if (window.layer == 0 && desktop->isWindowOnScreen(window))
                return window.number;
        return 0;
    }
    std::optional<RunningAppInfo> app(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.bundleIdentifier == bundleIdentifier)
                return candidate;
        return std::nullopt;
    }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
};

class WindowActivationOnX11 : public WindowActivationStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as WindowActivationStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        WindowActivationStartup::SetUp();
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        WindowActivationStartup::TearDown();
    }
    void beforeDelegate() override
    {
        // The list shows the applications with their window rows (not the time list).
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
    // A click through the server on the middle of the row `find` gives; whether the program had
    // the release there. The pointer first comes onto the row: the list may still lay its rows
    // out anew under it (a tab row was met where the window row had been), so the hand waits
    // until the widget under it stays the same. It finds the row anew and aims again (up to
    // three times) when the rows moved or were built again.
    bool click(const std::function<QWidget*()>& find)
    {
        // Into the panel first, at the list's top: the list reads the browsers again and builds
        // their sections a frame at a time, the rows above growing. The hand aims once the row
        // keeps its place in the list.
        user.moveOnto(panel->mapToGlobal(QPoint(panel->width() / 2, 40)));
        const auto place = [&] {
            const QWidget* widget = find();
            return widget ? widget->mapTo(list, QPoint()) : QPoint(-1, -1);
        };
        for (int i = 0, still = 0; i < 40 && still < 2; ++i) {
            const QPoint before = place();
            finishWork();
            settle(250ms);
            still = place() == before ? still + 1 : 0;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            QWidget* widget = nullptr;
            if (!user.stepUntil([&] { return (widget = find()) != nullptr; }))
                return false;
            // The list scrolled by the program to show the row in the upper third of its view:
            // the new-item button floats over the list's bottom, and under Xvfb the panel's
            // window reaches past the screen's bottom.
            for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                    QScrollBar* bar = scroll->verticalScrollBar();
                    bar->setValue(bar->value() + widget->mapTo(scroll->viewport(), QPoint()).y() - scroll->viewport()->height() / 3);
                }
            const std::optional<QPoint> at = user.onScreen(widget, widget->rect().center());
            if (!at || !user.moveOnto(*at))
                continue;
            user.stepUntil(quaymark::testing::unchangedFor(20, [] { return QApplication::widgetAt(QCursor::pos()); }));
            if (!user.stepUntil([&] { return (widget = find()) != nullptr; }))
                return false;
            if (user.clickOn(widget, widget->rect().center()))
                return true;
        }
        return false;
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(WindowActivationOnX11, AClickOnABackgroundBrowserWindowsRowBringsItForwardUnminimised)
{
    const auto chrome = app(QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(chrome.has_value());
    RunningAppListRow* row = nullptr;
    for (int i = 0; i < 10 && !(row = list->row(chrome->id)); ++i) {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        settle(1s);
    }
    ASSERT_NE(row, nullptr);
    ASSERT_GE(row->windowRows().size(), 2);
    // The row of a window that is not in front (rows show their window's title), minimised
    // meanwhile; found anew for each aim, as the list may build its rows again.
    const auto titleOf = [](const QWidget* windowRow) {
        const auto* label = qobject_cast<const QLabel*>(windowRow);
        return label ? label->text() : windowRow->property("text").toString();
    };
    QString title;
    quint32 number = 0;
    for (QWidget* windowRow : row->windowRows())
        for (const WindowInfo& candidate : chrome->windows)
            if (candidate.title == titleOf(windowRow) && candidate.id != frontWindow() && !number) {
                title = candidate.title;
                number = candidate.id;
            }
    ASSERT_NE(number, 0u);
    ASSERT_TRUE(desktop->setWindowMinimized(number, true));
    const auto windowRow = [&]() -> QWidget* {
        RunningAppListRow* current = list->row(chrome->id);
        for (QWidget* candidate : current ? current->windowRows() : QList<QWidget*>{})
            if (titleOf(candidate) == title)
                return candidate;
        return nullptr;
    };

    ASSERT_TRUE(click(windowRow)) << "the click reached the window's row";
    finishWork();

    const auto* window = desktop->window(number);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isMinimized);
    EXPECT_EQ(frontWindow(), number) << "the clicked window is in front";
    EXPECT_EQ(desktop->workspace().frontmostApplication()->pid, chrome->pid);
}

TEST_F(WindowActivationStartup, ATabOfABackgroundAccessibilityBrowserWindowComesForwardWithItsWindow)
{
    const auto edge = app(QStringLiteral("com.microsoft.edgemac"));
    ASSERT_TRUE(edge.has_value());
    ASSERT_FALSE(edge->windows.isEmpty());
    WindowInfo window = edge->windows.first();
    for (const WindowInfo& candidate : edge->windows)
        if (candidate.id == 3102)
            window = candidate;
    // The tab strip as the program's own Accessibility reader sees it.
    AccessibilityTabScanTarget target;
    target.ownerPID = edge->pid;
    target.windows = {window};
    const auto service = state->accessibilityTabsService();
    ASSERT_NE(service, nullptr);
    const AccessibilityTabsSnapshot read =
        offMainThread([&] { return service->snapshot({target}, fullDiskAccessStore.snapshot()); });
    ASSERT_TRUE(read.tabsByWindowID.contains(window.id));
    const GenericWindowTabsInfo tabs = read.tabsByWindowID.value(window.id);
    auto published = state->genericTabsByWindowID();
    published.insert(window.id, tabs);
    state->setGenericTabsByWindowID(published);
    const auto chosen = std::find_if(tabs.tabs.cbegin(), tabs.tabs.cend(), [](const GenericTabInfo& t) { return !t.isSelected; });
    ASSERT_NE(chosen, tabs.tabs.cend());
    ASSERT_NE(frontWindow(), window.id);

    state->select(*chosen);
    finishWork();
    ASSERT_TRUE(state->permissionFlow()->missingPermissions().isEmpty()) << "the gate let the selection through";

    const auto* browserWindow = desktop->browserWindowFor(window.id);
    ASSERT_NE(browserWindow, nullptr);
    EXPECT_EQ(browserWindow->activeTabIndex - 1, chosen->index) << "that tab is the browser's active one";
    EXPECT_EQ(frontWindow(), window.id) << "its window came to the front";
    EXPECT_TRUE(state->hasBrowserTabShortcutSelection()) << "and it is the tab keys' target";
}
