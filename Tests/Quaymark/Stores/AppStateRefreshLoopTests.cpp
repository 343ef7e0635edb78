#include "AppStateTestSupport.hpp"

#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <gtest/gtest.h>

using namespace appstatetest;
using namespace std::chrono_literals;

namespace {

struct LoopStarted {
    Harness h;
    AppState& state;
    int trashBefore = 0;
    explicit LoopStarted(bool withWindowScans = false) : state((h.withWindowScans = withWindowScans, h.create()))
    {
        state.loadInitialRunningApps();
        h.startState();
        // Let the start-up reads finish so that every later read is the loop's.
        for (auto& done : h.reads->trashReads)
            done({TrashInfo{}});
        h.reads->trashReads.clear();
        for (auto& done : h.reads->vpnReads)
            done(false);
        h.reads->vpnReads.clear();
    }
    void finishTrashReads()
    {
        auto reads = std::move(h.reads->trashReads);
        h.reads->trashReads.clear();
        for (auto& done : reads)
            done({TrashInfo{}});
    }
};

} // namespace

TEST(AppStateRefreshLoop, TheTimerTicksOncePerSecond)
{
    LoopStarted s;
    s.h.advance(999ms);
    EXPECT_EQ(s.state.refreshLoopValues().refreshTick, 0);
    s.h.advance(1ms);
    EXPECT_EQ(s.state.refreshLoopValues().refreshTick, 1);
    s.h.advance(9s);
    EXPECT_EQ(s.state.refreshLoopValues().refreshTick, 10);
    EXPECT_EQ(s.h.panel->keepWarmTicks, 10);
}

TEST(AppStateRefreshLoop, HiddenPanelReadsTheTrashEveryThirtyTicksAndMediaEverySixtyForTheSingleLoop)
{
    LoopStarted s;
    AppSettings settings = s.state.settings();
    settings.showPlayer = true;
    s.state.setSettings(settings);
    s.state.setLocalSingleLoopEnabled(true);
    const int mediaBefore = s.h.player->refreshes;
    const int tabReadsBefore = s.h.state->chromeTabValues().refreshRequests;
    for (int tick = 1; tick <= 60; ++tick) {
        s.h.advance(1s);
        s.finishTrashReads();
        if (s.h.player->lastFinal) {
            auto final = std::exchange(s.h.player->lastFinal, nullptr);
            final({});
        }
        if (tick == 29) {
            EXPECT_EQ(s.h.reads->fullDiskAccessReads.size(), 0u);
        }
    }
    EXPECT_EQ(s.h.reads->fullDiskAccessReads.size(), 1u) << "one sample on tick 30; tick 60 finds it still running";
    EXPECT_EQ(s.h.player->refreshes - mediaBefore, 1);
    EXPECT_EQ(s.h.state->chromeTabValues().refreshRequests, tabReadsBefore) << "no panel details while hidden";
}

