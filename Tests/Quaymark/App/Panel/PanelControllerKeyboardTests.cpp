#include "PanelFixture.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;
using platform::HotKeyID;
using platform::HotKeyResult;
using platform::HotKeyShortcut;
using Action = BrowserTabShortcutAction;

const HotKeyID kSettingsKey{HotKeyID::fourCharacterCode("ODCK"), 1};
HotKeyID tabKey(quint32 number)
{
    return {HotKeyID::fourCharacterCode("BTSC"), number};
}

class PanelKeyboardTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        controller->setHotKeys(&hotKeys);
    }
    bool press(Qt::KeyboardModifiers modifiers, Qt::Key key) { return hotKeys.deliver(QKeyCombination(modifiers, key), true); }
    int registeredTabKeys() const
    {
        int count = 0;
        for (quint32 number = 101; number <= 104; ++number)
            count += hotKeys.isHotKeyRegistered(tabKey(number)) ? 1 : 0;
        return count;
    }

    platform::InProcessHotKeys hotKeys;
};

TEST_F(PanelKeyboardTest, TheMainShortcutTogglesThePanelAndLeavesPinnedAndPreviewReasons)
{
    controller->toggleFromKeyboardShortcut();
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(controller->displayReasons().contains(Reason::menu()));
    controller->toggleFromKeyboardShortcut();
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(didHide, 1);

    // Only pinned: the window is visible, so the shortcut hides what it may (nothing) and the panel stays.
    state.current.displayPosition = PanelDisplayPosition::sidePinned;
    controller->synchronizePinnedMode();
    ASSERT_TRUE(controller->isShown());
    controller->toggleFromKeyboardShortcut();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->displayReasons(), PanelDisplayReasons{Reason::pinned()});
}

TEST_F(PanelKeyboardTest, WhileTheSettingsWindowPreviewsThePanelTheShortcutAddsAndRemovesMenuOnly)
{
    controller->show(Reason::previewWindow("settings"), screen(kPrimaryID), false, false, false);
    ASSERT_TRUE(controller->isShown());
    controller->toggleFromKeyboardShortcut();
    EXPECT_TRUE(controller->displayReasons().contains(Reason::menu()));
    controller->toggleFromKeyboardShortcut();
    EXPECT_FALSE(controller->displayReasons().contains(Reason::menu()));
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(didHide, 0);

    // Edge hover and an app menu go with the shortcut too; another preview window is no reason to stay up.
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, false, false);
    controller->addDisplayReason(Reason::appMenu());
    controller->hide(Reason::previewWindow("settings"), false, false);
    controller->toggleFromKeyboardShortcut();
    EXPECT_FALSE(controller->isShown());
}

TEST_F(PanelKeyboardTest, TheShortcutClosesAGestureOpenedApplicationDrawerWithThePanel)
{
    int sessionsEnded = 0;
    int flagsCleared = 0;
    controller->endGestureApplicationDrawerSession = [&] { ++sessionsEnded; };
    controller->clearApplicationDrawerGestureFlag = [&] { ++flagsCleared; };
    controller->show(Reason::gestureApplicationDrawer(), screen(kPrimaryID), true, false, false);
    controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose = true;

    controller->toggleFromKeyboardShortcut();
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(sessionsEnded, 1);
    EXPECT_EQ(flagsCleared, 1);
    EXPECT_FALSE(controller->centeredCoordinator().preservesGestureDrawerSessionAfterClose);
}

TEST_F(PanelKeyboardTest, TheTrackpadTapProtectsItsPresentationAndASecondTapHidesLikeTheShortcut)
{
    scheduler.advance(std::chrono::seconds(3));
    controller->toggleFromTrackpad();
    EXPECT_TRUE(controller->isShown());
    EXPECT_EQ(controller->trackpadPresentationProtectionDeadline(), std::optional<Duration>(scheduler.clock().monotonic() + Duration(500)));
    scheduler.advance(Duration(200));
    controller->toggleFromTrackpad();
    EXPECT_FALSE(controller->isShown());
}

