#include "Services/WindowPreviews/WindowPreviewActivationService.hpp"

#include "Platform/Platform.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <ostream>

using namespace quaymark;
using namespace desktopbuilder;

namespace {

using ActivationOutcome = WindowPreviewActivationOutcome;
using ActivationObservation = WindowPreviewActivationObservation;

constexpr quint32 activationTarget = 7;

const ActivationObservation verifiedSample{true, true, true, activationTarget};
const ActivationObservation missingSample{false, true, false, std::nullopt};
const ActivationObservation behindSample{true, true, true, 8}; // another window of the application is in front
const ActivationObservation elsewhereSample{true, false, false, std::nullopt};

// Steps that answer from a script: a fixed result for each attempt, samples in order (the last
// one repeats), and a cancellation after a number of samples.
class ScriptedActivationSteps final : public WindowPreviewActivationSteps {
public:
    bool raises = false;
    QList<ActivationObservation> samples;
    std::optional<int> cancelAfterSamples;

    int attempts = 0;
    int applicationActivations = 0;
    int sampleCount = 0;

    bool isCancelled() const { return cancelAfterSamples && sampleCount >= *cancelAfterSamples; }

    std::optional<platform::RunningApplication> unhideApplication(const WindowPreviewSnapshot& snapshot) override
    {
        platform::RunningApplication application;
        application.pid = snapshot.ownerPID;
        return application;
    }
    bool activateOnce(const WindowPreviewSnapshot&) override
    {
        ++attempts;
        return raises;
    }
    void activateApplication(const platform::RunningApplication&) override { ++applicationActivations; }
    ActivationObservation sample(const WindowPreviewSnapshot&, const QSet<quint32>& known) override
    {
        EXPECT_TRUE(known.contains(activationTarget));
        const int index = std::min<int>(sampleCount, samples.size() - 1);
        ++sampleCount;
        return samples.at(index);
    }
};

struct ActivationVerificationCase {
    const char* name;
    bool raises;
    QList<ActivationObservation> samples;
    std::optional<int> cancelAfterSamples;
    ActivationOutcome expected;
    int expectedSamples;
    int expectedAttempts;
    QList<Duration> expectedPauses;
};

void PrintTo(const ActivationVerificationCase& verificationCase, std::ostream* out)
{
    *out << verificationCase.name;
}

const QList<Duration> oneActivationPass{Duration(50), Duration(100), Duration(150), Duration(250), Duration(300)};

QList<ActivationObservation> activationSamples(int count, const ActivationObservation& sample, const ActivationObservation& last)
{
    QList<ActivationObservation> result(count, sample);
    result.append(last);
    return result;
}

class WindowPreviewActivationVerification : public ::testing::TestWithParam<ActivationVerificationCase> {};

TEST_P(WindowPreviewActivationVerification, DecidesFromTheSamples)
{
    const auto& c = GetParam();
    ScriptedActivationSteps steps;
    steps.raises = c.raises;
    steps.samples = c.samples;
    steps.cancelAfterSamples = c.cancelAfterSamples;
    ManualClock clock;
    ManualSleeper sleeper(clock);
    WindowPreviewSnapshot snapshot;
    snapshot.id = activationTarget;
    snapshot.ownerPID = 100;
    const auto outcome = WindowPreviewActivationService::run(steps, sleeper, snapshot, {8, 9},
                                                             [&steps] { return steps.isCancelled(); });
    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(steps.sampleCount, c.expectedSamples);
    EXPECT_EQ(steps.attempts, c.expectedAttempts);
    EXPECT_EQ(sleeper.pauses(), c.expectedPauses);
    // The application is activated as a whole only after an attempt that raised nothing.
    EXPECT_EQ(steps.applicationActivations, c.raises ? 0 : c.expectedAttempts);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, WindowPreviewActivationVerification,
    ::testing::Values(
        ActivationVerificationCase{"verifiedAtOnce", true, {verifiedSample}, std::nullopt, ActivationOutcome::verified, 1, 1, {}},
        ActivationVerificationCase{"verifiedOnTheFourthSample", true, activationSamples(3, elsewhereSample, verifiedSample), std::nullopt,
                         ActivationOutcome::verified, 4, 1, oneActivationPass.mid(0, 3)},
        // Neither path took effect and the window is gone: two misses in a row end the call.
        ActivationVerificationCase{"missingTwice", false, {missingSample}, std::nullopt, ActivationOutcome::windowMissing, 2, 1, {Duration(50)}},
        // A sample that sees the window again starts the count of misses afresh.
        ActivationVerificationCase{"missingCountRestarts", false, {missingSample, elsewhereSample, missingSample, missingSample},
                         std::nullopt, ActivationOutcome::windowMissing, 4, 1, oneActivationPass.mid(0, 3)},
        // A raise that took effect never lets the misses end the call early.
        ActivationVerificationCase{"raisedButNeverSeen", true, {missingSample}, std::nullopt, ActivationOutcome::unverified, 13, 2,
                         oneActivationPass + oneActivationPass},
        ActivationVerificationCase{"anotherWindowInFront", false, {behindSample}, std::nullopt, ActivationOutcome::unverified, 13, 2,
                         oneActivationPass + oneActivationPass},
        ActivationVerificationCase{"verifiedOnTheSecondAttempt", false, activationSamples(6, elsewhereSample, verifiedSample),
                         std::nullopt, ActivationOutcome::verified, 7, 2, oneActivationPass},
        // Seen through both passes, gone at the last look, nothing raised.
        ActivationVerificationCase{"goneAtTheLastLook", false, activationSamples(12, elsewhereSample, missingSample), std::nullopt,
                         ActivationOutcome::windowMissing, 13, 2, oneActivationPass + oneActivationPass},
        ActivationVerificationCase{"cancelledBeforeStart", true, {verifiedSample}, 0, ActivationOutcome::cancelled, 0, 0, {}},
        ActivationVerificationCase{"cancelledDuringAPause", true, {elsewhereSample}, 2, ActivationOutcome::cancelled, 2, 1,
                         oneActivationPass.mid(0, 2)}),
    [](const ::testing::TestParamInfo<ActivationVerificationCase>& info) { return std::string(info.param.name); });

TEST(WindowPreviewActivationFrontmost, MatchesTheProcessOrItsBundle)
{
    WindowPreviewSnapshot withBundle;
    withBundle.ownerPID = 100;
    withBundle.bundleIdentifier = QStringLiteral("com.example.notes");
    WindowPreviewSnapshot withoutBundle;
    withoutBundle.ownerPID = 100;
    const auto running = [](qint32 pid, const char* bundle) {
        platform::RunningApplication application;
        application.pid = pid;
        application.bundleIdentifier = QString::fromLatin1(bundle);
        return std::optional(application);
    };
    struct FrontmostCase {
        std::optional<platform::RunningApplication> frontmost;
        const WindowPreviewSnapshot& snapshot;
        bool expected;
    };
    const QList<FrontmostCase> cases{
        {std::nullopt, withBundle, false},
        {running(100, ""), withBundle, true},
        {running(101, "com.example.notes"), withBundle, true}, // restarted process
        {running(101, "com.example.mail"), withBundle, false},
        {running(101, ""), withBundle, false},
        {running(101, "com.example.notes"), withoutBundle, false},
    };
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(WindowPreviewActivationService::isFrontmost(cases[i].frontmost, cases[i].snapshot), cases[i].expected) << i;
}

// Notes (pid 100): window 1 on Space 11 (current), minimised window 2 there, window 3 on Space 12.
// Mail (pid 200), frontmost, has window 5 in front.
class WindowPreviewActivationOnDesktop : public ::testing::Test {
protected:
    WindowPreviewActivationOnDesktop() : sleeper(clock)
    {
        auto state = trustedState();
        state.displays[0].spaces = {platform::Space{11, 1, platform::SpaceType::User},
                                    platform::Space{12, 1, platform::SpaceType::User}};
        state.displays[0].currentSpace = 11;
        state.applications = {app(100, "com.example.notes", "Notes"), app(200, "com.example.mail", "Mail")};
        state.applications[1].info.isActive = true;
        auto placed = [](platform::SimulatedWindow w, quint64 space, bool minimized = false) {
            w.space = space;
            w.isMinimized = minimized;
            return w;
        };
        state.windows = {placed(window(5, 200, "Inbox", QRectF(0, 0, 500, 400)), 11),
                         placed(window(1, 100, "One", QRectF(0, 0, 500, 400)), 11),
                         placed(window(2, 100, "Two", QRectF(0, 0, 500, 400)), 11, true),
                         placed(window(3, 100, "Three", QRectF(0, 0, 500, 400)), 12)};
        desktop = make(state);
    }

