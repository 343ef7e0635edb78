#include "Services/WindowPreviews/WindowPreviewHoverStateMachine.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Kind = WindowPreviewHoverDecision::Kind;

const QRectF kHoverIconA{100, 100, 40, 40};
const QRectF kHoverIconB{100, 160, 40, 40};

// One begin on a machine in a given state.
struct HoverBeginCase {
    const char* name;
    std::optional<QString> displayed;
    std::optional<QString> pending;
    QString hovered;
    bool drawerIsShowing;
    Kind expected;
    Duration expectedDelay;
    std::optional<QString> pendingAfter;
};

class WindowPreviewHoverBeginTest : public ::testing::TestWithParam<HoverBeginCase> {};

TEST_P(WindowPreviewHoverBeginTest, DecidesFromDisplayedPendingAndShowing)
{
    const HoverBeginCase& c = GetParam();
    WindowPreviewHoverStateMachine machine;
    machine.displayedAppID = c.displayed;
    if (c.pending)
        machine.pendingTarget = WindowPreviewHoverTarget{*c.pending, kHoverIconA};

    const WindowPreviewHoverDecision decision = machine.beginHover({c.hovered, kHoverIconB}, c.drawerIsShowing);

    EXPECT_EQ(decision.kind, c.expected);
    if (c.expected == Kind::scheduleCommit) {
        EXPECT_EQ(decision.delay, c.expectedDelay);
    }
    ASSERT_EQ(machine.pendingTarget.has_value(), c.pendingAfter.has_value());
    if (c.pendingAfter) {
        EXPECT_EQ(machine.pendingTarget->appID, *c.pendingAfter);
        EXPECT_EQ(machine.pendingTarget->iconFrame, kHoverIconB) << "the latest frame is kept";
    }
    EXPECT_EQ(machine.displayedAppID, c.displayed) << "a begin never changes what is displayed";
}

const QString kHoverAppA = QStringLiteral("A");
const QString kHoverAppB = QStringLiteral("B");
const QString kHoverAppC = QStringLiteral("C");
const Duration kHoverOpen = WindowPreviewHoverStateMachine::kOpenDelay;
const Duration kHoverSwitch = WindowPreviewHoverStateMachine::kSwitchDelay;

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPreviewHoverBeginTest,
    ::testing::Values(
        HoverBeginCase{"EmptyHidden", {}, {}, kHoverAppA, false, Kind::scheduleCommit, kHoverOpen, kHoverAppA},
        HoverBeginCase{"EmptyShowing", {}, {}, kHoverAppA, true, Kind::scheduleCommit, kHoverOpen, kHoverAppA},
        HoverBeginCase{"PendingSameApp", {}, kHoverAppA, kHoverAppA, false, Kind::alreadyPending, {}, kHoverAppA},
        HoverBeginCase{"PendingOtherApp", {}, kHoverAppA, kHoverAppB, false, Kind::scheduleCommit, kHoverOpen, kHoverAppB},
        HoverBeginCase{"DisplayedShowing", kHoverAppA, {}, kHoverAppA, true, Kind::keepDisplayed, {}, {}},
        HoverBeginCase{"DisplayedHidden", kHoverAppA, {}, kHoverAppA, false, Kind::scheduleCommit, kHoverOpen, kHoverAppA},
        HoverBeginCase{"OtherWhileShowing", kHoverAppA, {}, kHoverAppB, true, Kind::scheduleCommit, kHoverSwitch, kHoverAppB},
        HoverBeginCase{"OtherWhileHidden", kHoverAppA, {}, kHoverAppB, false, Kind::scheduleCommit, kHoverOpen, kHoverAppB},
        HoverBeginCase{"BackToDisplayedDropsPending", kHoverAppA, kHoverAppB, kHoverAppA, true, Kind::keepDisplayed, {}, {}},
        HoverBeginCase{"BackToDisplayedWhileHidden", kHoverAppA, kHoverAppB, kHoverAppA, false, Kind::scheduleCommit, kHoverOpen, kHoverAppA},
        HoverBeginCase{"PendingAgainWhileDisplayed", kHoverAppA, kHoverAppB, kHoverAppB, true, Kind::alreadyPending, {}, kHoverAppB},
        HoverBeginCase{"ThirdAppWhileShowing", kHoverAppA, kHoverAppB, kHoverAppC, true, Kind::scheduleCommit, kHoverSwitch, kHoverAppC},
        HoverBeginCase{"ThirdAppWhileHidden", kHoverAppA, kHoverAppB, kHoverAppC, false, Kind::scheduleCommit, kHoverOpen, kHoverAppC}),
    [](const auto& info) { return std::string(info.param.name); });

