#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

using namespace quaymark;

namespace {

// The program started on the demo desktop; Microsoft Edge reads its tabs through accessibility
// and shows a File menu with New Tab and Close Tab.
class BrowserInteractionOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        coordinator = delegate->appState()->browserInteractionCoordinator();
        ASSERT_NE(coordinator, nullptr);
        const auto identity = BrowserInteractionProcessIdentity::current(*platform.workspace, edgePid, edgeBundle);
        ASSERT_TRUE(identity.has_value());
        edge = *identity;
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::menuItemPressed, desktop.get(),
                         [this](qint32 pid, const QStringList& titles) {
                             std::lock_guard lock(pressedLock);
                             pressed << QString("%1: %2").arg(pid).arg(titles.join(" > "));
                         },
                         Qt::DirectConnection);
    }

    QStringList titles(quint32 window) const
    {
        QStringList result;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            result << tab.title;
        return result;
    }
    AccessibilityBrowserTabTarget tabTarget(quint32 window, int index) const
    {
        const auto& tab = desktop->browserWindowFor(window)->tabs.at(index);
        AccessibilityBrowserTabTarget target;
        target.tab.id = GenericTabInfo::makeID(edgePid, window, index, tab.title);
        target.tab.ownerPID = edgePid;
        target.tab.windowID = window;
        target.tab.windowFrame = desktop->window(window)->bounds;
        target.tab.index = index;
        target.tab.title = tab.title;
        target.tab.url = tab.url;
        target.tab.bundleIdentifier = edgeBundle;
        target.process = edge;
        return target;
    }
    int postedKeys(quint16 key) const
    {
        int count = 0;
        for (const auto& posted : desktop->keyEvents().posted())
            count += posted.event.virtualKey == key ? 1 : 0;
        return count;
    }
    QStringList pressedItems()
    {
        std::lock_guard lock(pressedLock);
        return pressed;
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 newsWindow = 3102; // News — Technology, Recipes: Shakshuka, Maps — Harbour
    inline static const QString edgeBundle = QStringLiteral("com.microsoft.edgemac");
    std::shared_ptr<BrowserInteractionCoordinator> coordinator;
    BrowserInteractionProcessIdentity edge;
    std::mutex pressedLock;
    QStringList pressed;
};

} // namespace

TEST_F(BrowserInteractionOnTheDemoDesktop, TheCentralStatesCoordinatorClosesAnEdgeTabThroughItsMenu)
{
    const QStringList before = titles(newsWindow);
    ASSERT_EQ(before.size(), 3);
    const auto result = QCoro::waitFor(
        coordinator->perform(BrowserInteractionCommand::closeTab, tabTarget(newsWindow, 1), true, [] { return true; }));
    EXPECT_EQ(result, BrowserInteractionResult::success);
    EXPECT_EQ(titles(newsWindow), (QStringList{before[0], before[2]}));
    EXPECT_EQ(pressedItems(), QStringList{"733: File > Close Tab"});
    EXPECT_EQ(postedKeys(13), 0); // the menu item did it, not a posted Command-W
}

TEST_F(BrowserInteractionOnTheDemoDesktop, ANewTabOpensInTheWindowThroughTheMenuAndAStaleProcessIsRefused)
{
    AccessibilityBrowserWindowTarget target;
    target.window.id = newsWindow;
    target.window.ownerPID = edgePid;
    target.process = edge;
    target.bundleIdentifier = edgeBundle;
    const int before = int(titles(newsWindow).size());
    const auto result = QCoro::waitFor(
        coordinator->performWindowCommand(BrowserInteractionCommand::newTab, target, true, [] { return true; }));
    EXPECT_EQ(result, BrowserInteractionResult::success);
    EXPECT_EQ(titles(newsWindow).size(), before + 1);
    EXPECT_EQ(pressedItems(), QStringList{"733: File > New Tab"});

    // A target made for an earlier launch of the browser is refused without touching the browser.
    target.process.launchDate = target.process.launchDate.addSecs(-60);
    const auto stale = QCoro::waitFor(
        coordinator->performWindowCommand(BrowserInteractionCommand::newTab, target, true, [] { return true; }));
    EXPECT_EQ(stale, BrowserInteractionResult::browserUnavailable);
    EXPECT_EQ(titles(newsWindow).size(), before + 1);
    // The failure reaches the program's diagnostic log.
    QStringList failures;
    for (const QString& line : log.snapshot().persistentEntries) {
        if (line.contains("Browser command failed pid=733 result=browserUnavailable userInitiated=true elapsed="))
            failures << line;
    }
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(BrowserInteractionOnTheDemoDesktop, EdgeAnswersTheJavaScriptProbeAndShowsWhereTheOptionIs)
{
    EXPECT_EQ(BrowserJavaScriptAccessStore::probeVerdict(*platform.scriptRunner, "Microsoft Edge"), std::optional(true));
    desktop->setAllowsJavaScriptFromAppleEvents(edgePid, false);
    EXPECT_EQ(BrowserJavaScriptAccessStore::probeVerdict(*platform.scriptRunner, "Microsoft Edge"), std::optional(false));
    EXPECT_EQ(BrowserJavaScriptAccessStore::menuPath(*platform.accessibility, *platform.workspace, edgeBundle),
              (QStringList{"View", "Developer", "Allow JavaScript from Apple Events"}));
}
