#include "Foundation/Scheduler.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Views/TabPreviews/ScreenshotPermissionBar.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace quaymark {
namespace screenshot_permission_bar_tests {

class ScreenPermissions final : public platform::Permissions {
public:
    platform::PermissionStatus screen = platform::PermissionStatus::Denied;
    platform::PermissionStatus status(platform::PrivacyPermission permission) const override
    {
        return permission == platform::PrivacyPermission::ScreenRecording ? screen : platform::PermissionStatus::Allowed;
    }
    platform::PermissionStatus automationStatus(const QString&) const override { return platform::PermissionStatus::Allowed; }
};

class ScreenshotPermissionBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PermissionFlowCoordinator::Dependencies deps;
        deps.permissions = permissions;
        deps.scheduler = &scheduler;
        deps.openPermissionsPage = [this](const PermissionActionRequest& request) { pagesOpened.append(request.featureName); };
        coordinator = std::make_unique<PermissionFlowCoordinator>(std::move(deps));
    }
    std::unique_ptr<ScreenshotPermissionBar> bar(ScreenRecordingEffectiveState state, bool isWindow, int* granted)
    {
        return std::make_unique<ScreenshotPermissionBar>(state, 14, isWindow, [granted] { ++*granted; },
                                                         ScreenshotPermissionBar::coordinatorRequest(coordinator.get()));
    }
    void settle() { scheduler.advance(Duration(0)); }

    ManualScheduler scheduler;
    std::shared_ptr<ScreenPermissions> permissions = std::make_shared<ScreenPermissions>();
    std::unique_ptr<PermissionFlowCoordinator> coordinator;
    QStringList pagesOpened;
};

TEST_F(ScreenshotPermissionBarTest, TheBarNamesItsFeatureAndAsksForScreenRecordingAlone)
{
    using S = ScreenRecordingEffectiveState;
    const struct {
        S state;
        bool isWindow;
        QString title;
        QString feature;
    } cases[] = {
        {S::needsRestart, true, "Restart Quaymark", "Window Previews"},
        {S::unavailable, true, "Show Window Contents", "Window Previews"},
        {S::unavailable, false, "Show Window Contents", "Browser Tab Previews"},
        {S::effective, false, "Show Window Contents", "Browser Tab Previews"},
    };
    for (const auto& c : cases) {
        int granted = 0;
        auto shown = bar(c.state, c.isWindow, &granted);
        EXPECT_EQ(shown->text(), c.title);
        shown->click();
        ASSERT_TRUE(coordinator->pendingRequest().has_value());
        const PermissionActionRequest& request = *coordinator->pendingRequest();
        EXPECT_EQ(request.featureName, c.feature);
        EXPECT_EQ(request.permissions, QList<QuaymarkPermission>{QuaymarkPermission::screenRecording()});
        EXPECT_EQ(request.resumePolicy, PermissionResumePolicy::automaticOnce);
        settle();
        EXPECT_EQ(granted, 0) << "not granted yet";
    }
    EXPECT_EQ(pagesOpened.size(), 4) << "every click guides again";
}

TEST_F(ScreenshotPermissionBarTest, AGrantRunsTheNewestRequestOnceAndAStaleStateRunsAtOnce)
{
    int first = 0;
    int second = 0;
    auto older = bar(ScreenRecordingEffectiveState::unavailable, true, &first);
    auto newer = bar(ScreenRecordingEffectiveState::unavailable, true, &second);
    older->click();
    newer->click();
    settle();
    permissions->screen = platform::PermissionStatus::Allowed;
    coordinator->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    settle();
    EXPECT_EQ(first, 0) << "replaced by the second click";
    EXPECT_EQ(second, 1);
    coordinator->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    settle();
    EXPECT_EQ(second, 1) << "once";

    // The owner still thought pictures could not be taken.
    int immediate = 0;
    const qsizetype pagesBefore = pagesOpened.size();
    bar(ScreenRecordingEffectiveState::unavailable, false, &immediate)->click();
    settle();
    EXPECT_EQ(immediate, 1);
    EXPECT_EQ(pagesOpened.size(), pagesBefore) << "no guidance";
}

} // namespace screenshot_permission_bar_tests
} // namespace quaymark
