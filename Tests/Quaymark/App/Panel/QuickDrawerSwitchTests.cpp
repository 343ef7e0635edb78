// Moving between the program's drawers: a quick drawer opened right after another began to close
// takes its place at once; later, or for anchored drawers, both animate.
#include "PanelFixture.hpp"

#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/QuickDrawerSwitch.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

class QuickDrawerSwitchTest : public PanelFixture {
protected:
    void SetUp() override
    {
        QuickDrawerSwitch::reset();
        controller->configure(&state);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, false, false);
        HoverDrawerOwnerEnvironment environment;
        environment.panel = controller.get();
        environment.makeWindow = PanelWindows::hoverDrawer();
        environment.notifications = &notifications;
        drawers = std::make_unique<HoverDrawerInstances>(environment);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return true; };
        // Inside the drawers, so that no close supervision interferes.
        desktop->movePointer({600, 600});
    }
    void TearDown() override
    {
        drawers.reset();
        QuickDrawerSwitch::reset();
    }
    void advance(double s) { scheduler.advance(seconds(s)); }

    HoverDrawerController& application() { return drawers->application().drawer(); }
    HoverDrawerController& settings() { return drawers->settings().drawer(); }

    std::unique_ptr<HoverDrawerInstances> drawers;
};

TEST_F(QuickDrawerSwitchTest, WithinATenthOfASecondTheClosingDrawerLeavesAndTheNextShowsInPlace)
{
    int applicationClosed = 0;
    application().show(QPointF(200, 600), false, false);
    notifications.observe(QStringLiteral("Quaymark.applicationDrawerDidClose"), &context,
                          [&](const Notification&) { ++applicationClosed; });

    application().hidePanel(true, true);
    ASSERT_TRUE(application().isClosing());
    EXPECT_TRUE(application().isVisible()) << "the closing animation runs";
    EXPECT_EQ(QuickDrawerSwitch::lastCloseStartedAt(), scheduler.clock().monotonic());

    advance(0.05);
    settings().show(QPointF(200, 600), true, false);
    EXPECT_FALSE(application().isVisible()) << "the closing drawer leaves at once";
    EXPECT_TRUE(settings().isVisible());
    EXPECT_FALSE(settings().isOpening()) << "shown in place, not animated";
    EXPECT_DOUBLE_EQ(settings().panel()->opacity(), 1.0);
    EXPECT_FALSE(QuickDrawerSwitch::hasPendingFinish()) << "a switch is consumed once";
    EXPECT_EQ(applicationClosed, 1) << "closed once, when its close began";
}

TEST_F(QuickDrawerSwitchTest, AtATenthOfASecondOrLaterBothAnimate)
{
    application().show(QPointF(200, 600), false, false);
    application().hidePanel(true, true);
    advance(0.1);
    settings().show(QPointF(200, 600), true, false);
    EXPECT_TRUE(application().isVisible()) << "still sliding out";
    EXPECT_TRUE(application().isClosing());
    EXPECT_TRUE(settings().isOpening()) << "slides in";
    EXPECT_TRUE(QuickDrawerSwitch::hasPendingFinish()) << "not consumed: it waits for a later switch";
}

TEST_F(QuickDrawerSwitchTest, AnImmediateCloseRecordsNothing)
{
    application().show(QPointF(200, 600), false, false);
    application().hidePanel(true, false);
    EXPECT_FALSE(QuickDrawerSwitch::lastCloseStartedAt());
    settings().show(QPointF(200, 600), true, false);
    EXPECT_TRUE(settings().isOpening());
}

TEST_F(QuickDrawerSwitchTest, AnchoredDrawersNeitherRecordNorConsume)
{
    HoverDrawerController& windowPreview = drawers->windowPreview().drawer();
    HoverDrawerController& tabPreview = drawers->browserTabPreview().drawer();

    // An anchored close is not a switch source.
    windowPreview.show(QPointF(200, 600), false, false);
    windowPreview.hidePanel(true, true);
    ASSERT_TRUE(windowPreview.isClosing());
    EXPECT_FALSE(QuickDrawerSwitch::lastCloseStartedAt());
    settings().show(QPointF(200, 600), true, false);
    EXPECT_TRUE(settings().isOpening());
    EXPECT_TRUE(windowPreview.isVisible());

    // An anchored show leaves a quick close's switch for the next quick drawer.
    settings().hidePanel(true, true);
    advance(0.02);
    tabPreview.show(QPointF(200, 600), true, false);
    EXPECT_TRUE(tabPreview.isOpening());
    EXPECT_TRUE(settings().isVisible());
    EXPECT_TRUE(QuickDrawerSwitch::hasPendingFinish());
    advance(0.02);
    application().show(QPointF(200, 600), true, false);
    EXPECT_FALSE(settings().isVisible());
    EXPECT_FALSE(application().isOpening());
}

TEST_F(QuickDrawerSwitchTest, AFinishActionRunLateLeavesAReopenedDrawerAlone)
{
    application().show(QPointF(200, 600), false, false);
    application().hidePanel(true, true);
    // The drawer comes back before any switch: its generation moved on.
    application().show(QPointF(200, 600), false, false);
    advance(0.02);
    settings().show(QPointF(200, 600), true, false);
    EXPECT_TRUE(application().isVisible());
    EXPECT_TRUE(settings().isVisible());
}

} // namespace
} // namespace quaymark::panel_test
