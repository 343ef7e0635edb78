// The started program on the demo desktop, where Safari's automation is still undecided: a
// Safari action through the program's permission flow is held, the presentation names
// Safari's automation as missing, and once the permission is granted the program's return to the
// front checks again and runs the action once.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

using namespace quaymark;

namespace {

class PermissionFlowOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        flow = state->permissionFlow().get();
        ASSERT_NE(flow, nullptr);
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::seconds(10)); }
    // Runs the manual scheduler's due tasks and the event loop (the reads come back through it).
    bool settleUntil(const std::function<bool()>& condition)
    {
        return waitUntil([&] {
            scheduler.advance(Duration(0));
            return condition();
        });
    }

    AppState* state = nullptr;
    PermissionFlowCoordinator* flow = nullptr;
    const QString safari = QStringLiteral("com.apple.Safari");
};

TEST_F(PermissionFlowOnTheDemoDesktop, AnUndecidedAutomationBlocksUntilGrantedThenTheActionResumesOnceOnActivation)
{
    int ran = 0;
    int blocked = 0;
    // A Safari action as a feature asks for it, through the program's own coordinator.
    PermissionActionRequest request;
    request.featureName = QStringLiteral("Reload Tabs");
    request.permissions = {QuaymarkPermission::accessibility(), QuaymarkPermission::automation(safari, QStringLiteral("Safari"))};
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.onBlocked = [&] { ++blocked; };
    request.action = [&] { ++ran; };
    flow->setPendingRequest(std::move(request));
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    EXPECT_EQ(ran + blocked, 0) << "the check runs in a task of its own";
    ASSERT_TRUE(settleUntil([&] { return flow->presentation().has_value(); }));
    const QString safariID = QuaymarkPermission::automation(safari, {}).id();
    EXPECT_EQ(flow->state(safariID), PermissionEffectiveState::missing);
    EXPECT_EQ(flow->state(QuaymarkPermission::accessibilityID), PermissionEffectiveState::effective);
    EXPECT_EQ(flow->presentation()->scrollTargetID(), safariID);
    EXPECT_EQ(flow->presentation()->headerText(), "To use Reload Tabs, enable the permissions outlined in blue.");
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(ran, 0);
    ASSERT_TRUE(flow->pendingRequest());

    // Back in front while still undecided: checked again, still held, guided no more.
    int published = 0;
    QObject receiver;
    QObject::connect(flow, &PermissionFlowCoordinator::presentationChanged, &receiver, [&] { ++published; });
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(settleUntil([&] { return published > 0; }));
    EXPECT_TRUE(flow->presentation());
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(blocked, 1);

    desktop->setAutomationPermission(safari, platform::PermissionStatus::Allowed);
    delegate->applicationDidBecomeActive();
    ASSERT_TRUE(settleUntil([&] { return ran == 1; }));
    EXPECT_FALSE(flow->pendingRequest());
    EXPECT_FALSE(flow->presentation());
    EXPECT_EQ(blocked, 1);
}

} // namespace