TEST(AppStateRefreshLoop, VisiblePanelRefreshesDetailsEveryTickAndTheTrashEveryThird)
{
    LoopStarted s(true);
    s.h.scans->release(1000); // window scans end at once
    s.h.panel->shown = true;
    s.h.panel->onScreen = true;
    startProcess(*s.h.desktop, QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"));
    // Needs Accessibility only, which the desktop grants: its windows are scanned.
    startProcess(*s.h.desktop, QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
    s.state.refreshRunningApps(false, false);
    ASSERT_TRUE(s.h.settleAccessProbes());
    const quint64 probesBefore = s.state.permissionRefreshGeneration();
    const qint64 scansBefore = s.state.browserWindowInventoryState().generation();
    const int chromeBefore = s.state.chromeTabValues().unforcedRefreshRequests;
    int trashReads = 0;
    // Each tick's window scan back before the next (a busy machine's worker may lag the clock).
    const auto scansDone = [&] {
        const std::lock_guard held(s.h.scans->lock);
        return s.h.scans->started == s.h.scans->finished;
    };
    for (int tick = 1; tick <= 24; ++tick) {
        s.h.advance(1s);
        trashReads += int(s.h.reads->trashReads.size());
        s.finishTrashReads();
        ASSERT_TRUE(s.h.settleAccessProbes());
        s.h.deliver();
        ASSERT_TRUE(waitUntil(scansDone, 30000)) << "a window scan did not end";
        s.h.deliver();
    }
    EXPECT_EQ(trashReads, 8);
    EXPECT_EQ(s.state.permissionRefreshGeneration() - probesBefore, 3u); // ticks 8, 16, 24
    EXPECT_EQ(s.state.chromeTabValues().unforcedRefreshRequests - chromeBefore, 24);
    EXPECT_GE(s.state.browserWindowInventoryState().generation() - scansBefore, 6) << "batched refresh scans windows every fourth tick";
}

TEST(AppStateRefreshLoop, DragKeepsOnlyTheBookkeeping)
{
    LoopStarted s;
    s.h.panel->shown = true;
    s.h.panel->onScreen = true;
    s.h.panel->dragging = true;
    const int detailReadsBefore = s.h.state->chromeTabValues().refreshRequests;
    s.h.advance(6s);
    EXPECT_EQ(s.state.refreshLoopValues().refreshTick, 6);
    EXPECT_EQ(s.h.panel->keepWarmTicks, 6);
    EXPECT_EQ(s.h.state->chromeTabValues().refreshRequests, detailReadsBefore);
    EXPECT_TRUE(s.h.reads->trashReads.empty());
}

TEST(AppStateRefreshLoop, HiddenPanelRebuildsOnlyWhenTheProcessListChangedAndTwelveSecondsPassed)
{
    // Not started: no workspace observers, so only the loop notices new processes. Tab previews
    // off, so the background tab observation does not look at the process list either.
    Harness h;
    h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.browserTabPreviewEnabled = false; });
    AppState& state = h.create();
    state.loadInitialRunningApps();
    h.desktop->launch(QStringLiteral("com.apple.calculator"));
    const auto tick = [&] {
        h.scheduler.advance(1s);
        state.refreshPeriodic();
    };
    for (int n = 1; n < 30; ++n)
        tick();
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 0);
    tick(); // 30
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 1);
    for (int n = 31; n <= 60; ++n)
        tick();
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 1) << "nothing changed since tick 30";

    for (int n = 61; n <= 85; ++n)
        tick();
    state.refreshRunningApps(false, false); // at tick 85
    h.desktop->launch(QStringLiteral("com.apple.TextEdit"));
    for (int n = 86; n <= 90; ++n)
        tick();
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 2) << "5 s after a refresh: no rebuild on tick 90";
    for (int n = 91; n <= 120; ++n)
        tick();
    EXPECT_EQ(h.state->runningAppsValues().rebuildCount, 3);
}

namespace {

// The tick numbers at which the hidden loop's jobs ran, and how many ticks ran at all.
struct HiddenRun {
    QList<qint64> trashTicks;
    QList<qint64> mediaTicks;
    QList<qint64> warmTicks;
    int ticksRun = 0;
};

HiddenRun runHidden(bool showPlayer, bool singleLoop, int seconds)
{
    LoopStarted s;
    s.h.panel->warmClock = &s.h.scheduler.clock();
    AppSettings settings = s.state.settings();
    settings.showPlayer = showPlayer;
    s.state.setSettings(settings);
    s.state.setLocalSingleLoopEnabled(singleLoop);
    HiddenRun run;
    const int ticksBefore = s.h.panel->keepWarmTicks;
    const int mediaBefore = s.h.player->refreshes;
    int media = mediaBefore;
    qsizetype warm = 0;
    for (int second = 1; second <= seconds; ++second) {
        s.h.advance(1s);
        const qint64 tick = s.state.refreshLoopValues().refreshTick;
        if (!s.h.reads->trashReads.empty())
            run.trashTicks.append(tick);
        s.finishTrashReads();
        if (s.h.player->refreshes != media) {
            media = s.h.player->refreshes;
            run.mediaTicks.append(tick);
        }
        if (s.h.player->lastFinal)
            std::exchange(s.h.player->lastFinal, nullptr)({});
        if (s.h.panel->warmRenders.size() != warm) {
            warm = s.h.panel->warmRenders.size();
            run.warmTicks.append(tick);
        }
    }
    run.ticksRun = s.h.panel->keepWarmTicks - ticksBefore;
    EXPECT_EQ(s.state.refreshLoopValues().refreshTick, seconds) << "the count follows the seconds";
    return run;
}

} // namespace

