#include "Quaymark/Stores/TabActionsFixture.hpp"

using namespace appstatetest;

namespace {

using TabPermissionKind = QuaymarkPermission::Kind;
using TabFailureContext = AppState::ChromeAutomationFailureContext;

TEST(ChromeBrowserPermissions, AccessibilityComesFirstOnlyWhenAsked)
{
    struct Case {
        bool requiresAccessibility;
        QList<TabPermissionKind> kinds;
    };
    const Case cases[] = {
        {true, {TabPermissionKind::accessibility, TabPermissionKind::fullDiskAccess, TabPermissionKind::automation}},
        {false, {TabPermissionKind::fullDiskAccess, TabPermissionKind::automation}},
    };
    for (const Case& c : cases) {
        const QList<QuaymarkPermission> permissions = AppState::chromeBrowserPermissions(c.requiresAccessibility);
        QList<TabPermissionKind> kinds;
        for (const auto& p : permissions)
            kinds.append(p.kind);
        EXPECT_EQ(kinds, c.kinds) << c.requiresAccessibility;
        EXPECT_EQ(permissions.last(), QuaymarkPermission::automation("com.google.Chrome", "Google Chrome"));
    }
}

TEST_F(TabActionsFixture, TheGateRunsAtOnceOnlyWithTheCacheConfirmedAndEveryPermissionInForce)
{
    ASSERT_FALSE(values().chromeAutomationPermissionCache.isConfirmed); // at creation
    ASSERT_NO_FATAL_FAILURE(confirmCache());

    int ran = 0;
    const auto act = [&] { ++ran; };
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::automaticOnce, {}, {}, act);
    EXPECT_EQ(ran, 1) << "confirmed, trusted and Full Disk Access effective: no request";
    EXPECT_FALSE(flow->pendingRequest().has_value());

    // Accessibility revoked: the request goes to the flow, which blocks it and withdraws the cache.
    h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    int denied = 0;
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::manualRetry, {},
                                               [&] { ++denied; }, act);
    ASSERT_TRUE(flow->pendingRequest().has_value());
    QList<TabPermissionKind> kinds;
    for (const auto& p : flow->pendingRequest()->permissions)
        kinds.append(p.kind);
    EXPECT_EQ(kinds, (QList<TabPermissionKind>{TabPermissionKind::accessibility, TabPermissionKind::fullDiskAccess, TabPermissionKind::automation}));
    settle();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(denied, 1);
    EXPECT_FALSE(values().chromeAutomationPermissionCache.isConfirmed);

    // Full Disk Access that waits for a restart closes the fast path too.
    h.desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    ASSERT_NO_FATAL_FAILURE(confirmCache());
    fullDiskAccess.apply([] {
        auto s = tabActionsSnapshot(FullDiskAccessEffectiveState::needsRestart);
        s.generation = 2;
        return s;
    }());
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::manualRetry, {}, {}, act);
    EXPECT_EQ(ran, 1) << "no fast path while Full Disk Access waits for a restart";
    EXPECT_TRUE(flow->pendingRequest().has_value());
}

TEST_F(TabActionsFixture, AFailureCheckWithEverythingGrantedEndsInTheContextsNotice)
{
    struct Case {
        TabFailureContext context;
        int alerts;
        int beeps;
    };
    const Case cases[] = {{TabFailureContext::tabMove, 1, 0}, {TabFailureContext::browserShortcut, 0, 1}, {TabFailureContext::browserAction, 0, 1}};
    for (const Case& c : cases) {
        alertTitles.clear();
        beeps = 0;
        state().reportChromeAutomationFailure("Move Browser Tab", c.context);
        EXPECT_TRUE(values().isChromeAutomationFailureProbeInProgress);
        EXPECT_FALSE(values().chromeAutomationPermissionCache.isConfirmed);
        const bool asksAccessibility = flow->pendingRequest()->permissions.first().kind == TabPermissionKind::accessibility;
        EXPECT_EQ(asksAccessibility, c.context != TabFailureContext::browserAction);
        EXPECT_EQ(flow->pendingRequest()->resumePolicy, PermissionResumePolicy::manualRetry);
        settle();
        EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
        EXPECT_TRUE(values().chromeAutomationPermissionCache.isConfirmed);
        EXPECT_EQ(alertTitles.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(alertTitles.first(), QString::fromUtf8("Chrome Didn\u2019t Move the Tab"));
        }
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_TRUE(openedPagesFor.isEmpty());
    }
}

