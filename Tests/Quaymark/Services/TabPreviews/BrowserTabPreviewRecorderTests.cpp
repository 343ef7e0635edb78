#include "BrowserTabPreviewRecorderFixture.hpp"

namespace quaymark {
namespace tab_preview_recorder_tests {

// MARK: Life cycle and state

TEST_F(RecorderTest, SnapshotsBeforeStartAndAfterStopChangeAndLogNothing)
{
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    advance(1);
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(logLines.isEmpty());

    recorder->start();
    recorder->stop(false);
    logLines.clear();
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    advance(1);
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(RecorderTest, StateFollowsStartSnapshotsPanelHidingAndStopWithOneLogLinePerChange)
{
    recorder->start();
    EXPECT_EQ(recorder->runtimeState(), State::collecting);
    recorder->ingest(snapshotOf({}));
    recorder->transition(State::panelHidden, QStringLiteral("panel-hidden"));
    recorder->transition(State::panelHidden, QStringLiteral("panel-hidden"));
    recorder->ingest(snapshotOf({}, Completeness::failed));
    recorder->stop(false);
    EXPECT_EQ(recorder->runtimeState(), State::disabled);
    EXPECT_FALSE(recorder->isRunning());
    EXPECT_EQ(stateLines(), (QStringList{QStringLiteral("Browser tab preview state -> collecting, reason start"),
                                         QStringLiteral("Browser tab preview state -> panelHidden, reason panel-hidden"),
                                         QStringLiteral("Browser tab preview state -> collecting, reason snapshot-received"),
                                         QStringLiteral("Browser tab preview state -> disabled, reason stop")}));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Browser tab preview snapshot: 0 targets, completeness failed, source panel")));
}

TEST_F(RecorderTest, WithoutThePermissionSnapshotsRecordNothingAndTheFirstOneCancelsPendingCaptures)
{
    makeRecorder(false);
    recorder->start();
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());

    // Granted: the next snapshot collects and captures; lost during the wait: the capture goes.
    recorder->applyScreenRecordingEffective(true);
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    EXPECT_EQ(recorder->runtimeState(), State::collecting);
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    const quint64 generation = recorder->generation();
    recorder->applyScreenRecordingEffective(false);
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);
    EXPECT_EQ(recorder->generation(), generation + 1);
    advance(1);
    EXPECT_TRUE(captured.isEmpty());

    // Later snapshots without the permission change nothing more.
    const quint64 stillAt = recorder->generation();
    recorder->ingest(snapshotOf({issuesActive}, Completeness::complete));
    EXPECT_EQ(recorder->generation(), stillAt);
    EXPECT_EQ(recorder->latestTargetsByKey().keys(), QList<BrowserTabPreviewKey>{docs.key});
    EXPECT_EQ(stateLines().filter(QStringLiteral("reason permission")).size(), 1);
}

TEST_F(RecorderTest, StartingAgainOnlyRereadsThePermissionAndNeverTwoReadsAtOnce)
{
    recorder->start();
    EXPECT_EQ(permissionReads, 1);
    EXPECT_EQ(cache->loads, 1);
    EXPECT_TRUE(monitor->monitorCount() == 1);
    recorder->start();
    recorder->start();
    EXPECT_EQ(permissionReads, 1);
    answerPermission(true);
    EXPECT_FALSE(recorder->isRefreshingPermission());
    recorder->start();
    EXPECT_EQ(permissionReads, 2);
    EXPECT_EQ(cache->loads, 1);
    EXPECT_EQ(monitor->monitorCount(), 1);

    // A reading that the permission is gone parks the running recorder.
    answerPermission(false);
    EXPECT_EQ(recorder->runtimeState(), State::waitingForPermission);
    EXPECT_FALSE(recorder->isScreenRecordingEffective());

    // A reading that arrives after stop is dropped; stopping removes the scroll monitor.
    recorder->start();
    recorder->stop(false);
    EXPECT_EQ(monitor->monitorCount(), 0);
    answerPermission(true);
    EXPECT_FALSE(recorder->isScreenRecordingEffective());
}

TEST_F(RecorderTest, StopKeepsTheCacheUnlessAskedToClearIt)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    ASSERT_TRUE(stored(docs));
    recorder->stop(false);
    EXPECT_EQ(cache->clears, 0);
    EXPECT_TRUE(stored(docs));
    EXPECT_EQ(recorder->captureFailures() + recorder->captureCancellations(), 0);

    recorder->start();
    recorder->stop(true);
    EXPECT_EQ(cache->clears, 1);
    EXPECT_FALSE(stored(docs));
    EXPECT_EQ(stateLines().last(), QStringLiteral("Browser tab preview state -> disabled, reason stop-requested-clear"));
}

// MARK: What snapshots leave behind