TEST(AppStateRefreshLoop, HiddenTickRestsBetweenDueTicksAndItsJobsKeepTheirTickNumbers)
{
    struct Case {
        const char* name;
        bool showPlayer;
        bool singleLoop;
        QList<qint64> trash;
        QList<qint64> media;
        QList<qint64> warm;
        int ticksRun;
    };
    const Case cases[] = {
        // Due: the slow checks every 30 ticks, the keep-warm render a minute after the last one;
        // the media only where the single loop acts on it while hidden (a showing reads it).
        {"without the player", false, false, {30, 60, 90, 120}, {}, {1, 61}, 6},
        {"with the player", true, false, {30, 60, 90, 120}, {}, {1, 61}, 6},
        // The read on tick 60 finds nothing the loop can hold, which ends the loop, and with it
        // the hidden reads.
        {"with the player's single loop", true, true, {30, 60, 90, 120}, {60}, {1, 61}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HiddenRun run = runHidden(c.showPlayer, c.singleLoop, 120);
        EXPECT_EQ(run.trashTicks, c.trash);
        EXPECT_EQ(run.mediaTicks, c.media);
        EXPECT_EQ(run.warmTicks, c.warm);
        EXPECT_EQ(run.ticksRun, c.ticksRun) << "120 s of a hidden panel with nothing due in between";
    }
}

TEST(AppStateRefreshLoop, AnEventThatMattersEndsTheRestAndTheNextTickKeepsTheSecondGrid)
{
    struct Case {
        const char* name;
        std::function<void(Harness&)> beforeCreate;
        std::function<void(Harness&, AppState&)> event;
    };
    const Case cases[] = {
        {"the panel shows", nullptr,
         [](Harness& h, AppState&) {
             h.panel->shown = h.panel->onScreen = true;
             h.notifications.post(QStringLiteral("Quaymark.panelDidShow"));
         }},
        {"the application drawer shows", nullptr,
         [](Harness& h, AppState&) {
             h.panel->drawer = true;
             h.notifications.post(QStringLiteral("Quaymark.applicationDrawerDidShow"));
         }},
        {"a program starts", nullptr, [](Harness& h, AppState&) { h.desktop->launch(QStringLiteral("com.apple.TextEdit"), false); }},
        {"another program comes to the front", nullptr,
         [](Harness& h, AppState& state) {
             for (const RunningAppInfo& app : state.runningApps()) {
                 const auto front = h.desktop->workspace().frontmostApplication();
                 if (app.isRunning && app.pid > 0 && (!front || front->pid != app.pid)) {
                     h.desktop->workspace().activate(app.pid, {});
                     return;
                 }
             }
             ADD_FAILURE() << "no other program to bring to the front";
         }},
        {"a setting changes", nullptr,
         [](Harness&, AppState& state) {
             AppSettings settings = state.settings();
             settings.showPlayer = !settings.showPlayer;
             state.setSettings(settings);
         }},
        {"a countdown starts",
         [](Harness& h) {
             h.configuration->set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
             h.configuration->set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
         },
         [](Harness& h, AppState& state) {
             h.configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::oneHour; });
             state.syncAutoQuitTimers(state.runningApps(), std::nullopt);
             EXPECT_FALSE(state.autoQuitStartedAtByAppKey().isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.beforeCreate)
            c.beforeCreate(h);
        AppState& state = h.create();
        state.loadInitialRunningApps();
        h.startState();
        h.panel->warmClock = &h.scheduler.clock();
        h.advance(1s);
        ASSERT_EQ(state.refreshLoopValues().refreshTick, 1);
        ASSERT_EQ(state.refreshLoopValues().restsUntilTick, 30) << "resting until the slow checks";
        ASSERT_TRUE(state.autoQuitStartedAtByAppKey().isEmpty());
        h.advance(4400ms);
        const int ticks = h.panel->keepWarmTicks;
        c.event(h, state);
        h.deliver();
        h.advance(599ms); // 5.999 s
        EXPECT_EQ(h.panel->keepWarmTicks, ticks) << "a tick off the one-second grid";
        h.advance(1ms);
        EXPECT_EQ(h.panel->keepWarmTicks, ticks + 1) << "no tick on the next second";
        EXPECT_EQ(state.refreshLoopValues().refreshTick, 6) << "the count skipped or lost the rested seconds";
    }
}