TEST_F(TabActionsFixture, WhileACheckRunsChromeActionsBeepAndASecondFailureStartsNoSecondCheck)
{
    ASSERT_NO_FATAL_FAILURE(confirmCache());
    denyChrome();
    state().reportChromeAutomationFailure("Reload Tab", TabFailureContext::browserAction);
    const QUuid firstCheck = flow->pendingRequest()->context->id;

    int ran = 0;
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::automaticOnce, {}, {},
                                               [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(beeps, 1);

    state().reportChromeAutomationFailure("Close Tab", TabFailureContext::browserAction);
    EXPECT_EQ(flow->pendingRequest()->context->id, firstCheck);
    EXPECT_FALSE(values().chromeAutomationPermissionCache.isConfirmed);

    // Blocked: the user is guided to the permission; the check is over, the cache stays withdrawn.
    settle();
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    EXPECT_FALSE(values().chromeAutomationPermissionCache.isConfirmed);
    EXPECT_EQ(openedPagesFor, QStringList{"Reload Tab"});
    EXPECT_TRUE(alertTitles.isEmpty());
}

TEST_F(TabActionsFixture, ACheckReplacedBeforeItsAnswerStillEndsAndALaterFailureChecksAgain)
{
    denyChrome();
    state().reportChromeAutomationFailure("Move Browser Tab", TabFailureContext::tabMove);
    ASSERT_TRUE(values().isChromeAutomationFailureProbeInProgress);

    // Another feature's request takes the coordinator's place before the check was answered.
    PermissionActionRequest other;
    other.featureName = QStringLiteral("Empty Trash");
    other.permissions = {QuaymarkPermission::fullDiskAccess()};
    flow->setPendingRequest(other);
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);

    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    EXPECT_FALSE(values().chromeAutomationPermissionCache.isConfirmed);
    settle();
    EXPECT_TRUE(alertTitles.isEmpty()) << "the replaced check never answers";

    // Chrome actions run their gate again instead of beeping ...
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::automaticOnce, {}, {}, {});
    EXPECT_EQ(beeps, 0);
    // ... and a new failure starts a new check, which a stale handler of the old one cannot end.
    state().reportChromeAutomationFailure("Move Browser Tab", TabFailureContext::tabMove);
    EXPECT_TRUE(values().isChromeAutomationFailureProbeInProgress);
    const QUuid secondCheck = flow->pendingRequest()->context->id;
    state().reportBrowserAccessibilityFailure("Move Browser Tab", std::nullopt); // replaces it in turn
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress);
    EXPECT_NE(flow->pendingRequest()->context->id, secondCheck);
}

TEST_F(TabActionsFixture, TheAccessibilityFailureCheckBeepsWhenEverythingIsGrantedAndGuidesOtherwise)
{
    state().reportBrowserAccessibilityFailure("Move Browser Tab", std::nullopt);
    QList<TabPermissionKind> kinds;
    for (const auto& p : flow->pendingRequest()->permissions)
        kinds.append(p.kind);
    EXPECT_EQ(kinds, (QList<TabPermissionKind>{TabPermissionKind::accessibility, TabPermissionKind::fullDiskAccess}));
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(openedPagesFor.isEmpty());
    EXPECT_TRUE(alertTitles.isEmpty());
    EXPECT_FALSE(values().isChromeAutomationFailureProbeInProgress) << "not a Chrome check";

    // With the browser's automation permission, missing: guided, no beep, the cache untouched.
    const auto safari = QuaymarkPermission::automation("com.apple.Safari", "Safari");
    state().reportBrowserAccessibilityFailure("Move Browser Tab", safari);
    EXPECT_EQ(flow->pendingRequest()->permissions.last(), safari);
    settle();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(openedPagesFor, QStringList{"Move Browser Tab"});
    EXPECT_EQ(flow->missingPermissions(), QList<QuaymarkPermission>{safari});
}

TEST_F(TabActionsFixture, ThePartialAndTheFailedMoveAlertsSayDifferentThingsWithOneButton)
{
    state().showChromeTabMoveFailureAlert(true);
    state().showChromeTabMoveFailureAlert(false);
    EXPECT_EQ(alertTitles, (QStringList{"Tab Moved, but Not to the Requested Position",
                                        QString::fromUtf8("Chrome Didn\u2019t Move the Tab")}));
    EXPECT_EQ(alertMessages, (QStringList{"Quaymark refreshed the order to match Chrome.",
                                          "Quaymark restored the previous order. Try again."}));
    EXPECT_EQ(alertButtonCounts, (QList<int>{1, 1}));
}

TEST_F(TabActionsFixture, ChromeScansConfirmAndWithdrawTheCache)
{
    state().noteChromeTabScanResult(true);
    EXPECT_TRUE(values().chromeAutomationPermissionCache.isConfirmed);
    int ran = 0;
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::automaticOnce, {}, {},
                                               [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    state().noteChromeTabScanResult(false);
    state().runAfterChromeAutomationPermission("Select Tab", true, PermissionResumePolicy::automaticOnce, {}, {},
                                               [&] { ++ran; });
    EXPECT_EQ(ran, 1) << "waits for the flow's check";
    settle();
    EXPECT_EQ(ran, 2);
}

} // namespace
