// A Chrome tab dragged onto another window, from the central state's move entry through the
// Chrome move engine to the simulated Chrome.

#include "Quaymark/Stores/Browsers/ChromeTabActionsFixture.hpp"

#include "Models/TabMoves/BrowserTabMoveRequest.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

namespace app_state_chrome_tab_move_tests {

using namespace chrome_tab_actions_tests;

struct ChromeTabMoveFixture : ChromeTabActionsFixture {
    QStringList chromeTabs(const QString& chromeWindowID) const
    {
        QStringList ids;
        for (const auto& tab : browserWindow(chromeWindowID)->tabs)
            ids << tab.id;
        return ids;
    }
    void waitForMove()
    {
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return !state().isBrowserTabMoveInProgress();
        }, 10000));
        h.deliver();
    }
};

TEST_F(ChromeTabMoveFixture, ADroppedTabMovesIntoTheOtherChromeWindow)
{
    const ChromeWindowTabsInfo first = published().value("1");
    const ChromeWindowTabsInfo second = published().value("2");
    ASSERT_EQ(first.tabs.size(), 2);
    ASSERT_EQ(second.tabs.size(), 1);

    // Alpha dropped before Gamma, the only tab of window 2.
    const BrowserTabMoveRequest drop{BrowserTabMoveSource::chrome(first.tabs[0]),
                                     BrowserTabMoveDestination::chrome(second, second.tabs[0]), BrowserTabDropPosition::before};
    const auto index = drop.destinationIndex();
    ASSERT_EQ(index, 0);
    state().moveBrowserTabAfterPermission(drop, *index);
    EXPECT_TRUE(state().isBrowserTabMoveInProgress());
    EXPECT_EQ(published().value("2").tabs.size(), 2) << "shown at once, before Chrome did anything";
    waitForMove();

    EXPECT_EQ(chromeTabs("1"), QStringList{"11"});
    EXPECT_EQ(chromeTabs("2"), (QStringList{"10", "20"}));
    // The menu put it last; one press of the move-tab shortcut, to Chrome itself, put it first.
    int presses = 0;
    for (const auto& posted : h.desktop->keyEvents().posted()) {
        EXPECT_EQ(posted.targetPid, chromePID);
        presses += posted.event.isKeyDown && posted.event.virtualKey == platform::VirtualKey::UpArrow;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(beeps, 0);
    ASSERT_NO_FATAL_FAILURE(readChrome());
    QStringList shown;
    for (const auto& tab : published().value("2").tabs)
        shown << tab.chromeTabID;
    EXPECT_EQ(shown, (QStringList{"10", "20"}));
}

} // namespace app_state_chrome_tab_move_tests
