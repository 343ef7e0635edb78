#include "Services/Permissions/Settings/SystemSettingsWatchLoops.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <vector>

using namespace quaymark;

namespace {

using Loop = SystemSettingsWatchLoops::Loop;

// A refresh that stays open until the test finishes it, as a fresh-process probe does.
struct PendingRefreshes {
    int started = 0;
    std::vector<std::coroutine_handle<>> waiting;

    struct Wait {
        PendingRefreshes& owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { owner.waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };

    SystemSettingsWatchLoops::Refresh refresh()
    {
        return [this]() -> QCoro::Task<void> {
            ++started;
            co_await Wait{*this};
        };
    }
    void finishAll()
    {
        auto handles = std::move(waiting);
        waiting.clear();
        for (auto handle : handles)
            handle.resume();
    }
};

struct Fixture {
    ManualScheduler scheduler;
    PendingRefreshes fullDiskAccess, automation, screenRecording;
    SystemSettingsWatchLoops loops{scheduler, {fullDiskAccess.refresh(), automation.refresh(), screenRecording.refresh()}};

    ~Fixture()
    {
        loops.stop();
        fullDiskAccess.finishAll();
        automation.finishAll();
        screenRecording.finishAll();
    }
    std::array<int, 3> started() const { return {fullDiskAccess.started, automation.started, screenRecording.started}; }
};

} // namespace

TEST(SystemSettingsWatchLoops, NoTimerRunsUnlessThePageShowsAndTheSettingsProgramIsInFront)
{
    struct Case {
        const char* name;
        bool started;
        bool frontmost;
    };
    for (const Case& c : {Case{"page hidden, settings in front", false, true}, Case{"page shown, another program in front", true, false},
                          Case{"neither", false, false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.started)
            f.loops.start();
        f.loops.setSystemSettingsFrontmost(c.frontmost);
        for (Loop loop : {Loop::fullDiskAccess, Loop::automation, Loop::screenRecording}) {
            EXPECT_FALSE(f.loops.isWaiting(loop));
        }
        f.scheduler.advance(seconds(10));
        EXPECT_EQ(f.started(), (std::array<int, 3>{0, 0, 0}));
    }
}

TEST(SystemSettingsWatchLoops, EachLoopRefreshesAtItsIntervalAndNeverStacks)
{
    Fixture f;
    f.loops.start();
    f.loops.setSystemSettingsFrontmost(true);
    f.scheduler.advance(Duration(499));
    EXPECT_EQ(f.started(), (std::array<int, 3>{0, 0, 0}));
    f.scheduler.advance(Duration(1));
    EXPECT_EQ(f.started(), (std::array<int, 3>{1, 1, 0}));
    // The refreshes hang: however long, no second one starts beside them.
    f.scheduler.advance(seconds(5));
    EXPECT_EQ(f.started(), (std::array<int, 3>{1, 1, 1}));
    EXPECT_TRUE(f.loops.isRefreshing(Loop::fullDiskAccess));
    EXPECT_FALSE(f.loops.isWaiting(Loop::fullDiskAccess));
    // Finished, each waits its interval again from then.
    f.fullDiskAccess.finishAll();
    f.automation.finishAll();
    f.screenRecording.finishAll();
    f.scheduler.advance(Duration(500));
    EXPECT_EQ(f.started(), (std::array<int, 3>{2, 2, 1}));
    f.fullDiskAccess.finishAll();
    f.automation.finishAll();
    f.scheduler.advance(Duration(1500));
    EXPECT_EQ(f.started(), (std::array<int, 3>{3, 3, 2}));
}

TEST(SystemSettingsWatchLoops, LeavingTheSettingsProgramOrThePageStopsTheWaits)
{
    for (const bool leavePage : {false, true}) {
        SCOPED_TRACE(leavePage ? "page left" : "settings program left");
        Fixture f;
        f.loops.start();
        f.loops.setSystemSettingsFrontmost(true);
        f.scheduler.advance(Duration(500));
        f.fullDiskAccess.finishAll();
        f.automation.finishAll();
        EXPECT_TRUE(f.loops.isWaiting(Loop::screenRecording));
        if (leavePage)
            f.loops.stop();
        else
            f.loops.setSystemSettingsFrontmost(false);
        for (Loop loop : {Loop::fullDiskAccess, Loop::automation, Loop::screenRecording}) {
            EXPECT_FALSE(f.loops.isWaiting(loop));
        }
        const auto before = f.started();
        f.scheduler.advance(seconds(10));
        EXPECT_EQ(f.started(), before);
    }
}

TEST(SystemSettingsWatchLoops, ARefreshFinishingAfterTheStopSchedulesNothing)
{
    Fixture f;
    f.loops.start();
    f.loops.setSystemSettingsFrontmost(true);
    f.scheduler.advance(Duration(500));
    f.loops.stop();
    f.fullDiskAccess.finishAll();
    EXPECT_FALSE(f.loops.isWaiting(Loop::fullDiskAccess));
    f.scheduler.advance(seconds(5));
    EXPECT_EQ(f.fullDiskAccess.started, 1);
    // Shown again: one wait, not one per earlier start.
    f.loops.start();
    f.loops.start();
    f.scheduler.advance(Duration(500));
    EXPECT_EQ(f.fullDiskAccess.started, 2);
}
