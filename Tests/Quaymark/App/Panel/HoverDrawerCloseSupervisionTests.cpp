// What keeps a drawer open once the pointer moves: the anchor square after the drawer was
// entered, the owner's veto while a close waits, the debug switch, an owner's own keep-open test,
// the key window on entry and the delay a configuration may carry.
#include "PanelFixture.hpp"

#include "Services/Panel/HoverDrawerController.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

class HoverDrawerCloseSupervisionTest : public PanelFixture {
protected:
    void SetUp() override
    {
        controller->configure(&state);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, false, false);
    }

    static HoverDrawerController::Configuration configuration()
    {
        HoverDrawerController::Configuration c;
        c.drawerID = QStringLiteral("settings");
        c.initialWidth = 780;
        c.width = [](double available) { return std::min(available, 780.0); };
        c.minWidth = 360;
        c.minHeight = 320;
        c.closeDelay = 0.18;
        c.makesKeyOnShow = true;
        c.makeRootView = [] { return new QLabel(QStringLiteral("drawer")); };
        return c;
    }
    std::unique_ptr<HoverDrawerController> make(HoverDrawerController::Configuration c = configuration())
    {
        auto drawer = std::make_unique<HoverDrawerController>(std::move(c), *controller, PanelWindows::hoverDrawer(),
                                                              nullptr, &notifications);
        drawer->animationsAllowed = [] { return false; };
        return drawer;
    }
    void pointerAt(QPointF p) { desktop->movePointer(p); }
    void advance(double s) { scheduler.advance(seconds(s)); }
};

// The drawer sits at (376, 8, 780, 859) beside the panel; opened from (200, 600) its anchor square
// is (172, 572, 56, 56).
TEST_F(HoverDrawerCloseSupervisionTest, AfterEnteringTheAnchorSquareStillKeepsItButTheCorridorNoLonger)
{
    auto drawer = make();
    pointerAt({200, 600});
    drawer->show(std::nullopt, false, false);
    pointerAt({600, 600});
    advance(0.08);
    ASSERT_TRUE(drawer->hasMouseEnteredDrawer());

    struct Case {
        const char* name;
        QPointF pointer;
        bool keeps;
    };
    for (const Case c : {Case{"inside the anchor square grown by 12", {165, 600}, true},
                         Case{"in the corridor between them", {300, 600}, false},
                         Case{"above the corridor", {300, 500}, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawer->shouldKeepOpen(c.pointer), c.keeps);
    }
}

TEST_F(HoverDrawerCloseSupervisionTest, TheOwnersVetoDuringTheDelayStopsThatClose)
{
    auto drawer = make();
    pointerAt({600, 600});
    drawer->show(std::nullopt, false, false);
    bool blocked = false;
    drawer->isAutoCloseBlocked = [&] { return blocked; };
    pointerAt({1300, 870});
    advance(0.08);
    ASSERT_TRUE(drawer->hasPendingClose());
    blocked = true; // a menu opened meanwhile
    advance(0.18);
    EXPECT_TRUE(drawer->isVisible());
    EXPECT_FALSE(drawer->hasPendingClose()) << "the close that woke up gave up";
    advance(1.0);
    EXPECT_TRUE(drawer->isVisible());
}

// Run once with the program's switch on the command line (ctest's KeepPanelsOpenSwitch) and once
// without it.
TEST_F(HoverDrawerCloseSupervisionTest, TheDebugSwitchKeepsTheDrawerWhileTicksStillRun)
{
    const bool switched = QCoreApplication::arguments().contains(QStringLiteral("--debug-keep-panels-open"));
    auto drawer = make();
    int ticks = 0;
    drawer->monitorTickHandler = [&] { ++ticks; };
    pointerAt({600, 600});
    drawer->show(std::nullopt, false, false);
    pointerAt({1300, 870});
    advance(1.0);
    // With the switch the drawer stays and its monitor still ticks; without it the drawer closes.
    EXPECT_EQ(drawer->isVisible(), switched);
    EXPECT_FALSE(drawer->hasPendingClose());
    if (switched) {
        EXPECT_GE(ticks, 12);
    }
}

TEST_F(HoverDrawerCloseSupervisionTest, AnOwnersKeepOpenTestReplacesTheWholeTest)
{
    auto drawer = make();
    QList<QRectF> frames;
    drawer->hoverProtection = [&](const QPointF&, const QRectF& frame) {
        frames << frame;
        return true;
    };
    pointerAt({600, 600});
    drawer->show(std::nullopt, false, false);
    advance(0.24);
    EXPECT_FALSE(drawer->hasMouseEnteredDrawer()) << "nothing is recorded";
    EXPECT_FALSE(drawer->panel()->isKey()) << "and the window is not made key";
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.last(), drawer->frame());
    pointerAt({1300, 870});
    advance(1.0);
    EXPECT_TRUE(drawer->isVisible());
}

TEST_F(HoverDrawerCloseSupervisionTest, EnteringTheWindowItselfMakesAKeyDrawerKey)
{
    auto drawer = make();
    pointerAt({200, 600});
    drawer->show(std::nullopt, false, false);
    ASSERT_FALSE(drawer->panel()->isKey());
    // Within the tolerance but outside the window: entered, not key.
    EXPECT_TRUE(drawer->shouldKeepOpen({370, 600}));
    EXPECT_TRUE(drawer->hasMouseEnteredDrawer());
    EXPECT_FALSE(drawer->panel()->isKey());
    EXPECT_TRUE(drawer->shouldKeepOpen({600, 600}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(drawer->panel()->isKey());
}

TEST_F(HoverDrawerCloseSupervisionTest, ADelayThatIsNotAFiniteNumberClosesOnTheNextTurn)
{
    for (const double delay : {std::numeric_limits<double>::infinity(), std::nan(""), -1.0}) {
        SCOPED_TRACE(delay);
        auto c = configuration();
        c.closeDelay = delay;
        auto drawer = make(c);
        pointerAt({600, 600});
        drawer->show(std::nullopt, false, false);
        pointerAt({1300, 870});
        advance(0.08);
        advance(0.0);
        EXPECT_FALSE(drawer->isVisible());
    }
}

TEST_F(HoverDrawerCloseSupervisionTest, TheFirstWindowHasTheHeightItsPolicyGives)
{
    struct Case {
        const char* name;
        HoverDrawerHeightPolicy policy;
        double minHeight;
        double height;
    };
    for (const Case c : {Case{"follows the panel", HoverDrawerHeightPolicy::followsMainPanel, 320, 859},
                         Case{"follows the panel, taller minimum", HoverDrawerHeightPolicy::followsMainPanel, 900, 900},
                         Case{"managed elsewhere", HoverDrawerHeightPolicy::externallyManaged, 1, 1},
                         Case{"managed elsewhere, minimum", HoverDrawerHeightPolicy::externallyManaged, 360, 360}}) {
        SCOPED_TRACE(c.name);
        auto config = configuration();
        config.heightPolicy = c.policy;
        config.framePolicy = HoverDrawerFramePolicy::externallyManaged; // keeps the first frame as made
        config.minHeight = c.minHeight;
        auto drawer = make(config);
        drawer->show(QPointF(200, 600), false, false);
        EXPECT_EQ(drawer->frame().height(), c.height);
        EXPECT_EQ(drawer->frame().width(), 780);
    }
}

} // namespace
} // namespace quaymark::panel_test