TEST_F(RecorderTest, PartialSnapshotsMergeAndCompleteOnesReplaceAndForget)
{
    frontPID = otherPID; // no captures: only the bookkeeping
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    recorder->ingest(snapshotOf({issuesActive, docsInactive}));
    EXPECT_EQ(recorder->latestTargetsByKey().size(), 3);
    EXPECT_EQ(recorder->activeKeysByWindow().value(frontWindow), issuesActive.key);
    EXPECT_EQ(recorder->activeKeysByWindow().value(backWindow), weather.key);
    // The later target with the same key wins.
    EXPECT_FALSE(recorder->latestTargetsByKey().value(docs.key).isActive);

    recorder->ingest(snapshotOf({}, Completeness::complete));
    EXPECT_TRUE(recorder->latestTargetsByKey().isEmpty());
    EXPECT_TRUE(recorder->latestTargetsByIdentity().isEmpty());
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(recorder->privateStateByIdentity().isEmpty());
    // Only snapshots with targets look for pictures filed under an older identity of a tab.
    ASSERT_EQ(cache->reconciled.size(), 2);
    EXPECT_EQ(cache->reconciled[1], (QList<BrowserTabPreviewTarget>{issuesActive, docsInactive}));
}

TEST_F(RecorderTest, CompleteSnapshotsCancelTheCapturesOfTabsThatAreGoneAndPartialOnesNever)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    ASSERT_TRUE(recorder->hasCaptureTask(docs));
    recorder->ingest(snapshotOf({weather}));
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    recorder->ingest(snapshotOf({weather}, Completeness::complete));
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);
    advance(1);
    EXPECT_TRUE(captured.isEmpty());
}

TEST_F(RecorderTest, ARepeatedSnapshotIsNotTakenAgainButItsChecksStillRun)
{
    recorder->start();
    const auto snapshotLines = [this] { return logLines.filter(QStringLiteral("Browser tab preview snapshot")).size(); };
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});
    const auto keys = recorder->latestTargetsByKey();
    const auto active = recorder->activeKeysByWindow();

    // The same targets again, now with the window behind in front: the maps stay, one log line
    // in all, but the cache still reconciles and the newly front window's tab is captured.
    activeWindow = backWindow;
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    advance(0.3);
    EXPECT_EQ(recorder->appliedSnapshots(), 1);
    EXPECT_EQ(recorder->repeatedSnapshots(), 1);
    EXPECT_EQ(recorder->latestTargetsByKey(), keys);
    EXPECT_EQ(recorder->activeKeysByWindow(), active);
    EXPECT_EQ(snapshotLines(), 1);
    EXPECT_EQ(cache->reconciled.size(), 2);
    EXPECT_EQ(capturedTabs(), (QStringList{QStringLiteral("12"), QStringLiteral("21")}));

    // Other completeness, another title or a restart: taken in whole.
    recorder->ingest(snapshotOf({docs, weather}));
    BrowserTabPreviewTarget retitled = docs;
    retitled.title = QStringLiteral("QWidget Class");
    recorder->ingest(snapshotOf({retitled, weather}));
    EXPECT_EQ(recorder->latestTargetsByKey().value(docs.key).title, QStringLiteral("QWidget Class"));
    recorder->stop(false);
    recorder->start();
    recorder->ingest(snapshotOf({retitled, weather}));
    EXPECT_EQ(recorder->latestTargetsByKey().size(), 2);
    EXPECT_EQ(recorder->appliedSnapshots(), 4);
    EXPECT_EQ(recorder->repeatedSnapshots(), 1);
}

TEST_F(RecorderTest, ARepeatedSnapshotAsksForNoReconcileUntilTheCacheOrTheTargetsChange)
{
    cache->tellsReconciled = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});
    // The capture stored a picture after the first reconcile: the first repeat reconciles again.
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    EXPECT_EQ(cache->reconciled.size(), 2);
    for (int tick = 0; tick < 4; ++tick) {
        recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
        advance(1);
    }
    EXPECT_EQ(cache->reconciled.size(), 2) << "the same targets against the same records";
    EXPECT_EQ(recorder->reconcileRequests(), 2);
    EXPECT_EQ(recorder->repeatedSnapshots(), 5);

    // A picture stored from elsewhere, then other targets: each asks once more.
    QCoro::waitFor(storeNow(store.get(), pagePicture(Qt::blue), weather));
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    EXPECT_EQ(cache->reconciled.size(), 3);
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    EXPECT_EQ(cache->reconciled.size(), 3);
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    EXPECT_EQ(cache->reconciled.size(), 4);
    EXPECT_EQ(recorder->reconcileRequests(), 4);
}