    WindowPreviewSnapshot snapshot(quint32 id, qint32 pid = 100) const
    {
        WindowPreviewSnapshot s;
        s.id = id;
        s.ownerPID = pid;
        s.bundleIdentifier = QStringLiteral("com.example.notes");
        return s;
    }

    WindowPreviewActivationService service() { return WindowPreviewActivationService(desktop->platform(), {}, sleeper); }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    ManualClock clock;
    ManualSleeper sleeper;
};

TEST_F(WindowPreviewActivationOnDesktop, AWindowOnAnotherSpaceSwitchesThereAndComesToTheFront)
{
    EXPECT_EQ(service().activateNow(snapshot(3), {1, 2}), ActivationOutcome::verified);
    EXPECT_EQ(desktop->windowServer().currentSpace(1), 12u);
    EXPECT_EQ(desktop->frontmostPid(), 100);
    EXPECT_EQ(desktop->state().windows.first().number, 3u);
    EXPECT_TRUE(sleeper.pauses().isEmpty()); // the first sample verified
}

TEST_F(WindowPreviewActivationOnDesktop, WithoutTheWindowsElementTheWindowServerAloneSwitchesSpace)
{
    const WindowPreviewActivationService withoutRemoteSearch(
        desktop->platform(), [](qint32, quint32, Duration) { return std::optional<platform::AccessibilityElement>(); },
        sleeper);
    EXPECT_EQ(withoutRemoteSearch.activateNow(snapshot(3), {1, 2}), ActivationOutcome::verified);
    EXPECT_EQ(desktop->windowServer().currentSpace(1), 12u);
    EXPECT_EQ(desktop->frontmostPid(), 100);
}

TEST_F(WindowPreviewActivationOnDesktop, AMinimisedWindowIsRestoredAndRaised)
{
    EXPECT_EQ(service().activateNow(snapshot(2), {1, 3}), ActivationOutcome::verified);
    EXPECT_FALSE(desktop->window(2)->isMinimized);
    EXPECT_EQ(desktop->windowServer().currentSpace(1), 11u);
    EXPECT_EQ(desktop->state().windows.first().number, 2u);
}

TEST_F(WindowPreviewActivationOnDesktop, AWindowClosedBeforeTheClickIsMissing)
{
    desktop->closeWindow(3);
    EXPECT_EQ(service().activateNow(snapshot(3), {1, 2}), ActivationOutcome::windowMissing);
    EXPECT_EQ(sleeper.pauses(), QList<Duration>{Duration(50)});
}

TEST_F(WindowPreviewActivationOnDesktop, WithoutAccessibilityTheApplicationsActivationCanStillVerify)
{
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    EXPECT_EQ(service().activateNow(snapshot(1), {2, 3}), ActivationOutcome::verified);
    EXPECT_EQ(desktop->frontmostPid(), 100);
    // The application came forward as a whole; the window on the other Space stayed there.
    EXPECT_EQ(desktop->windowServer().currentSpace(1), 11u);
}

TEST_F(WindowPreviewActivationOnDesktop, AFullyTransparentWindowInFrontIsNeverTheActiveOne)
{
    // Window 1 is drawn fully transparent; window 2, restored, stands right behind it.
    auto state = desktop->state();
    for (auto& w : state.windows) {
        if (w.number == 1)
            w.alpha = 0.0;
        if (w.number == 2)
            w.isMinimized = false;
    }
    desktop = make(state);
    EXPECT_EQ(service().activateNow(snapshot(1), {2, 3}), ActivationOutcome::unverified);
    EXPECT_EQ(desktop->state().windows.first().number, 1u);
    EXPECT_EQ(sleeper.sleepCount(), 10) << "both passes ran whole: window 2 counted as the one in front";
}

TEST_F(WindowPreviewActivationOnDesktop, ARestartedProcessIsFoundByItsBundle)
{
    const auto found = WindowPreviewActivationService::currentRunningApplication(desktop->workspace(), snapshot(1, 4242));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, 100);
    auto other = snapshot(1, 200); // the process runs, but under another bundle now
    EXPECT_EQ(WindowPreviewActivationService::currentRunningApplication(desktop->workspace(), other)->pid, 100);
    other.bundleIdentifier.reset();
    EXPECT_EQ(WindowPreviewActivationService::currentRunningApplication(desktop->workspace(), other)->pid, 200);
}

TEST_F(WindowPreviewActivationOnDesktop, CancellingDuringAPauseEndsTheActivation)
{
    desktop->closeWindow(3);
    WindowPreviewActivationCancellation cancellation;
    sleeper.setOnSleep([&cancellation](Duration) { cancellation.cancel(); });
    const auto outcome = QCoro::waitFor(service().activate(snapshot(3), {1, 2}, cancellation.check()));
    EXPECT_EQ(outcome, ActivationOutcome::cancelled);
    EXPECT_EQ(sleeper.sleepCount(), 1);
}

TEST_F(WindowPreviewActivationOnDesktop, ActivatesOffTheCallersThread)
{
    const auto outcome = QCoro::waitFor(service().activate(snapshot(3), {1, 2}));
    EXPECT_EQ(outcome, ActivationOutcome::verified);
    EXPECT_EQ(desktop->windowServer().currentSpace(1), 12u);
}

} // namespace
