#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppFeatureName.hpp"

using namespace quaymark;

namespace {

// The program on the demo desktop with Full Disk Access denied: the browser actions' permission
// gate runs through the program's own permission flow.
class TabPermissionsOnTheDemoDesktop : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop(&SystemClock::shared()));
        desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Denied);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->permissionFlow(), nullptr);
    }
    bool logged(const QString& text)
    {
        const DiagnosticLogSnapshot lines = log.snapshot();
        for (const QString& line : lines.persistentEntries + lines.ephemeralEntries) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    QStringList titles(quint32 window) const
    {
        QStringList result;
        for (const auto& tab : desktop->browserWindowFor(window)->tabs)
            result << tab.title;
        return result;
    }
    BrowserAccessibilityTabMoveRequest moveToEnd(quint32 window, const QString& title, int destinationIndex) const
    {
        const auto* w = desktop->window(window);
        BrowserAccessibilityTabMoveRequest r;
        r.source.ownerPID = edgePid;
        r.source.windowID = window;
        r.source.windowFrame = w->bounds;
        r.source.title = title;
        r.destinationWindow = WindowInfo{window, edgePid, "Microsoft Edge", QString("com.microsoft.edgemac"), w->title, w->bounds};
        r.position = BrowserTabDropPosition::end;
        r.destinationIndex = destinationIndex;
        return r;
    }
    void waitForMoveToEnd()
    {
        ASSERT_TRUE(waitUntil([this] { return !state->isBrowserTabMoveInProgress(); }));
    }

    AppState* state = nullptr;
    static constexpr qint32 edgePid = 733;
    static constexpr quint32 newsWindow = 3102; // News — Technology, Recipes: Shakshuka, Maps — Harbour
};

TEST_F(TabPermissionsOnTheDemoDesktop, AChromeFailureCheckIsBlockedByFullDiskAccessThenPassesOnceItIsInForce)
{
    state->reportChromeAutomationFailure(AppFeatureName::moveBrowserTab(), AppState::ChromeAutomationFailureContext::tabMove);
    EXPECT_TRUE(state->tabActionValues().isChromeAutomationFailureProbeInProgress);
    scheduler.advance(Duration(0));
    EXPECT_FALSE(state->tabActionValues().isChromeAutomationFailureProbeInProgress);
    EXPECT_FALSE(state->tabActionValues().chromeAutomationPermissionCache.isConfirmed);
    EXPECT_EQ(state->permissionFlow()->missingPermissions(), QList<QuaymarkPermission>{QuaymarkPermission::fullDiskAccess()});
    EXPECT_TRUE(logged("Chrome action failed feature=Move Browser Tab context=tabMove"));
    EXPECT_TRUE(logged("Permission flow blocked by missing or pending permissions"));

    // Granted and in force: the next failure's check passes and confirms the cache.
    desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
    applyEffectiveFullDiskAccess();
    state->reportChromeAutomationFailure(AppFeatureName::manageBrowserTabs(),
                                         AppState::ChromeAutomationFailureContext::browserAction);
    scheduler.advance(Duration(0));
    EXPECT_FALSE(state->tabActionValues().isChromeAutomationFailureProbeInProgress);
    EXPECT_TRUE(state->tabActionValues().chromeAutomationPermissionCache.isConfirmed);
    EXPECT_TRUE(logged("Permission flow resumed the user action"));

    // Now a Chrome action passes the gate without a request.
    int ran = 0;
    state->runAfterChromeAutomationPermission(AppFeatureName::manageBrowserTabs(), true,
                                              PermissionResumePolicy::automaticOnce, {}, {}, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(state->permissionFlow()->pendingRequest());
}

TEST_F(TabPermissionsOnTheDemoDesktop, AnEdgeTabMovesThroughTheCentralStateAndAFailedMoveStartsTheFailureCheck)
{
    state->moveBrowserTabAfterPermission(moveToEnd(newsWindow, "News — Technology", 2));
    EXPECT_TRUE(state->isBrowserTabMoveInProgress());
    ASSERT_NO_FATAL_FAILURE(waitForMoveToEnd());
    EXPECT_EQ(titles(newsWindow), QStringList({"Recipes: Shakshuka", "Maps — Harbour", "News — Technology"}));
    EXPECT_FALSE(state->permissionFlow()->pendingRequest()) << "moved: no failure check";

    // A tab that is not there does not move: the check asks for Accessibility and Full Disk Access.
    state->moveBrowserTabAfterPermission(moveToEnd(newsWindow, "No such tab", 0));
    ASSERT_NO_FATAL_FAILURE(waitForMoveToEnd());
    const auto& pending = state->permissionFlow()->pendingRequest();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->featureName, "Move Browser Tab");
    EXPECT_EQ(pending->permissions,
              (QList<QuaymarkPermission>{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()}));
    scheduler.advance(Duration(0));
    EXPECT_EQ(state->permissionFlow()->missingPermissions(), QList<QuaymarkPermission>{QuaymarkPermission::fullDiskAccess()});
    EXPECT_EQ(titles(newsWindow), QStringList({"Recipes: Shakshuka", "Maps — Harbour", "News — Technology"}));
    QCoreApplication::processEvents();
}

} // namespace