TEST_F(PanelKeyboardTest, TabKeysAreTakenOnlyWhileThePanelShowsAndGoWhenItLeaves)
{
    controller->registerBrowserTabHotKeysIfNeeded();
    EXPECT_EQ(registeredTabKeys(), 0) << "a hidden panel takes no key";

    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, false, false);
    controller->registerBrowserTabHotKeysIfNeeded();
    controller->registerBrowserTabHotKeysIfNeeded();
    EXPECT_EQ(registeredTabKeys(), 4);
    state.hasTabSelection = true;

    struct Case {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        std::optional<Action> action;
    };
    const Case cases[] = {
        {Qt::ControlModifier, Qt::Key_BracketLeft, Action::back},
        {Qt::ControlModifier, Qt::Key_BracketRight, Action::forward},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T, Action::reopenClosed},
        {Qt::ControlModifier, Qt::Key_W, Action::close},
        {Qt::ControlModifier, Qt::Key_T, std::nullopt}, // command-T alone is never taken
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_W, std::nullopt},
    };
    for (const Case& c : cases) {
        state.tabShortcuts.clear();
        EXPECT_EQ(press(c.modifiers, c.key), c.action.has_value()) << c.key;
        // An empty list is asked as such: Qt compares two lists' bytes even when one has no storage.
        if (c.action)
            EXPECT_EQ(state.tabShortcuts, QList<Action>{*c.action}) << c.key;
        else
            EXPECT_TRUE(state.tabShortcuts.isEmpty()) << c.key;
    }

    // The panel leaves: every key goes at once, so the next press belongs to the other program.
    controller->hide(Reason::edgeHover(), false, false);
    EXPECT_EQ(registeredTabKeys(), 0);
    state.tabShortcuts.clear();
    EXPECT_FALSE(press(Qt::ControlModifier, Qt::Key_W));
    EXPECT_TRUE(state.tabShortcuts.isEmpty());
}

TEST_F(PanelKeyboardTest, ATabKeyWithoutATargetIsDeclinedAndReleasesAllFour)
{
    controller->show(Reason::menu(), screen(kPrimaryID), true, false, false);
    controller->registerBrowserTabHotKeysIfNeeded();
    ASSERT_EQ(registeredTabKeys(), 4);

    EXPECT_FALSE(press(Qt::ControlModifier, Qt::Key_W)) << "declined, the key travels on";
    EXPECT_EQ(registeredTabKeys(), 0);
    EXPECT_TRUE(state.tabShortcuts.isEmpty());

    // An unknown number also lets every key go.
    controller->registerBrowserTabHotKeysIfNeeded();
    EXPECT_EQ(controller->handleBrowserTabHotKey(105), HotKeyResult::notHandled);
    EXPECT_EQ(registeredTabKeys(), 0);
    // They come back when a tab is the target again.
    controller->registerBrowserTabHotKeysIfNeeded();
    EXPECT_EQ(registeredTabKeys(), 4);
}

TEST_F(PanelKeyboardTest, CommandCommaOpensSettingsOnlyWithThePointerOverThePanelOrTheApplicationDrawer)
{
    int opened = 0;
    controller->openSettings = [&] { ++opened; };
    controller->registerSettingsHotKeyIfNeeded();
    ASSERT_TRUE(hotKeys.isHotKeyRegistered(kSettingsKey));
    controller->show(Reason::menu(), screen(kPrimaryID), true, false, false);
    ASSERT_EQ(controller->restingFrame(), QRectF(8, 8, 360, 859));

    struct Case {
        QPointF pointer;
        std::optional<QRectF> drawer;
        bool opens;
    };
    const Case cases[] = {
        {{100, 400}, std::nullopt, true},
        {{700, 450}, std::nullopt, false},
        {{700, 450}, QRectF(380, 300, 400, 300), true},
        {{900, 450}, QRectF(380, 300, 400, 300), false},
    };
    for (const Case& c : cases) {
        desktop->movePointer(c.pointer);
        controller->applicationDrawerFrame = [drawer = c.drawer] { return drawer; };
        const int before = opened;
        EXPECT_EQ(press(Qt::ControlModifier, Qt::Key_Comma), c.opens) << c.pointer.x();
        EXPECT_EQ(opened - before, c.opens ? 1 : 0) << c.pointer.x();
    }

    // Another identifier on the handler is not ours; a closed settings window lets the key go.
    EXPECT_EQ(controller->handleSettingsHotKey(HotKeyID{kSettingsKey.signature, 2}), HotKeyResult::notHandled);
    controller->unregisterSettingsHotKey();
    EXPECT_FALSE(hotKeys.isHotKeyRegistered(kSettingsKey));
    desktop->movePointer({100, 400});
    EXPECT_FALSE(press(Qt::ControlModifier, Qt::Key_Comma));
}

TEST_F(PanelKeyboardTest, OrderingThePanelInTakesTheFocusFromItsViewsNowAndOnTheNextTurn)
{
    int clears = 0;
    controller->clearWindowFocus = [&] { ++clears; };
    controller->show(Reason::menu(), screen(kPrimaryID), true, false, false);
    EXPECT_EQ(clears, 1);
    scheduler.runDue();
    EXPECT_EQ(clears, 2);
}

} // namespace
} // namespace quaymark::panel_test
