#include "AppStateTestSupport.hpp"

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

TEST(AppStateRefreshLoop, HiddenPanelReadsTheTrashEveryThirtyTicksAndMediaEverySixty)
{
    LoopStarted s;
    AppSettings settings = s.state.settings();
    settings.showPlayer = true;
    s.state.setSettings(settings);
    const int mediaBefore = s.h.player->refreshes;
    const int accessibilityBefore = s.h.tabs->accessibilityReads;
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
    EXPECT_EQ(s.h.tabs->accessibilityReads, accessibilityBefore) << "no panel details while hidden";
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
    const int chromeBefore = s.h.tabs->unforcedChromeReads;
    int trashReads = 0;
    for (int tick = 1; tick <= 24; ++tick) {
        s.h.advance(1s);
        trashReads += int(s.h.reads->trashReads.size());
        s.finishTrashReads();
        ASSERT_TRUE(s.h.settleAccessProbes());
        s.h.deliver();
    }
    EXPECT_EQ(trashReads, 8);
    EXPECT_EQ(s.state.permissionRefreshGeneration() - probesBefore, 3u); // ticks 8, 16, 24
    EXPECT_EQ(s.h.tabs->unforcedChromeReads - chromeBefore, 24);
    EXPECT_GE(s.state.browserWindowInventoryState().generation() - scansBefore, 6) << "batched refresh scans windows every fourth tick";
}

TEST(AppStateRefreshLoop, DragKeepsOnlyTheBookkeeping)
{
    LoopStarted s;
    s.h.panel->shown = true;
    s.h.panel->onScreen = true;
    s.h.panel->dragging = true;
    const int chromeBefore = s.h.tabs->chromeReads;
    s.h.advance(6s);
    EXPECT_EQ(s.state.refreshLoopValues().refreshTick, 6);
    EXPECT_EQ(s.h.panel->keepWarmTicks, 6);
    EXPECT_EQ(s.h.tabs->chromeReads, chromeBefore);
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
    EXPECT_EQ(h.tabs->rebuilds, 0);
    tick(); // 30
    EXPECT_EQ(h.tabs->rebuilds, 1);
    for (int n = 31; n <= 60; ++n)
        tick();
    EXPECT_EQ(h.tabs->rebuilds, 1) << "nothing changed since tick 30";

    for (int n = 61; n <= 85; ++n)
        tick();
    state.refreshRunningApps(false, false); // at tick 85
    h.desktop->launch(QStringLiteral("com.apple.TextEdit"));
    for (int n = 86; n <= 90; ++n)
        tick();
    EXPECT_EQ(h.tabs->rebuilds, 2) << "5 s after a refresh: no rebuild on tick 90";
    for (int n = 91; n <= 120; ++n)
        tick();
    EXPECT_EQ(h.tabs->rebuilds, 3);
}
