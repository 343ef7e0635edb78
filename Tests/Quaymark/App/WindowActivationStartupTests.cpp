#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QLabel>
#include <QTest>

// Windows and tabs brought forward in the started program on the demo desktop: a click on a
// background browser window's row raises that window (un-minimised), and a tab of a browser read
// through Accessibility comes forward in its window with the window in front.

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
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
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

} // namespace

TEST_F(WindowActivationStartup, AClickOnABackgroundBrowserWindowsRowBringsItForwardUnminimised)
{
    const auto chrome = app(QStringLiteral("com.google.Chrome"));
    ASSERT_TRUE(chrome.has_value());
    RunningAppListRow* row = nullptr;
    for (int i = 0; i < 10 && !(row = list->row(chrome->id)); ++i) {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        settle(1s);
    }
    ASSERT_NE(row, nullptr);
    const QList<QWidget*> windowRows = row->windowRows();
    ASSERT_GE(windowRows.size(), 2);
    // The row of a window that is not in front (rows show their window's title), minimised meanwhile.
    QWidget* clicked = nullptr;
    quint32 number = 0;
    for (QWidget* windowRow : windowRows) {
        const auto* label = qobject_cast<QLabel*>(windowRow);
        const QString text = label ? label->text() : windowRow->property("text").toString();
        for (const WindowInfo& candidate : chrome->windows)
            if (candidate.title == text && candidate.id != frontWindow() && !clicked) {
                clicked = windowRow;
                number = candidate.id;
            }
    }
    ASSERT_NE(clicked, nullptr);
    ASSERT_TRUE(desktop->setWindowMinimized(number, true));

    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());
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
