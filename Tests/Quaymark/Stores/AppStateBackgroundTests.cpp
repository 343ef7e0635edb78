#include "AppStateTestSupport.hpp"

#include <gtest/gtest.h>


using namespace appstatetest;
using namespace std::chrono_literals;

TEST(AppStateBackground, TrashRequestsDuringAReadBecomeOneMoreRead)
{
    Harness h;
    AppState& state = h.create();
    state.refreshTrashInfo();
    state.refreshTrashInfo();
    state.refreshTrashInfo();
    ASSERT_EQ(h.reads->trashReads.size(), 1u);
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{3, 300}});
    EXPECT_EQ(state.trashInfo().itemCount, 3);
    h.advance(119ms);
    EXPECT_TRUE(h.reads->trashReads.empty());
    h.advance(1ms);
    ASSERT_EQ(h.reads->trashReads.size(), 1u);
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{3, 300}});
    h.advance(1s);
    EXPECT_TRUE(h.reads->trashReads.empty());
}

TEST(AppStateBackground, EmptyingTheTrashDropsTheReadUnderWay)
{
    Harness h;
    AppState& state = h.create();
    state.refreshTrashInfo();
    state.noteTrashEmptied();
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{7, 700}});
    EXPECT_EQ(state.trashInfo().itemCount, 0);
    state.refreshTrashInfo();
    EXPECT_EQ(h.reads->trashReads.size(), 1u) << "the stale read still ended";
    std::exchange(h.reads->trashReads, {})[0]({std::nullopt});
    EXPECT_TRUE(state.isTrashInfoUnavailable());
}

TEST(AppStateBackground, ATrashThatMayNotBeReadKeepsItsLastSummary)
{
    Harness h;
    AppState& state = h.create();
    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{5, 500}});
    SignalCounter changed(&state, &AppState::trashInfoChanged);

    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({std::nullopt});
    EXPECT_TRUE(state.isTrashInfoUnavailable());
    EXPECT_EQ(state.trashInfo().itemCount, 5) << "the last summary stays";
    EXPECT_EQ(state.trashInfo().totalBytes, 500);
    EXPECT_EQ(changed.count(), 1);

    // A failed read changes nothing; a later successful one clears the mark.
    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({std::nullopt, true});
    EXPECT_TRUE(state.isTrashInfoUnavailable());
    EXPECT_EQ(changed.count(), 1);
    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{2, 20}});
    EXPECT_FALSE(state.isTrashInfoUnavailable());
    EXPECT_EQ(state.trashInfo().itemCount, 2);
    EXPECT_EQ(changed.count(), 2);
}

TEST(AppStateBackground, VpnReadsAreSpacedUnlessForced)
{
    Harness h;
    AppState& state = h.create();
    SignalCounter changed(&state, &AppState::shadowrocketInfoChanged);
    state.refreshShadowrocketInfo(false);
    state.refreshShadowrocketInfo(false);
    ASSERT_EQ(h.reads->vpnReads.size(), 1u);
    state.refreshShadowrocketInfo(true); // forced, but a read still runs
    EXPECT_EQ(h.reads->vpnReads.size(), 1u);
    std::exchange(h.reads->vpnReads, {})[0](true);
    EXPECT_TRUE(state.shadowrocketInfo().isConnected);
    EXPECT_EQ(changed.count(), 1);

    h.scheduler.advance(2s);
    state.refreshShadowrocketInfo(false);
    EXPECT_TRUE(h.reads->vpnReads.empty());
    state.refreshShadowrocketInfo(true);
    ASSERT_EQ(h.reads->vpnReads.size(), 1u);
    std::exchange(h.reads->vpnReads, {})[0](true);
    EXPECT_EQ(changed.count(), 1) << "unchanged state is not republished";
}

TEST(AppStateBackground, AVpnThatCannotBeReadIsNeverAskedAndStaysDisconnected)
{
    Harness h;
    h.reads->vpnReadable = false;
    AppState& state = h.create();
    SignalCounter changed(&state, &AppState::shadowrocketInfoChanged);
    state.refreshShadowrocketInfo(false);
    state.refreshShadowrocketInfo(true);
    h.scheduler.advance(30s);
    state.refreshShadowrocketInfo(true);
    EXPECT_TRUE(h.reads->vpnReads.empty());
    EXPECT_FALSE(state.shadowrocketInfo().isConnected);
    EXPECT_EQ(changed.count(), 0);
}

