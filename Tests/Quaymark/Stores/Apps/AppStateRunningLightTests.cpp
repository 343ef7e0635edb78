#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using namespace appstatetest;
using namespace std::chrono_literals;

namespace {
const RunningAppInfo* findApp(const AppState& state, const QString& bundle)
{
    for (const auto& app : state.runningApps())
        if (app.bundleIdentifier == bundle)
            return &app;
    return nullptr;
}
} // namespace

TEST(AppStateRunningLight, CountdownProgressIsTheShareOfTheApplicationsRuleStillLeft)
{
    Harness h;
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.startState();
    const RunningAppInfo* terminal = findApp(state, QStringLiteral("com.apple.Terminal"));
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(state.autoQuitProgress(*terminal), std::nullopt) << "no countdown under the default off";

    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::tenMinutes; });
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    terminal = findApp(state, QStringLiteral("com.apple.Terminal"));
    ASSERT_NE(terminal, nullptr);
    EXPECT_NEAR(*state.autoQuitProgress(*terminal), 1, 1e-9);
    const RunningAppInfo listed = *terminal;
    h.scheduler.advance(150s);
    EXPECT_NEAR(*state.autoQuitProgress(listed), 0.75, 1e-6) << "150 s of 600 gone";
    // A second before the check quits it.
    h.scheduler.advance(449s);
    EXPECT_NEAR(*state.autoQuitProgress(listed), 1.0 / 600, 1e-6);

    RunningAppInfo stopped = listed;
    stopped.isRunning = false;
    EXPECT_EQ(state.autoQuitProgress(stopped), std::nullopt);
}

TEST(AppStateRunningLight, RunningBecomesTheDotUnlessSomeRuleCanQuit)
{
    struct Case {
        bool enabled;
        AutoQuitChoice defaultChoice;
        bool ownRule;
        RunningStatusLightState::Kind shown;
    };
    using K = RunningStatusLightState::Kind;
    const Case cases[] = {
        {false, AutoQuitChoice::oneHour, true, K::dot},
        {true, AutoQuitChoice::oneHour, false, K::running},
        {true, AutoQuitChoice::off, true, K::running},
        {true, AutoQuitChoice::off, false, K::dot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << " " << int(c.defaultChoice) << " " << c.ownRule);
        Harness h;
        h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        h.configuration->set(c.enabled, QStringLiteral("Quaymark.autoQuitEnabled"));
        h.configuration->updateConfiguration([&](QuaymarkConfiguration& conf) {
            conf.playback.defaultAutoQuitChoice = c.defaultChoice;
            if (c.ownRule)
                conf.playback.autoQuitRules.insert(QStringLiteral("bundle:com.apple.Terminal"), AutoQuitChoice::tenMinutes);
        });
        AppState& state = h.create();
        EXPECT_EQ(state.displayedRunningLightState(RunningStatusLightState::running()).kind, c.shown);
        // The other states pass unchanged.
        EXPECT_EQ(state.displayedRunningLightState(RunningStatusLightState::autoQuit(0.3)), RunningStatusLightState::autoQuit(0.3));
        EXPECT_EQ(state.displayedRunningLightState(RunningStatusLightState::disconnected()), RunningStatusLightState::disconnected());
    }
}

TEST(AppStateRunningLight, VpnToggleMovesTheSwitchAtOnceAndTheReadAfterwardsConfirmsOrUndoesIt)
{
    const struct {
        const char* name;
        bool connectedBefore;
        bool readAfterwards;
    } cases[] = {
        {"connecting works", false, true},
        {"connecting fails: the switch goes back", false, false},
        {"disconnecting works", true, false},
        {"disconnecting fails: the switch goes back", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        AppState& state = h.create();
        h.startState();
        // Start-up's own reads answer first.
        for (auto& read : std::exchange(h.reads->vpnReads, {}))
            read(c.connectedBefore);
        ASSERT_EQ(state.shadowrocketInfo().isConnected, c.connectedBefore);
        state.toggleShadowrocketVPN();
        EXPECT_EQ(state.shadowrocketInfo().isConnected, !c.connectedBefore) << "the switch moves at once";
        ASSERT_EQ(h.reads->vpnToggles.size(), 1u);
        EXPECT_EQ(h.reads->vpnToggles[0].first, c.connectedBefore) << "the command goes from the old state";
        h.reads->vpnToggles[0].second();
        h.scheduler.advance(899ms);
        EXPECT_TRUE(h.reads->vpnReads.empty()) << "read again 0.9 s later, not before";
        h.scheduler.advance(1ms);
        ASSERT_EQ(h.reads->vpnReads.size(), 1u);
        h.reads->vpnReads[0](c.readAfterwards);
        EXPECT_EQ(state.shadowrocketInfo().isConnected, c.readAfterwards);
    }
}

TEST(AppStateRunningLight, CountdownClockBeatsOnlyWhileCountdownsRunAndThePanelShows)
{
    Harness h;
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::oneHour; });
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.startState();
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    ASSERT_FALSE(state.autoQuitStartedAtByAppKey().isEmpty());
    const quint64 before = state.autoQuitCountdownClock().tick();
    h.panel->shown = false;
    state.refreshPeriodic();
    EXPECT_EQ(state.autoQuitCountdownClock().tick(), before);
    h.panel->shown = true;
    state.refreshPeriodic();
    EXPECT_EQ(state.autoQuitCountdownClock().tick(), before + 1);
}
