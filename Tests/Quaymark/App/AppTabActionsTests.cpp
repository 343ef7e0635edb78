#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

using namespace quaymark;

namespace {

// The program started on the demo desktop, as it starts for a new user.
class TabActionsOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
    }

    // A tab of Microsoft Edge's front window as the tab scan reports it.
    GenericTabInfo edgeTab(int index, const QString& title) const
    {
        const auto* window = desktop->window(edgeWindow);
        GenericTabInfo tab;
        tab.ownerPID = edgePid;
        tab.windowID = edgeWindow;
        tab.windowFrame = window->bounds;
        tab.index = index;
        tab.title = title;
        tab.id = GenericTabInfo::makeID(edgePid, edgeWindow, index, title);
        tab.bundleIdentifier = QString("com.microsoft.edgemac");
        return tab;
    }
    QStringList edgeTitles() const
    {
        QStringList titles;
        for (const auto& tab : desktop->browserWindowFor(edgeWindow)->tabs)
            titles << tab.title;
        return titles;
    }

    static constexpr qint32 edgePid = 733;
    static constexpr quint32 edgeWindow = 3102;
};

} // namespace

TEST_F(TabActionsOnTheDemoDesktop, TheCentralStatesTabServiceSelectsAndClosesEdgeTabs)
{
    const auto tabs = delegate->appState()->accessibilityTabsService();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(edgeTitles(), QStringList({"News — Technology", "Recipes: Shakshuka", "Maps — Harbour"}));

    // Selecting a tab brings Edge forward with that tab showing and the keyboard in its window.
    ASSERT_TRUE(offMainThread([&] { return tabs->activate(edgeTab(1, "Recipes: Shakshuka"), false, true); }));
    const auto* window = desktop->browserWindowFor(edgeWindow);
    EXPECT_EQ(window->tabs.at(window->activeTabIndex - 1).title, QString("Recipes: Shakshuka"));
    EXPECT_EQ(desktop->frontmostPid(), edgePid);

    // Closing a tab through its close button, and the selected one through command-W to Edge.
    EXPECT_EQ(offMainThread([&] { return tabs->closeUsingAccessibility(edgeTab(2, "Maps — Harbour")); }),
              AccessibilityTabCloseResult::closedTab);
    auto selected = edgeTab(1, "Recipes: Shakshuka");
    selected.isSelected = true;
    auto traits = desktop->browserBehavior().traits(edgePid);
    traits.tabButtonsHaveCloseButtons = false;
    desktop->browserBehavior().setTraits(edgePid, traits);
    EXPECT_EQ(offMainThread([&] { return tabs->closeUsingAccessibility(selected); }), AccessibilityTabCloseResult::closedTab);
    EXPECT_EQ(edgeTitles(), QStringList({"News — Technology"}));
    ASSERT_FALSE(desktop->keyEvents().posted().isEmpty());
    EXPECT_EQ(desktop->keyEvents().posted().front().targetPid, edgePid);
    QCoreApplication::processEvents(); // the notifications the worker's changes queued for the main thread
}