TEST_F(RecorderTest, ARepeatedSnapshotWhoseActivePagesWereAllAskedForAsksNoWindowQuestion)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});
    const qsizetype asked = activeWindowQuestions.size();
    for (int tick = 0; tick < 5; ++tick) {
        recorder->ingest(snapshotOf({docs}, Completeness::complete));
        advance(1);
    }
    EXPECT_EQ(activeWindowQuestions.size(), asked) << "no capture could follow: the page was asked for";
    EXPECT_EQ(recorder->repeatedSnapshots(), 5);

    // Scrolled: the next repeat asks again (and captures once the rules allow).
    scroll();
    recorder->ingest(snapshotOf({docs}, Completeness::complete));
    EXPECT_EQ(activeWindowQuestions.size(), asked + 1);
}

// A window come to the front while the targets stay the same (with the panel shown every read
// may hold and bring no snapshot): the window server's change alone asks which window is in
// front, once for a burst of changes, and its active page is captured; with the list unchanged
// since, nothing is asked.
TEST_F(RecorderTest, AWindowComeToTheFrontWithTheSameTargetsIsAskedAboutAndCaptured)
{
    countsWindowListChanges = true;
    makeRecorder();
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    advance(0.3);
    settleEvents();
    ASSERT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});
    const qsizetype asked = activeWindowQuestions.size();

    activeWindow = backWindow;
    ++windowListChanges;
    recorder->windowListChanged();
    recorder->windowListChanged();
    settleEvents();
    EXPECT_EQ(activeWindowQuestions.size(), asked + 1);
    advance(0.3);
    settleEvents();
    EXPECT_EQ(capturedTabs(), (QStringList{QStringLiteral("12"), QStringLiteral("21")}));

    const qsizetype captureAsked = activeWindowQuestions.size();
    recorder->windowListChanged();
    settleEvents();
    EXPECT_EQ(activeWindowQuestions.size(), captureAsked) << "asked again with nothing changed";
}

TEST_F(RecorderTest, AWindowWhoseActiveTabIsNoWebPageHasNoActiveKey)
{
    GenericTabInfo blank;
    blank.id = QStringLiteral("700:3001:0:Blank");
    blank.ownerPID = 700;
    blank.windowID = 3001;
    blank.url = QStringLiteral("about:blank");
    blank.isSelected = true;
    frontPID = 700;
    activeWindow = 3001;
    recorder->start();
    recorder->ingest(snapshotOf({BrowserTabPreviewTarget::accessibility(blank)}, Completeness::complete));
    EXPECT_TRUE(recorder->activeKeysByWindow().isEmpty());
    EXPECT_TRUE(activeWindowQuestions.isEmpty());
    advance(1);
    EXPECT_TRUE(captured.isEmpty());
}

TEST_F(RecorderTest, ATabMovingIntoAPrivateWindowLosesItsCaptureAndEveryPictureOnDisk)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    ASSERT_EQ(filesOf(docs).size(), 2); // its record and its picture

    // Seen again in a private window while a capture of it runs.
    BrowserTabPreviewTarget hidden = docs;
    hidden.isPrivate = true;
    recorder->captureIfNeeded(docs, 0);
    ASSERT_TRUE(recorder->hasCaptureTask(docs));
    recorder->ingest(snapshotOf({hidden}));
    EXPECT_EQ(cache->removed, QStringList{identityOf(docs)});
    EXPECT_TRUE(filesOf(docs).isEmpty());
    EXPECT_FALSE(store->latestRecord(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);

    // Captured while private: kept in memory only.
    recorder->captureIfNeeded(hidden, 0);
    advance(0.3);
    ASSERT_TRUE(stored(hidden));
    EXPECT_TRUE(stored(hidden)->isPrivate);
    EXPECT_TRUE(filesOf(docs).isEmpty());

    // Back in an ordinary window: only a running capture goes.
    recorder->captureIfNeeded(hidden, 0);
    recorder->ingest(snapshotOf({docs}));
    EXPECT_EQ(cache->removed.size(), 1);
    EXPECT_EQ(recorder->captureCancellations(), 2);
}

TEST_F(RecorderTest, AFrontmostPrivateTabIsCapturedIntoMemoryAndNothingOfItReachesTheFolder)
{
    const BrowserTabPreviewTarget secret =
        chromeTab(frontWindow, QStringLiteral("31"), QStringLiteral("https://shop.example.com/search?q=gift"), true, true);
    recorder->start();
    recorder->ingest(snapshotOf({secret}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(capturedTabs(), QStringList{QStringLiteral("31")});
    ASSERT_TRUE(stored(secret));
    EXPECT_TRUE(stored(secret)->isPrivate);
    const QDir folder(store->directory());
    EXPECT_TRUE(!folder.exists() || folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// MARK: Going away

TEST_F(RecorderTest, ARecorderDestroyedWithWorkPendingLeavesItWithoutEffect)
{
    holdPictures = true;
    chromeSaysActive = false;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    recorder->ingest(snapshotOf({weather}));
    advance(0.3);
    recorder.reset();
    EXPECT_EQ(monitor->monitorCount(), 0);
    advance(10);
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace tab_preview_recorder_tests
} // namespace quaymark
