#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"

// The started program keeps app-name tooltips away while a custom icon drag runs and ends the
// drag when the main panel hides.

namespace quaymark {
namespace {

class ApplicationDrawerDragStartup : public DemoDesktopStartup {};

TEST_F(ApplicationDrawerDragStartup, TooltipsWaitWhileAnIconDragRunsAndThePanelHidingEndsIt)
{
    loadDemoDesktop();
    startDelegate();
    IconDragController& controller = IconDragController::shared();
    EXPECT_FALSE(AppNameTooltipEnvironment::current().dragging());

    std::optional<bool> ended;
    IconDragController::Session session;
    session.item = IconDragItem{IconDragItem::Kind::quickApp, QStringLiteral("bundle:demo")};
    session.onEnd = [&](bool committed) { ended = committed; };
    controller.session = session;
    IconDragController::setDragging(true);
    EXPECT_TRUE(AppNameTooltipEnvironment::current().dragging());

    NotificationCenter::shared().post(PanelController::didHideNotification);
    EXPECT_EQ(ended, std::optional<bool>(false));
    EXPECT_FALSE(controller.session);
    EXPECT_FALSE(AppNameTooltipEnvironment::current().dragging());
}

} // namespace
} // namespace quaymark
