#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// A coordinator on the simulated desktop (Accessibility trusted, Chrome automation allowed, Full
// Disk Access effective) and a manual scheduler that runs its checks.
struct PermissionFlowFixture : ::testing::Test {
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop =
        std::make_shared<platform::SimulatedDesktop>(desktopbuilder::trustedState());
    FullDiskAccessSnapshotStore fullDiskAccess;
    QStringList pagesOpened;
    std::unique_ptr<PermissionFlowCoordinator> flow;

    quint64 fullDiskAccessGeneration = 0;
    void applyFullDiskAccess(FullDiskAccessEffectiveState state)
    {
        FullDiskAccessSnapshot s;
        s.effectiveState = state;
        s.generation = ++fullDiskAccessGeneration;
        fullDiskAccess.apply(s);
    }
    // Everything granted, a new coordinator.
    void SetUp() override
    {
        desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
        desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::Allowed);
        applyFullDiskAccess(FullDiskAccessEffectiveState::effective);
        const platform::Platform served = desktop->platform();
        flow = std::make_unique<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &scheduler,
            [this](const PermissionActionRequest& r) { pagesOpened << r.featureName; }});
    }

    struct Trace {
        int actions = 0;
        int blocked = 0;
        int superseded = 0;
    };
    PermissionActionRequest request(const QString& feature, QList<QuaymarkPermission> permissions, Trace& trace)
    {
        PermissionActionRequest r;
        r.featureName = feature;
        r.permissions = std::move(permissions);
        r.action = [&trace] { ++trace.actions; };
        r.onBlocked = [&trace] { ++trace.blocked; };
        r.onSuperseded = [&trace] { ++trace.superseded; };
        return r;
    }
    void submit(PermissionActionRequest r, bool openPage = true)
    {
        flow->setPendingRequest(std::move(r));
        flow->refresh(openPage, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    }
    const QuaymarkPermission chrome = QuaymarkPermission::automation("com.google.Chrome", "Google Chrome");
};

TEST_F(PermissionFlowFixture, GrantedRequestsLeaveAndRunOnceInTheirCheckTask)
{
    Trace t;
    submit(request("Select Tab", {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess(), chrome}, t));
    EXPECT_EQ(t.actions, 0) << "the check runs in a task of its own";
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1);
    EXPECT_FALSE(flow->pendingRequest());
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1);
    EXPECT_EQ(t.superseded, 0) << "an answered request is not superseded";

    // No longer valid by the time it is granted: it leaves without acting.
    Trace stale;
    auto r = request("Select Tab", {chrome}, stale);
    r.isStillValid = [] { return false; };
    submit(std::move(r));
    scheduler.runDue();
    EXPECT_EQ(stale.actions, 0);
    EXPECT_FALSE(flow->pendingRequest());
}

TEST_F(PermissionFlowFixture, EachMissingPermissionBlocksAndGuidesOncePerContext)
{
    struct Case {
        const char* what;
        std::function<void()> revoke;
        QuaymarkPermission missing;
    };
    const Case cases[] = {
        {"accessibility",
         [&] { desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied); },
         QuaymarkPermission::accessibility()},
        {"full disk access waiting for a restart",
         [&] { applyFullDiskAccess(FullDiskAccessEffectiveState::needsRestart); },
         QuaymarkPermission::fullDiskAccess()},
        {"automation", [&] { desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::NotDetermined); },
         chrome},
    };
    for (const Case& c : cases) {
        SetUp();
        pagesOpened.clear();
        c.revoke();
        Trace t;
        submit(request(c.what, {QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess(), chrome}, t));
        scheduler.runDue();
        EXPECT_EQ(t.blocked, 1) << c.what;
        EXPECT_EQ(t.actions, 0) << c.what;
        EXPECT_EQ(flow->missingPermissions(), QList<QuaymarkPermission>{c.missing}) << c.what;
        EXPECT_EQ(pagesOpened, QStringList{c.what});
        ASSERT_TRUE(flow->pendingRequest()) << "stays for the user's retry";
        // A second check of the same request guides no more.
        flow->refresh(true, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
        scheduler.runDue();
        EXPECT_EQ(t.blocked, 1) << c.what;
        EXPECT_EQ(pagesOpened.size(), 1);
    }
}

TEST_F(PermissionFlowFixture, AReplacedRequestHearsItIsSupersededAndNeverItsAnswer)
{
    Trace first, second;
    submit(request("Move Browser Tab", {chrome}, first));
    submit(request("Empty Trash", {QuaymarkPermission::fullDiskAccess()}, second));
    EXPECT_EQ(first.superseded, 1);
    scheduler.runDue();
    EXPECT_EQ(first.actions + first.blocked, 0);
    EXPECT_EQ(second.actions, 1);

    // Withdrawn without a replacement, while blocked: superseded too.
    desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::Denied);
    Trace third;
    submit(request("Reload Tab", {chrome}, third));
    scheduler.runDue();
    ASSERT_EQ(third.blocked, 1);
    flow->setPendingRequest(std::nullopt);
    EXPECT_EQ(third.superseded, 1);
}

