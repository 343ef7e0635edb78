#include "AppStateTestSupport.hpp"

#include "Models/NowPlaying/RecentPlayerRecord.hpp"

#include <gtest/gtest.h>


using namespace appstatetest;
using namespace std::chrono_literals;

TEST(AppStateCreation, DefaultsWithoutStoredValues)
{
    Harness h;
    AppState& state = h.create();
    EXPECT_FALSE(state.autoQuitValues().isAutoQuitEnabled);
    EXPECT_TRUE(state.showsAutoQuitNotice());
    EXPECT_TRUE(state.blockedPlayerSources().isEmpty());
    EXPECT_TRUE(state.dismissedNowPlayingIDs().isEmpty());
    EXPECT_EQ(state.nowPlaying().id, NowPlayingIDs::empty);
    EXPECT_TRUE(state.runningApps().isEmpty());
    EXPECT_EQ(state.refreshLoopValues().refreshTick, 0);
}

TEST(AppStateCreation, CentredPanelGetsItsWidthInMemoryAndInTheDocument)
{
    Harness h;
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.appSettings.displayPosition = PanelDisplayPosition::center;
        c.appSettings.centeredPanelWidth.reset();
    });
    AppState& state = h.create();
    EXPECT_EQ(state.settings().centeredPanelWidth, 420.0);
    EXPECT_EQ(h.configuration->configuration().appSettings.centeredPanelWidth, 420.0);

    // A later assignment without the width is widened again, then saved once widened.
    AppSettings settings = state.settings();
    settings.centeredPanelWidth.reset();
    const int framesBefore = h.panel->frameUpdates;
    state.setSettings(settings);
    EXPECT_EQ(state.settings().centeredPanelWidth, 420.0);
    EXPECT_EQ(h.panel->frameUpdates, framesBefore + 1);
}

TEST(AppStateCreation, EqualSettingsAreStillSavedAndAppliedToThePanel)
{
    Harness h;
    AppState& state = h.create();
    SignalCounter changed(&state, &AppState::settingsChanged);
    state.setSettings(state.settings());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(h.panel->frameUpdates, 1);
    EXPECT_EQ(h.panel->pinnedSyncs, 1);
}

TEST(AppStateCreation, ReadBaselineIsFixedOnceAndReadBack)
{
    Harness h;
    h.scheduler.manualClock().setWallTime(QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC));
    const double first = h.create().conversationValues().divedReadBaseline;
    EXPECT_DOUBLE_EQ(first, QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch() / 1000.0);
    h.scheduler.advance(1h);
    h.reopenStores();
    EXPECT_DOUBLE_EQ(h.create().conversationValues().divedReadBaseline, first);
}

TEST(AppStateCreation, RecentPlayersRestoreAsPausedPrimaryPlayers)
{
    Harness h;
    RecentPlayerRecord record;
    record.id = QStringLiteral("app:com.apple.Music");
    record.title = QStringLiteral("Song");
    record.subtitle = QStringLiteral("Artist");
    record.source = QStringLiteral("Music");
    record.duration = 180;
    record.elapsed = 42;
    record.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.Music"));
    h.runtime->set(QList<RecentPlayerRecord>{record}, QStringLiteral("Quaymark.recentPlayers.v1"));

    AppState& state = h.create();
    ASSERT_EQ(state.recentPlayerItems().size(), 1);
    const NowPlayingInfo& item = state.recentPlayerItems()[0];
    EXPECT_EQ(item.title, QStringLiteral("Song"));
    EXPECT_FALSE(item.isPlaying);
    EXPECT_EQ(item.playbackMode, PlayerPlaybackMode::off);
    EXPECT_FALSE(item.supportsSingleLoop || item.supportsListLoop || item.supportsListShuffle);
    EXPECT_TRUE(item.isSystemPrimary);
    EXPECT_FALSE(item.artwork.has_value());
}

TEST(AppStateCreation, RulesKeepOffAsZeroSeconds)
{
    Harness h;
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) {
        c.playback.autoQuitRules.insert(QStringLiteral("bundle:com.apple.Terminal"), AutoQuitChoice::off);
        c.playback.autoQuitRules.insert(QStringLiteral("bundle:com.apple.mail"), AutoQuitChoice::oneHour);
    });
    const auto& seconds = h.create().autoQuitValues().autoQuitSecondsByAppKey;
    EXPECT_EQ(seconds.value(QStringLiteral("bundle:com.apple.Terminal"), -1), 0);
    EXPECT_EQ(seconds.value(QStringLiteral("bundle:com.apple.mail")), 3600);
}

TEST(AppStateCreation, FirstRunMigratesAutoQuitToOneDefaultRuleOnce)
{
    Harness h;
    AppState& first = h.create();
    EXPECT_FALSE(first.autoQuitValues().isAutoQuitEnabled);
    EXPECT_EQ(first.defaultAutoQuitChoice(), AutoQuitChoice::thirtyMinutes);
    EXPECT_TRUE(h.configuration->value<bool>(QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"), false));
    EXPECT_EQ(h.configuration->configuration().playback.defaultAutoQuitChoice, AutoQuitChoice::thirtyMinutes);

    // The user switches auto-quit on and the default off; a second run leaves both alone.
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::off; });
    h.reopenStores();
    AppState& second = h.create();
    EXPECT_TRUE(second.autoQuitValues().isAutoQuitEnabled);
    EXPECT_EQ(second.defaultAutoQuitChoice(), AutoQuitChoice::off);
}

TEST(AppStateAutoQuit, CountdownsFollowTheDefaultAndAreSavedOnlyWhenChanged)
{
    Harness h;
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
    h.configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.startState();
    EXPECT_TRUE(state.autoQuitStartedAtByAppKey().isEmpty()) << "default off, no rules";

    SignalCounter saved(h.runtime.get(), &QuaymarkRuntimeStore::changed);
    h.scheduler.advance(10s);
    const QDateTime switchedOn = h.scheduler.clock().now();
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::oneHour; });
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    ASSERT_EQ(state.autoQuitStartedAtByAppKey().size(), 2);
    EXPECT_EQ(state.autoQuitStartedAtByAppKey().value(QStringLiteral("bundle:com.apple.Terminal")), switchedOn);
    h.deliver();
    const int writes = saved.count();
    EXPECT_GE(writes, 1);

    // One hour to two hours keeps the running countdowns; an unchanged map writes nothing.
    h.scheduler.advance(5min);
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::twoHours; });
    state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
    EXPECT_EQ(state.autoQuitStartedAtByAppKey().value(QStringLiteral("bundle:com.apple.Terminal")), switchedOn);
    h.deliver();
    EXPECT_EQ(saved.count(), writes);

    // Activating an application ends its countdown.
    h.desktop->activate(102);
    h.advance(0ms);
    EXPECT_FALSE(state.autoQuitStartedAtByAppKey().contains(QStringLiteral("bundle:com.apple.Terminal")));
}
