#include "Quaymark/Stores/TabActionsFixture.hpp"

using namespace appstatetest;

namespace {

ChromeTabInfo movesTab(const QString& window, const QString& tabID, int index)
{
    ChromeTabInfo t;
    t.id = window + ":" + tabID;
    t.chromeWindowID = window;
    t.chromeTabID = tabID;
    t.index = index;
    t.title = "Tab " + tabID;
    t.url = "https://example.com/" + tabID;
    return t;
}

ChromeWindowTabsInfo movesWindow(const QString& id, QList<ChromeTabInfo> tabs)
{
    ChromeWindowTabsInfo w;
    w.id = id;
    w.chromeWindowID = id;
    w.systemWindowID = id.toUInt();
    w.activeTabIndex = 1;
    w.tabs = std::move(tabs);
    return w;
}

// Window 10: a b c; window 20: x.
QHash<QString, ChromeWindowTabsInfo> movesLists()
{
    return {{"10", movesWindow("10", {movesTab("10", "a", 1), movesTab("10", "b", 2), movesTab("10", "c", 3)})},
            {"20", movesWindow("20", {movesTab("20", "x", 1)})}};
}

QStringList movesOrder(const AppState& state, const QString& window)
{
    QStringList ids;
    for (const auto& t : state.chromeTabsByChromeWindowID().value(window).tabs)
        ids << t.chromeTabID;
    return ids;
}

struct TabMovesFixture : TabActionsFixture {
    CapturedDiagnostics diagnostics;
    QHash<QString, ChromeWindowTabsInfo> before;
    // Forced Chrome refreshes that found Chrome's windows not listed yet.
    qsizetype forcedChromeRefreshes()
    {
        return diagnostics.debugLines(QStringLiteral("chrome_refresh_skipped reason=window_inventory_unavailable")).size();
    }
    void SetUp() override
    {
        TabActionsFixture::SetUp();
        // Chrome runs (its windows not yet listed), so a Chrome refresh keeps what is shown.
        startProcess(*h.desktop, QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
        before = movesLists();
        state().setChromeTabsByChromeWindowID(before);
    }
    bool moveAToEndOf20() { return state().beginChromeTabMove(before["10"].tabs[0], before["20"], 1); }
};

TEST_F(TabMovesFixture, AMoveShowsItsResultAtOnceAndAFailureRestoresTheListsExactly)
{
    const qsizetype scansBefore = forcedChromeRefreshes();
    const qint64 generation = values().chromeTabsRefreshGeneration;
    ASSERT_TRUE(moveAToEndOf20());
    EXPECT_TRUE(state().isBrowserTabMoveInProgress());
    EXPECT_EQ(movesOrder(state(), "10"), (QStringList{"b", "c"}));
    EXPECT_EQ(movesOrder(state(), "20"), (QStringList{"x", "a"}));
    ASSERT_TRUE(values().pendingChromeTabMovePresentation);
    EXPECT_EQ(values().pendingChromeTabMovePresentation->original, before);
    EXPECT_EQ(values().pendingChromeTabMovePresentation->optimistic, state().chromeTabsByChromeWindowID());
    EXPECT_EQ(values().chromeTabsRefreshGeneration, generation + 1) << "a scan under way is dropped";

    denyChrome();
    state().finishChromeTabMove(ChromeTabMoveOutcome::failed);
    EXPECT_FALSE(state().isBrowserTabMoveInProgress());
    EXPECT_EQ(state().chromeTabsByChromeWindowID(), before);
    EXPECT_FALSE(values().pendingChromeTabMovePresentation);
    EXPECT_TRUE(values().isChromeAutomationFailureProbeInProgress);
    EXPECT_EQ(flow->pendingRequest()->featureName, "Move Browser Tab");
    EXPECT_EQ(forcedChromeRefreshes(), scansBefore + 1) << "ends with a forced Chrome scan";
    settle();
    EXPECT_EQ(openedPagesFor, QStringList{"Move Browser Tab"});
}

TEST_F(TabMovesFixture, AFailedMoveKeepsListsPublishedSinceTheOptimisticOnes)
{
    ASSERT_TRUE(moveAToEndOf20());
    auto newer = before;
    newer["20"].tabs.append(movesTab("20", "y", 2));
    state().setChromeTabsByChromeWindowID(newer);
    state().finishChromeTabMove(ChromeTabMoveOutcome::failed);
    EXPECT_EQ(state().chromeTabsByChromeWindowID(), newer);
    EXPECT_FALSE(values().pendingChromeTabMovePresentation);
}

TEST_F(TabMovesFixture, AMoveDuringAMoveBeepsAndLeavesTheFirstAlone)
{
    ASSERT_TRUE(moveAToEndOf20());
    const auto shown = state().chromeTabsByChromeWindowID();
    const auto pending = values().pendingChromeTabMovePresentation;
    EXPECT_FALSE(state().beginChromeTabMove(before["10"].tabs[1], before["20"], 0));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(state().chromeTabsByChromeWindowID(), shown);
    EXPECT_EQ(values().pendingChromeTabMovePresentation, pending);
    EXPECT_TRUE(state().isBrowserTabMoveInProgress());
}

TEST_F(TabMovesFixture, TheOutcomesThatMovedTheTabKeepWhatIsShown)
{
    struct Case {
        ChromeTabMoveOutcome outcome;
        QStringList alerts;
    };
    const Case cases[] = {
        {ChromeTabMoveOutcome::moved, {}},
        {ChromeTabMoveOutcome::reopened, {}},
        {ChromeTabMoveOutcome::partiallyMoved, {"Tab Moved, but Not to the Requested Position"}},
    };
    for (const Case& c : cases) {
        alertTitles.clear();
        state().setChromeTabsByChromeWindowID(before);
        ASSERT_TRUE(moveAToEndOf20());
        const auto optimistic = state().chromeTabsByChromeWindowID();
        state().finishChromeTabMove(c.outcome);
        EXPECT_EQ(state().chromeTabsByChromeWindowID(), optimistic) << int(c.outcome);
        EXPECT_FALSE(values().pendingChromeTabMovePresentation);
        EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
        EXPECT_EQ(alertTitles, c.alerts);
    }
}

TEST_F(TabMovesFixture, AMoveWithoutAPictureStillHoldsTheTabListsUntilItsOutcome)
{
    const qsizetype scansBefore = forcedChromeRefreshes();
    ASSERT_TRUE(state().beginChromeTabMove(movesTab("10", "unknown", 9), before["20"], 0));
    EXPECT_TRUE(state().isBrowserTabMoveInProgress());
    EXPECT_FALSE(values().pendingChromeTabMovePresentation);
    EXPECT_EQ(state().chromeTabsByChromeWindowID(), before);
    state().finishChromeTabMove(ChromeTabMoveOutcome::moved);
    EXPECT_EQ(forcedChromeRefreshes(), scansBefore + 1);
    EXPECT_FALSE(state().isBrowserTabMoveInProgress());
}

} // namespace