TEST_F(PermissionFlowFixture, OnlyTheLatestRefreshAnswers)
{
    Trace t;
    submit(request("Select Tab", {chrome}, t), /*openPage*/ false);
    // A newer refresh, asked to open the page, supersedes the first before either ran.
    desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::Denied);
    flow->refresh(true, PermissionFlowCoordinator::CheckIntent::initialAction, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(t.blocked, 1) << "answered once, by the newer refresh that opens the page";
    EXPECT_EQ(pagesOpened.size(), 1);
}


// The user comes back after granting (a resume check) while something else asks only to show the
// flow's state: the newer check supersedes the resume one, and the waiting action still runs once.
TEST_F(PermissionFlowFixture, AResumeCheckSupersededByAPresentationCheckStillRunsTheAction)
{
    Trace t;
    PermissionActionRequest r = request("Window Management", {QuaymarkPermission::accessibility()}, t);
    r.resumePolicy = PermissionResumePolicy::automaticOnce;
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    submit(std::move(r));
    scheduler.runDue();
    ASSERT_EQ(t.blocked, 1);
    ASSERT_TRUE(flow->pendingRequest().has_value());

    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(t.actions, 1);
    EXPECT_FALSE(flow->pendingRequest().has_value());

    // Once answered, a later presentation check of a new flow does not inherit the resume.
    Trace u;
    PermissionActionRequest again = request("Window Management", {QuaymarkPermission::accessibility()}, u);
    again.resumePolicy = PermissionResumePolicy::automaticOnce;
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    submit(std::move(again));
    scheduler.runDue();
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(u.actions, 0) << "only a resume check runs the waiting action";

    // A resume still unanswered when another feature replaces the request belongs to the old one:
    // the new request's presentation check runs nothing.
    Trace w;
    PermissionActionRequest waiting = request("Window Management", {QuaymarkPermission::accessibility()}, w);
    waiting.resumePolicy = PermissionResumePolicy::automaticOnce;
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    submit(std::move(waiting));
    scheduler.runDue();
    ASSERT_TRUE(flow->pendingRequest().has_value());
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Allowed);
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    Trace v;
    PermissionActionRequest other = request("Lock Screen", {QuaymarkPermission::accessibility()}, v);
    other.resumePolicy = PermissionResumePolicy::automaticOnce;
    flow->setPendingRequest(std::move(other));
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
    scheduler.runDue();
    EXPECT_EQ(w.actions, 0) << "replaced before its resume was answered";
    EXPECT_EQ(v.actions, 0) << "a presentation check of a new request does not run it";
    EXPECT_FALSE(flow->pendingRequest().has_value()) << "the all-clear still ends the flow";
}

// The user answers a prompt for the grant from the program in front; before that answer's own
// check, a check that only shows the guidance reads the grant: it resumes the action by the
// request's policy, while the hold lives and only for the request it was taken for.
TEST_F(PermissionFlowFixture, AGuidanceCheckThatReadsAGrantWhoseAnswerIsAwaitedResumesTheAction)
{
    const struct {
        const char* what;
        PermissionResumePolicy policy;
        int actions;
        bool holdGoneFirst;
    } cases[] = {
        {"resumed once", PermissionResumePolicy::automaticOnce, 1, false},
        {"a retry by hand", PermissionResumePolicy::manualRetry, 0, false},
        {"the answer already in", PermissionResumePolicy::automaticOnce, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_EQ(flow->holdResumeForAnswer(), nullptr) << "no request to resume";
        Trace t;
        PermissionActionRequest r = request("Reload Tabs", {chrome}, t);
        r.resumePolicy = c.policy;
        desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::NotDetermined);
        submit(std::move(r));
        scheduler.runDue();
        ASSERT_EQ(t.blocked, 1);
        std::shared_ptr<void> hold = flow->holdResumeForAnswer();
        ASSERT_NE(hold, nullptr);
        desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::Allowed);
        if (c.holdGoneFirst)
            hold.reset();
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
        scheduler.runDue();
        EXPECT_EQ(t.actions, c.actions);
        EXPECT_FALSE(flow->pendingRequest().has_value());
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
        scheduler.runDue();
        EXPECT_EQ(t.actions, c.actions) << "the answer's own check finds nothing left to run";

        // A hold taken for an earlier request does not reach the one that replaced it.
        Trace u;
        PermissionActionRequest other = request("Lock Screen", {chrome}, u);
        other.resumePolicy = PermissionResumePolicy::automaticOnce;
        desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::NotDetermined);
        submit(std::move(other));
        scheduler.runDue();
        desktop->setAutomationPermission("com.google.Chrome", platform::PermissionStatus::Allowed);
        flow->refresh(false, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
        scheduler.runDue();
        EXPECT_EQ(u.actions, 0);
    }
}

} // namespace
