#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Simulated/Workspace/SimulatedMouseEvents.hpp"

using namespace quaymark;

namespace {

// The program started on the demo desktop; Microsoft Edge shows two windows of tabs.
class TabMovesOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }

    QStringList titles(quint32 window) const
    {
        QStringList result;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            result << tab.title;
        return result;
    }
    BrowserAccessibilityTabLocator locator(quint32 window, const QString& title) const
    {
        BrowserAccessibilityTabLocator l;
        l.ownerPID = edgePid;
        l.windowID = window;
        l.windowFrame = desktop->window(window)->bounds;
        l.title = title;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs) {
            if (tab.title == title)
                l.url = tab.url;
        }
        return l;
    }
    BrowserAccessibilityTabMoveRequest move(quint32 from, const QString& title, quint32 to, int destinationIndex) const
    {
        const auto* destination = desktop->window(to);
        BrowserAccessibilityTabMoveRequest r;
        r.source = locator(from, title);
        r.destinationWindow = WindowInfo{to, edgePid, "Microsoft Edge", QString("com.microsoft.edgemac"), destination->title,
                                         destination->bounds};
        r.position = BrowserTabDropPosition::end;
        r.destinationIndex = destinationIndex;
        return r;
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 calendarWindow = 3101; // Team Calendar, Quarterly planning — Docs
    static constexpr quint32 newsWindow = 3102;     // News — Technology, Recipes: Shakshuka, Maps — Harbour
};

} // namespace

TEST_F(TabMovesOnTheDemoDesktop, TheCentralStatesTabServiceMovesEdgeTabsWithinAndBetweenWindows)
{
    const auto tabs = delegate->appState()->accessibilityTabsService();
    ASSERT_NE(tabs, nullptr);
    // Edge moves its tabs the Chromium way.
    const auto* edge = desktop->runningApplication(edgePid);
    ASSERT_EQ(VerticalRunningAppPolicy::browserTabMoveCapability(edge->info.bundleIdentifier,
                                                                 QUrl::fromLocalFile(edge->info.bundlePath)),
              BrowserTabMoveCapability::chromium);
    const auto pointer = desktop->mouseEvents().pointerLocation();

    // Inside one window: dragged behind the last tab.
    EXPECT_TRUE(offMainThread([&] { return tabs->moveBrowserTab(move(newsWindow, "News — Technology", newsWindow, 2)); }));
    EXPECT_EQ(titles(newsWindow), QStringList({"Recipes: Shakshuka", "Maps — Harbour", "News — Technology"}));

    // Into the other window, through the tab's context menu.
    EXPECT_TRUE(offMainThread([&] { return tabs->moveBrowserTab(move(newsWindow, "Recipes: Shakshuka", calendarWindow, 2)); }));
    EXPECT_EQ(titles(calendarWindow), QStringList({"Team Calendar", "Quarterly planning — Docs", "Recipes: Shakshuka"}));
    EXPECT_EQ(titles(newsWindow), QStringList({"Maps — Harbour", "News — Technology"}));

    // Reopened in the other window: the page opens there and the source tab closes.
    EXPECT_EQ(offMainThread([&] { return tabs->reopenBrowserTab(move(calendarWindow, "Team Calendar", newsWindow, 2)); }),
              BrowserTabMoveResult::reopened());
    EXPECT_EQ(titles(calendarWindow), QStringList({"Quarterly planning — Docs", "Recipes: Shakshuka"}));
    EXPECT_EQ(desktop->browserWindowFor(newsWindow)->tabs.last().url, QString("https://calendar.example.com/week"));

    EXPECT_EQ(desktop->mouseEvents().pointerLocation(), pointer) << "the user's pointer is back";
    EXPECT_EQ(desktop->state().pressedMouseButtons, 0u);
    QCoreApplication::processEvents(); // the notifications the worker's changes queued for the main thread
}