// One end of a hover over A pending with icon (100, 100, 40, 40).
struct HoverEndCase {
    const char* name;
    QString appID;
    QPointF mouse;
    bool dropped;
};

class WindowPreviewHoverEndTest : public ::testing::TestWithParam<HoverEndCase> {};

TEST_P(WindowPreviewHoverEndTest, DropsOnlyOutsideTheGrownIcon)
{
    const HoverEndCase& c = GetParam();
    WindowPreviewHoverStateMachine machine;
    machine.displayedAppID = kHoverAppB;
    machine.pendingTarget = WindowPreviewHoverTarget{kHoverAppA, kHoverIconA};

    EXPECT_EQ(machine.endHover(c.appID, c.mouse), c.dropped);
    EXPECT_EQ(machine.pendingTarget.has_value(), !c.dropped);
    EXPECT_EQ(machine.displayedAppID, kHoverAppB);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPreviewHoverEndTest,
                         ::testing::Values(HoverEndCase{"OnMinimumEdgeOfGrownFrame", kHoverAppA, {88, 130}, false},
                                           HoverEndCase{"OnMaximumEdgeOfGrownFrame", kHoverAppA, {152, 130}, true},
                                           HoverEndCase{"JustInsideMaximumEdge", kHoverAppA, {151.5, 151.5}, false},
                                           HoverEndCase{"BelowGrownFrame", kHoverAppA, {120, 87.5}, true},
                                           HoverEndCase{"OtherApplication", kHoverAppB, {500, 500}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPreviewHoverStateMachineTest, EndIsJudgedAgainstTheLatestFrame)
{
    WindowPreviewHoverStateMachine machine;
    machine.beginHover({kHoverAppA, kHoverIconA}, false);
    // The icon moved up by 60 pt; the old frame's centre is now outside the grown new one.
    EXPECT_EQ(machine.beginHover({kHoverAppA, kHoverIconB}, false).kind, Kind::alreadyPending);
    EXPECT_TRUE(machine.endHover(kHoverAppA, kHoverIconA.center()));
}

TEST(WindowPreviewHoverStateMachineTest, CommitCancelAndReset)
{
    WindowPreviewHoverStateMachine machine;
    EXPECT_EQ(machine.commitPending(), std::nullopt);
    EXPECT_EQ(machine.displayedAppID, std::nullopt);

    machine.beginHover({kHoverAppA, kHoverIconA}, false);
    EXPECT_EQ(machine.commitPending(), kHoverAppA);
    EXPECT_EQ(machine.displayedAppID, kHoverAppA);
    EXPECT_FALSE(machine.pendingTarget.has_value());

    machine.beginHover({kHoverAppB, kHoverIconB}, true);
    machine.cancelPending();
    EXPECT_FALSE(machine.pendingTarget.has_value());
    EXPECT_EQ(machine.displayedAppID, kHoverAppA) << "cancelling keeps the displayed application";

    machine.beginHover({kHoverAppB, kHoverIconB}, true);
    machine.reset();
    EXPECT_FALSE(machine.pendingTarget.has_value());
    EXPECT_FALSE(machine.displayedAppID.has_value());
}

} // namespace
} // namespace quaymark
