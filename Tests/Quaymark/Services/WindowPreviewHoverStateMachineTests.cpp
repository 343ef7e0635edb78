#include "Services/WindowPreviewHoverStateMachine.hpp"

#include "QtPrinters.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Kind = WindowPreviewHoverDecision::Kind;

const QRectF kIconA{100, 100, 40, 40};
const QRectF kIconB{100, 160, 40, 40};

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
        machine.pendingTarget = WindowPreviewHoverTarget{*c.pending, kIconA};

    const WindowPreviewHoverDecision decision = machine.beginHover({c.hovered, kIconB}, c.drawerIsShowing);

    EXPECT_EQ(decision.kind, c.expected);
    if (c.expected == Kind::scheduleCommit) {
        EXPECT_EQ(decision.delay, c.expectedDelay);
    }
    ASSERT_EQ(machine.pendingTarget.has_value(), c.pendingAfter.has_value());
    if (c.pendingAfter) {
        EXPECT_EQ(machine.pendingTarget->appID, *c.pendingAfter);
        EXPECT_EQ(machine.pendingTarget->iconFrame, kIconB) << "the latest frame is kept";
    }
    EXPECT_EQ(machine.displayedAppID, c.displayed) << "a begin never changes what is displayed";
}

const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");
const Duration kOpen = WindowPreviewHoverStateMachine::kOpenDelay;
const Duration kSwitch = WindowPreviewHoverStateMachine::kSwitchDelay;

INSTANTIATE_TEST_SUITE_P(
    Table, WindowPreviewHoverBeginTest,
    ::testing::Values(
        HoverBeginCase{"EmptyHidden", {}, {}, A, false, Kind::scheduleCommit, kOpen, A},
        HoverBeginCase{"EmptyShowing", {}, {}, A, true, Kind::scheduleCommit, kOpen, A},
        HoverBeginCase{"PendingSameApp", {}, A, A, false, Kind::alreadyPending, {}, A},
        HoverBeginCase{"PendingOtherApp", {}, A, B, false, Kind::scheduleCommit, kOpen, B},
        HoverBeginCase{"DisplayedShowing", A, {}, A, true, Kind::keepDisplayed, {}, {}},
        HoverBeginCase{"DisplayedHidden", A, {}, A, false, Kind::scheduleCommit, kOpen, A},
        HoverBeginCase{"OtherWhileShowing", A, {}, B, true, Kind::scheduleCommit, kSwitch, B},
        HoverBeginCase{"OtherWhileHidden", A, {}, B, false, Kind::scheduleCommit, kOpen, B},
        HoverBeginCase{"BackToDisplayedDropsPending", A, B, A, true, Kind::keepDisplayed, {}, {}},
        HoverBeginCase{"BackToDisplayedWhileHidden", A, B, A, false, Kind::scheduleCommit, kOpen, A},
        HoverBeginCase{"PendingAgainWhileDisplayed", A, B, B, true, Kind::alreadyPending, {}, B},
        HoverBeginCase{"ThirdAppWhileShowing", A, B, C, true, Kind::scheduleCommit, kSwitch, C},
        HoverBeginCase{"ThirdAppWhileHidden", A, B, C, false, Kind::scheduleCommit, kOpen, C}),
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
    machine.displayedAppID = B;
    machine.pendingTarget = WindowPreviewHoverTarget{A, kIconA};

    EXPECT_EQ(machine.endHover(c.appID, c.mouse), c.dropped);
    EXPECT_EQ(machine.pendingTarget.has_value(), !c.dropped);
    EXPECT_EQ(machine.displayedAppID, B);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowPreviewHoverEndTest,
                         ::testing::Values(HoverEndCase{"OnMinimumEdgeOfGrownFrame", A, {88, 130}, false},
                                           HoverEndCase{"OnMaximumEdgeOfGrownFrame", A, {152, 130}, true},
                                           HoverEndCase{"JustInsideMaximumEdge", A, {151.5, 151.5}, false},
                                           HoverEndCase{"BelowGrownFrame", A, {120, 87.5}, true},
                                           HoverEndCase{"OtherApplication", B, {500, 500}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPreviewHoverStateMachineTest, EndIsJudgedAgainstTheLatestFrame)
{
    WindowPreviewHoverStateMachine machine;
    machine.beginHover({A, kIconA}, false);
    // The icon moved up by 60 pt; the old frame's centre is now outside the grown new one.
    EXPECT_EQ(machine.beginHover({A, kIconB}, false).kind, Kind::alreadyPending);
    EXPECT_TRUE(machine.endHover(A, kIconA.center()));
}

TEST(WindowPreviewHoverStateMachineTest, CommitCancelAndReset)
{
    WindowPreviewHoverStateMachine machine;
    EXPECT_EQ(machine.commitPending(), std::nullopt);
    EXPECT_EQ(machine.displayedAppID, std::nullopt);

    machine.beginHover({A, kIconA}, false);
    EXPECT_EQ(machine.commitPending(), A);
    EXPECT_EQ(machine.displayedAppID, A);
    EXPECT_FALSE(machine.pendingTarget.has_value());

    machine.beginHover({B, kIconB}, true);
    machine.cancelPending();
    EXPECT_FALSE(machine.pendingTarget.has_value());
    EXPECT_EQ(machine.displayedAppID, A) << "cancelling keeps the displayed application";

    machine.beginHover({B, kIconB}, true);
    machine.reset();
    EXPECT_FALSE(machine.pendingTarget.has_value());
    EXPECT_FALSE(machine.displayedAppID.has_value());
}

} // namespace
} // namespace quaymark
