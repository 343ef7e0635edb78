#include "PanelFixture.hpp"

#include <gtest/gtest.h>

namespace quaymark::panel_test {
namespace {

class PanelControllerScreenTest : public PanelFixture {
protected:
    void SetUp() override { controller->configure(&state); }
};

// The panel opened by the menu or the shortcut goes where the user just worked: a click in one
// of the program's windows on the second display beats the pointer resting on the primary.
TEST_F(PanelControllerScreenTest, AMenuShowingGoesToTheDisplayOfARecentClickThenToThePointer)
{
    scheduler.advance(seconds(5));
    desktop->setLastWindowEvent(platform::WindowEvent{scheduler.clock().monotonic(), kSecondID});
    desktop->setKeyWindowDisplay(kPrimaryID);
    scheduler.advance(seconds(0.5));
    ASSERT_EQ(controller->interactionScreen()->id, kSecondID);

    controller->show(PanelDisplayReason::menu(), controller->interactionScreen(), true, true, true);
    EXPECT_EQ(controller->currentScreen()->id, kSecondID);
    EXPECT_EQ(controller->restingFrame(), QRectF(1448, 8, 360, 1064));

    // 0.81 s after the click the pointer decides again, before the key window.
    scheduler.advance(seconds(0.31));
    EXPECT_EQ(controller->interactionScreen()->id, kPrimaryID);
    desktop->movePointer({5000, 500});
    desktop->setKeyWindowDisplay(kSecondID);
    EXPECT_EQ(controller->interactionScreen()->id, kSecondID);
}

} // namespace
} // namespace quaymark::panel_test