TEST(AppStateBackground, FullDiskAccessSnapshotsFollowTheirGeneration)
{
    Harness h;
    AppState& state = h.create();
    SignalCounter changed(&state, &AppState::changed);
    FullDiskAccessSnapshot newer;
    newer.generation = 5;
    newer.effectiveState = FullDiskAccessEffectiveState::effective;
    state.updateFullDiskAccessSnapshot(newer);
    EXPECT_EQ(changed.count(), 1);

    FullDiskAccessSnapshot older = newer;
    older.generation = 4;
    older.effectiveState = FullDiskAccessEffectiveState::unavailable;
    state.updateFullDiskAccessSnapshot(older);
    EXPECT_EQ(state.fullDiskAccessSnapshot().generation, 5u);

    FullDiskAccessSnapshot sameState = newer;
    sameState.generation = 6;
    state.updateFullDiskAccessSnapshot(sameState);
    EXPECT_EQ(state.fullDiskAccessSnapshot().generation, 6u);
    EXPECT_EQ(changed.count(), 1) << "same effective state: stored without a change notice";

    // The background re-sample: one at a time; an older result still reaches the snapshot store.
    state.refreshFullDiskAccessInBackgroundIfNeeded();
    state.refreshFullDiskAccessInBackgroundIfNeeded();
    ASSERT_EQ(h.reads->fullDiskAccessReads.size(), 1u);
    std::exchange(h.reads->fullDiskAccessReads, {})[0](older);
    EXPECT_EQ(state.fullDiskAccessSnapshot().generation, 6u);
    EXPECT_EQ(h.reads->appliedToStore.size(), 1);
}

TEST(AppStateBackground, VolumeReadIsDroppedWhenVolumesChangedMeanwhile)
{
    Harness h;
    AppState& state = h.create();
    state.refreshMountedVolumes();
    state.refreshMountedVolumes();
    ASSERT_EQ(h.reads->volumeReads.size(), 1u);
    MountedVolumeInfo usb;
    usb.id = QStringLiteral("usb");
    usb.name = QStringLiteral("USB");
    usb.mountURL = QUrl::fromLocalFile(QStringLiteral("/Volumes/USB"));
    state.applyMountedVolumes({usb}); // another path applied a list
    std::exchange(h.reads->volumeReads, {})[0]({});
    ASSERT_EQ(state.mountedVolumes().size(), 1);

    state.refreshMountedVolumes();
    ASSERT_EQ(h.reads->volumeReads.size(), 1u) << "the flag was cleared";
    SignalCounter published(&state, &AppState::mountedVolumesChanged);
    MountedVolumeInfo sameWithOtherIcon = usb;
    sameWithOtherIcon.serverHost = QStringLiteral("ignored");
    std::exchange(h.reads->volumeReads, {})[0]({sameWithOtherIcon});
    EXPECT_EQ(published.count(), 0);
}

TEST(AppStateBackground, BadgeCountsThatChangeNothingPublishNothing)
{
    Harness h;
    AppState& state = h.create();
    state.refreshRunningApps(false, false);
    SignalCounter published(&state, &AppState::runningAppsChanged);
    state.applyMenuBarBadgeCounts();
    EXPECT_EQ(published.count(), 0);
}

TEST(AppStateBackground, AFailedTrashReadLeavesTheSummaryAsItWas)
{
    Harness h;
    AppState& state = h.create();
    state.refreshTrashInfo();
    std::exchange(h.reads->trashReads, {})[0]({TrashInfo{4, 400}});
    SignalCounter changed(&state, &AppState::trashInfoChanged);
    state.refreshTrashInfo();
    BackgroundReadsSeam::TrashRead failed;
    failed.failed = true;
    std::exchange(h.reads->trashReads, {})[0](failed);
    EXPECT_EQ(state.trashInfo().itemCount, 4);
    EXPECT_EQ(state.trashInfo().totalBytes, 400);
    EXPECT_FALSE(state.isTrashInfoUnavailable());
    EXPECT_EQ(changed.count(), 0);
    state.refreshTrashInfo(); // the failed read has ended
    EXPECT_EQ(h.reads->trashReads.size(), 1u);
}
