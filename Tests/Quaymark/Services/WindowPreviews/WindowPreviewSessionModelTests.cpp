#include "Quaymark/Services/WindowPreviews/WindowPreviewSessionFakes.hpp"

#include <QEventLoop>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

using Liveness = WindowPreviewWindowLiveness;

TEST(WindowPreviewSessionOpen, PicksFrontmostThenActiveThenFirstRunning)
{
    struct Case {
        const char* name;
        std::optional<qint32> frontmostPID;
        QString frontmostBundle;
        bool secondIsActive;
        bool firstRunning;
        std::optional<QString> expected;
    };
    const QString first = QStringLiteral("bundle:com.example.Editor");
    const QString second = QStringLiteral("bundle:com.example.Viewer");
    const QList<Case> cases = {
        {"frontmost by pid beats active", 100, {}, true, true, first},
        {"frontmost by bundle when pid differs", 999, QStringLiteral("com.example.Viewer"), false, true, second},
        {"active without frontmost match", 999, {}, true, true, second},
        {"first running otherwise", std::nullopt, {}, false, true, first},
        {"skips entries that are not running", std::nullopt, {}, false, false, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h;
        if (c.frontmostPID) {
            platform::RunningApplication front = SessionHarness::process(*c.frontmostPID, c.frontmostBundle);
            h.frontmost = front;
        }
        RunningAppInfo a = h.editor();
        a.isRunning = c.firstRunning;
        RunningAppInfo b = h.viewer();
        b.isActive = c.secondIsActive;
        h.session->open({a, b});
        EXPECT_EQ(h.session->selectedAppID(), c.expected);
        EXPECT_TRUE(h.session->isPanelOpen());
    }
}

TEST(WindowPreviewSessionOpen, NoRunningEntryClosesTheSession)
{
    SessionHarness h;
    h.session->open({runningApp(QStringLiteral("com.example.Kept"), 0, true, false)});
    EXPECT_FALSE(h.session->isPanelOpen());
    EXPECT_EQ(h.session->selectedAppID(), std::nullopt);
}

TEST(WindowPreviewSessionSelect, TargetCoversEveryProcessOfTheBundle)
{
    SessionHarness h;
    platform::RunningApplication helper = SessionHarness::process(101, QStringLiteral("com.example.Editor"));
    helper.isHidden = true;
    h.running.append(helper);
    const WindowPreviewTarget target = h.session->makeTarget(h.editor());
    EXPECT_EQ(target.processIDs, (QSet<qint32>{100, 101}));
    EXPECT_TRUE(target.isHidden);

    h.session->setPanelOpen(true);
    h.session->select(h.editor(), true);
    EXPECT_EQ(h.events.observedProcessIDs, (QSet<qint32>{100, 101}));

    // A quit application yields an empty target that is still scanned.
    RunningAppInfo gone = runningApp(QStringLiteral("com.example.Gone"), 555);
    EXPECT_TRUE(h.session->makeTarget(gone).processIDs.isEmpty());
}

TEST(WindowPreviewSessionSelect, NewApplicationLoadsThenSettlesOnTheSecondRead)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    h.session->setPanelOpen(true);
    h.session->select(h.editor(), true);

    EXPECT_TRUE(h.session->snapshots().isEmpty());
    EXPECT_TRUE(h.session->isLoading());
    ASSERT_FALSE(h.counts.isEmpty());
    EXPECT_EQ(h.counts.last().second, std::nullopt);

    h.advance(Duration(0));
    EXPECT_EQ(h.scanCount, 1);
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{1, 2}));
    EXPECT_TRUE(h.session->isLoading());
    EXPECT_FALSE(h.session->isInventoryStable());

    h.advance(Duration(119));
    EXPECT_EQ(h.scanCount, 1);
    h.advance(Duration(1));
    EXPECT_EQ(h.scanCount, 2);
    EXPECT_FALSE(h.session->isLoading());
    EXPECT_TRUE(h.session->isInventoryStable());
    EXPECT_EQ(h.counts.last(), std::make_pair(h.editor().id, std::optional<int>(2)));
    EXPECT_EQ(h.events.watchedWindowIDs, (QSet<quint32>{1, 2}));
}

TEST(WindowPreviewSessionSelect, PrewarmedEntryIsUsedWhileFresh)
{
    struct Case {
        Duration sincePrewarm;
        int expectedScansAfterSelect;
        bool stableAtOnce;
    };
    for (const Case& c : {Case{Duration(1999), 0, true}, Case{Duration(2000), 1, false}}) {
        SCOPED_TRACE(c.sincePrewarm.count());
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1)});
        h.setScan(h.viewer(), {windowSnapshot(7, {}, false, 200), windowSnapshot(8, {}, false, 200)});
        h.openSettled(h.editor());
        h.session->prewarm(h.viewer());
        h.advance(Duration(120)); // two reads 0.12 s apart
        const int before = h.scanCount;
        h.advance(c.sincePrewarm);

        h.session->select(h.viewer(), true);
        EXPECT_EQ(h.session->isInventoryStable(), c.stableAtOnce);
        EXPECT_EQ(h.session->isLoading(), !c.stableAtOnce);
        EXPECT_EQ(h.shownIDs(), (QList<quint32>{7, 8}));
        h.advance(Duration(500));
        EXPECT_EQ(h.scanCount - before, c.expectedScansAfterSelect) << "no settle pass after a prewarm";
        EXPECT_TRUE(h.session->isInventoryStable());
        EXPECT_FALSE(h.session->isLoading());
    }
}

TEST(WindowPreviewSessionReconcile, KeepsOrderAppendsNewAndTheWindowInFrontLeads)
{
    struct Case {
        const char* name;
        QList<WindowPreviewSnapshot> published;
        QList<WindowPreviewSnapshot> scanned;
        QSet<quint32> destroyed;
        QList<quint32> expectedIDs;
        std::optional<quint32> expectedCurrent;
    };
    const QList<Case> cases = {
        {"first result as scanned", {}, {windowSnapshot(2), windowSnapshot(1)}, {}, {2, 1}, std::nullopt},
        {"missing window stays in place", {windowSnapshot(1), windowSnapshot(2)}, {windowSnapshot(2)}, {}, {1, 2}, std::nullopt},
        {"new window appended", {windowSnapshot(1)}, {windowSnapshot(3), windowSnapshot(1)}, {}, {1, 3}, std::nullopt},
        {"new window in front leads", {windowSnapshot(1, {}, true), windowSnapshot(2)}, {windowSnapshot(3, {}, true), windowSnapshot(1), windowSnapshot(2)}, {}, {3, 1, 2}, 3},
        {"destroyed filtered from both", {windowSnapshot(1), windowSnapshot(2)}, {windowSnapshot(2), windowSnapshot(5)}, {2, 5}, {1}, std::nullopt},
        {"scan moves the mark", {windowSnapshot(1, {}, true), windowSnapshot(2)}, {windowSnapshot(1), windowSnapshot(2, {}, true)}, {}, {2, 1}, 2},
        {"unmarked scan keeps the mark", {windowSnapshot(2, {}, true), windowSnapshot(1)}, {windowSnapshot(1), windowSnapshot(2)}, {}, {2, 1}, 2},
        {"repeated id counts once", {}, {windowSnapshot(4), windowSnapshot(4)}, {}, {4}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<WindowPreviewSnapshot> result = WindowPreviewSessionModel::reconcile(c.published, c.scanned, c.destroyed);
        QList<quint32> ids;
        std::optional<quint32> current;
        for (const auto& snapshot : result) {
            ids.append(snapshot.id);
            if (snapshot.isCurrentWindow) {
                EXPECT_FALSE(current) << "only one window is current";
                current = snapshot.id;
            }
        }
        EXPECT_EQ(ids, c.expectedIDs);
        EXPECT_EQ(current, c.expectedCurrent);
    }
    // A scanned window replaces the shown one with its new fields.
    const auto updated = WindowPreviewSessionModel::reconcile({windowSnapshot(1, QStringLiteral("Old"))},
                                                              {windowSnapshot(1, QStringLiteral("New"))}, {});
    EXPECT_EQ(updated.value(0).title, QStringLiteral("New"));
}

TEST(WindowPreviewSessionSelect, LateResultsChangeNothing)
{
    enum class Interruption { close, otherSelection };
    for (Interruption interruption : {Interruption::close, Interruption::otherSelection}) {
        SCOPED_TRACE(static_cast<int>(interruption));
        SessionHarness h;
        h.readLatency = Duration(50);
        h.setScan(h.editor(), {windowSnapshot(1)});
        h.session->setPanelOpen(true);
        h.session->select(h.editor(), true);
        h.advance(Duration(10));
        if (interruption == Interruption::close)
            h.session->close();
        else
            h.session->select(h.viewer(), true);
        const auto countsBefore = h.counts.size();
        h.advance(Duration(45)); // the editor's read answers now
        EXPECT_TRUE(h.session->snapshots().isEmpty());
        EXPECT_FALSE(h.session->isInventoryStable());
        for (auto i = countsBefore; i < h.counts.size(); ++i)
            EXPECT_NE(h.counts[i].first, h.editor().id);
        // Nothing was cached either: selecting the editor again starts from an empty list.
        h.session->setPanelOpen(true);
        h.session->select(h.editor(), true);
        EXPECT_TRUE(h.session->snapshots().isEmpty());
    }
}

TEST(WindowPreviewSessionLifecycle, CloseKeepsTheCacheAndDisableForgetsIt)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    h.openSettled(h.editor());
    h.session->close();
    EXPECT_FALSE(h.session->isLoading());
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{1, 2})) << "close keeps the shown list";

    h.setScan(h.editor(), {});
    h.readLatency = Duration(30);
    h.session->open({h.editor()});
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{1, 2})) << "the old list shows at once";

    h.session->disable();
    EXPECT_EQ(h.thumbnails->dropAllCount, 1);
    EXPECT_EQ(h.events.stopCount, 1);
    h.session->open({h.editor()});
    EXPECT_TRUE(h.session->snapshots().isEmpty());
    EXPECT_EQ(h.counts.last().second, std::nullopt);
}

TEST(WindowPreviewSessionRemoval, MissingWindowIsRemovedOnlyAfterFourDestroyedProbes)
{
    struct Case {
        const char* name;
        QList<Liveness> answers;
        bool removed;
        int probes;
    };
    const QList<Case> cases = {
        {"four destroyed", {Liveness::destroyed, Liveness::destroyed, Liveness::destroyed, Liveness::destroyed}, true, 4},
        {"live at first", {Liveness::live}, false, 1},
        {"unknown on the third", {Liveness::destroyed, Liveness::destroyed, Liveness::unknown}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
        h.openSettled(h.editor());
        h.livenessAnswers[2] = c.answers;
        h.setScan(h.editor(), {windowSnapshot(1)});
        h.session->setDrawerVisible(true);
        h.advance(Duration(2000)); // periodic refresh scans without window 2
        const Duration scanAt = h.now();
        EXPECT_EQ(h.shownIDs(), (QList<quint32>{1, 2})) << "kept until confirmed";
        h.advance(Duration(1019));
        EXPECT_TRUE(h.session->isConfirmingRemoval(2) || !c.removed);
        EXPECT_EQ(h.shownIDs().contains(2), true);
        h.advance(Duration(1));
        EXPECT_EQ(h.probeTimes.size(), c.probes);
        EXPECT_EQ(!h.shownIDs().contains(2), c.removed);
        EXPECT_EQ(h.thumbnails->dropped.contains(2), c.removed);
        EXPECT_FALSE(h.session->isConfirmingRemoval(2));
        if (c.removed) {
            EXPECT_EQ(h.probeTimes.last() - scanAt, Duration(1020));
            EXPECT_TRUE(h.session->destroyedWindowIDs().contains(2));
            EXPECT_FALSE(h.events.watchedWindowIDs.contains(2));
        }
    }
}

TEST(WindowPreviewSessionRemoval, NonAuthoritativeScanNeverProbes)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    h.openSettled(h.editor());
    h.setScan(h.editor(), {windowSnapshot(1)}, false);
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::inventoryChanged());
    h.advance(Duration(2000));
    EXPECT_TRUE(h.probeTimes.isEmpty());
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{1, 2}));
}

// A new title changes the one card: no scan of the application and no read of any window, and the
// drawer is told of that window alone, not of a new state; a window the drawer does not list, a
// closed panel or a title the card already has change nothing.
TEST(WindowPreviewSessionEvents, ARetitledWindowChangesItsOwnCardAlone)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1, QStringLiteral("Report.txt")), windowSnapshot(2, QStringLiteral("Notes"))});
    h.openSettled(h.editor());
    const int scans = h.scanCount;
    const qsizetype reads = h.windowReadTimes.size();
    const auto titles = [&] {
        QStringList shown;
        for (const WindowPreviewSnapshot& snapshot : h.session->snapshots())
            shown.append(snapshot.title);
        return shown;
    };
    QSignalSpy changed(h.session.get(), &WindowPreviewSessionModel::stateChanged);
    QSignalSpy retitled(h.session.get(), &WindowPreviewSessionModel::windowRetitled);

    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(2, QStringLiteral("Notes - draft")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Report.txt"), QStringLiteral("Notes - draft")}));
    ASSERT_EQ(retitled.size(), 1);
    EXPECT_EQ(retitled.at(0).at(0).value<quint32>(), 2u);
    EXPECT_EQ(changed.size(), 0);
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(2, QStringLiteral("Notes - draft")));
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(7, QStringLiteral("Elsewhere")));
    EXPECT_EQ(retitled.size(), 1) << "the same title, or a window not listed";
    EXPECT_EQ(changed.size(), 0);
    h.advance(Duration(100));
    EXPECT_EQ(h.scanCount, scans);
    EXPECT_EQ(h.windowReadTimes.size(), reads);

    h.session->setPanelOpen(false);
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowRetitled(1, QStringLiteral("Later")));
    EXPECT_FALSE(titles().contains(QStringLiteral("Later")));
}

TEST(WindowPreviewSessionSpaces, NoRemovalDuringATransitionAndOneRefreshAfterTheLastEvent)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    h.openSettled(h.editor());
    h.livenessAnswers[2] = {Liveness::destroyed, Liveness::destroyed, Liveness::destroyed, Liveness::destroyed};
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowOrderedOut(2, false));
    EXPECT_TRUE(h.session->isConfirmingRemoval(2));
    h.advance(Duration(100));
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowOrderedOut(1, true));
    EXPECT_FALSE(h.session->isConfirmingRemoval(2)) << "a Space change ends pending confirmations";
    h.advance(Duration(300));
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::spaceTransition());
    h.setScan(h.editor(), {windowSnapshot(1)});
    const int scans = h.scanCount;
    h.advance(Duration(599));
    EXPECT_EQ(h.scanCount, scans);
    EXPECT_TRUE(h.session->isSpaceTransitioning());
    EXPECT_EQ(h.probeTimes.size(), 1) << "only the probe before the Space change";
    EXPECT_TRUE(h.shownIDs().contains(2));
    h.advance(Duration(1));
    EXPECT_EQ(h.scanCount, scans + 1);
    EXPECT_FALSE(h.session->isSpaceTransitioning());
    // The refresh after the transition missed window 2 and starts a new confirmation.
    EXPECT_TRUE(h.session->isConfirmingRemoval(2));
    EXPECT_EQ(h.probeTimes.size(), 2);
}

TEST(WindowPreviewSessionDiscovery, CreatedWindowIsFoundBySingleReads)
{
    struct Case {
        const char* name;
        std::optional<Duration> readableAfter;
        QList<Duration> expectedReads;
        bool found;
    };
    const QList<Case> cases = {
        {"readable after 100 ms", Duration(100), {Duration(0), Duration(25), Duration(85), Duration(205)}, true},
        {"never readable", std::nullopt, {Duration(0), Duration(25), Duration(85), Duration(205), Duration(455)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1, {}, true)});
        h.openSettled(h.editor());
        const Duration start = h.now();
        if (c.readableAfter) {
            h.readableAfter[9] = start + *c.readableAfter;
            h.readableWindows[9] = windowSnapshot(9, QStringLiteral("New"), true);
        }
        h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowCreated(9));
        EXPECT_TRUE(h.events.watchedWindowIDs.contains(9));
        h.advance(Duration(1000));
        QList<Duration> reads;
        for (Duration at : h.windowReadTimes)
            reads.append(at - start);
        EXPECT_EQ(reads, c.expectedReads);
        EXPECT_FALSE(h.session->isDiscovering(9));
        EXPECT_EQ(h.shownIDs().contains(9), c.found);
        if (c.found) {
            // The found window is in front: it takes the mark and leads.
            EXPECT_EQ(h.shownIDs(), (QList<quint32>{9, 1}));
            EXPECT_TRUE(h.session->snapshots().value(0).isCurrentWindow);
            EXPECT_FALSE(h.session->snapshots().value(1).isCurrentWindow);
            EXPECT_EQ(h.counts.last().second, std::optional<int>(2));
        }
    }
}

// Cards the drawer has shown keep their order, but a window that comes in front leads them, found
// by its own event while the drawer shows or by the scan of the drawer's next showing.
TEST(WindowPreviewSessionOrder, AWindowThatComesInFrontLeadsTheShownCards)
{
    enum class Found { byItsEvent, byTheNextShowing, byItsFocus };
    const struct {
        const char* name;
        Found found;
    } cases[] = {{"its event while shown", Found::byItsEvent}, {"the next showing's scan", Found::byTheNextShowing},
                 {"found behind, then focused", Found::byItsFocus}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1, {}, true), windowSnapshot(2)});
        h.openSettled(h.editor());
        h.session->setDrawerVisible(true);
        ASSERT_EQ(h.shownIDs(), (QList<quint32>{1, 2}));
        // Window 9 opens in front; the next scans list it first, as the window server does.
        h.setScan(h.editor(), {windowSnapshot(9, {}, true), windowSnapshot(1), windowSnapshot(2)});
        switch (c.found) {
        case Found::byItsEvent:
            h.readableAfter[9] = h.now();
            h.readableWindows[9] = windowSnapshot(9, {}, true);
            h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowCreated(9));
            h.advance(Duration(100));
            break;
        case Found::byTheNextShowing:
            h.session->setDrawerVisible(false);
            h.session->close();
            h.session->open({h.editor()});
            h.advance(Duration(500));
            break;
        case Found::byItsFocus:
            h.setScan(h.editor(), {windowSnapshot(1, {}, true), windowSnapshot(2), windowSnapshot(9)});
            h.readableAfter[9] = h.now();
            h.readableWindows[9] = windowSnapshot(9);
            h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowCreated(9));
            h.advance(Duration(100));
            ASSERT_EQ(h.shownIDs(), (QList<quint32>{1, 2, 9})) << "behind the others, it follows them";
            h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowFocused(9));
            h.setScan(h.editor(), {windowSnapshot(9, {}, true), windowSnapshot(1), windowSnapshot(2)});
            break;
        }
        EXPECT_EQ(h.shownIDs(), (QList<quint32>{9, 1, 2}));
        EXPECT_TRUE(h.session->snapshots().value(0).isCurrentWindow);
        // The periodic refresh of the shown drawer keeps that order.
        h.session->setDrawerVisible(true);
        h.advance(Duration(5000));
        EXPECT_EQ(h.shownIDs(), (QList<quint32>{9, 1, 2}));
    }
}

TEST(WindowPreviewSessionEvents, DestroyedAndFocusEvents)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1, {}, true), windowSnapshot(2), windowSnapshot(3)});
    h.openSettled(h.editor());

    // Without an ID: one refresh 80 ms after the last of a burst.
    const int scans = h.scanCount;
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowDestroyed(std::nullopt));
    h.advance(Duration(50));
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowDestroyed(std::nullopt));
    h.advance(Duration(79));
    EXPECT_EQ(h.scanCount, scans);
    h.advance(Duration(1));
    EXPECT_EQ(h.scanCount, scans + 1);

    h.session->close();
    // With an ID the card goes at once, also while the panel is closed.
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowDestroyed(3u));
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{1, 2}));
    // Focus moves the mark while closed, the window in front leads, and the cache follows.
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowFocused(2));
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{2, 1}));
    EXPECT_TRUE(h.session->snapshots().value(0).isCurrentWindow);
    EXPECT_FALSE(h.session->snapshots().value(1).isCurrentWindow);
    // A created window while closed is only watched.
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowCreated(12));
    EXPECT_TRUE(h.events.watchedWindowIDs.contains(12));
    EXPECT_FALSE(h.session->isDiscovering(12));

    h.readLatency = Duration(30);
    h.session->open({h.editor()});
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{2, 1}));
    EXPECT_TRUE(h.session->snapshots().value(0).isCurrentWindow);
    // Window 3 stays out of results until a scan that sees everything says otherwise.
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2), windowSnapshot(3)}, false);
    h.advance(Duration(500));
    EXPECT_EQ(h.shownIDs(), (QList<quint32>{2, 1}));
}

TEST(WindowPreviewSessionThumbnails, PassesStartAtMostTwoCapturesAndGoRound)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2), windowSnapshot(3)});
    h.openSettled(h.editor());
    h.thumbnails->captureTime = Duration(1500);
    for (quint32 id : {1u, 2u, 3u})
        h.thumbnails->images[id] = filledImage(Qt::red);
    for (const auto& snapshot : h.session->snapshots())
        h.session->thumbnailDidAppear(snapshot); // drawer hidden: no request yet
    EXPECT_EQ(h.thumbnails->captureCount, 0);

    h.session->setDrawerVisible(true);
    EXPECT_EQ(h.thumbnails->captured, (QList<quint32>{1, 2}));
    h.advance(Duration(1000)); // second pass: both slots busy
    EXPECT_EQ(h.thumbnails->captureCount, 2);
    h.advance(Duration(1000)); // the captures ended at 1.5 s; this pass continues with the third card
    EXPECT_EQ(h.thumbnails->captured.mid(0, 3), (QList<quint32>{1, 2, 3}));
    EXPECT_LE(h.session->runningThumbnailCaptures(), 2);
    EXPECT_TRUE(h.session->thumbnails().contains(1));
    EXPECT_TRUE(h.session->thumbnails().contains(2));
}

TEST(WindowPreviewSessionThumbnails, FreshCacheAnswersAndLeftWindowsDropTheirPictures)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    h.openSettled(h.editor());
    const QImage cached = filledImage(Qt::blue);
    h.thumbnails->cache[1] = WindowThumbnailCachedImage{cached, false};
    h.thumbnails->cache[2] = WindowThumbnailCachedImage{filledImage(Qt::green), true};

    h.session->requestThumbnail(h.session->snapshots()[0], false);
    EXPECT_EQ(h.thumbnails->captureCount, 0) << "a fresh cached picture is reused";
    EXPECT_EQ(h.session->thumbnails().value(1).cacheKey(), cached.cacheKey());
    h.thumbnails->images[2] = filledImage(Qt::yellow);
    h.session->requestThumbnail(h.session->snapshots()[1], false);
    EXPECT_EQ(h.thumbnails->captureCount, 1) << "a stale one is captured again";
    EXPECT_EQ(h.session->thumbnails().value(2).pixelColor(0, 0), QColor(Qt::yellow));

    h.setScan(h.editor(), {windowSnapshot(1)});
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowDestroyed(2u));
    EXPECT_FALSE(h.session->thumbnails().contains(2));
    EXPECT_TRUE(h.session->thumbnails().contains(1));
}

TEST(WindowPreviewSessionActions, SuccessRefreshesOnItsScheduleAndFailureBeeps)
{
    struct Case {
        WindowPreviewAction action;
        bool succeeds;
        QList<Duration> expectedScans; // after the action answered
        int beeps;
    };
    const QList<Case> cases = {
        {WindowPreviewAction::close, true, {Duration(80), Duration(280), Duration(780)}, 0},
        {WindowPreviewAction::minimize, true, {Duration(80)}, 0},
        {WindowPreviewAction::toggleFullscreen, true, {Duration(80)}, 0},
        {WindowPreviewAction::close, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.action).toStdString() + (c.succeeds ? " ok" : " fails"));
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1)});
        h.openSettled(h.editor());
        h.actionAnswer = c.succeeds;
        h.scanTimes.clear();
        h.session->perform(c.action, h.session->snapshots()[0]);
        h.advance(Duration(10));
        const Duration answered = h.now();
        const std::optional<WindowPreviewActionFailure> failure =
            c.succeeds ? std::nullopt : std::optional(WindowPreviewActionFailure{1, c.action, false, false});
        EXPECT_EQ(h.session->actionFailure(), failure);
        h.advance(Duration(1500));
        QList<Duration> scans;
        for (Duration at : h.scanTimes)
            scans.append(at - answered);
        EXPECT_EQ(scans, c.expectedScans);
        EXPECT_EQ(h.beeps, c.beeps);
        EXPECT_EQ(h.actions, QList<WindowPreviewAction>{c.action});
    }
    SessionHarness h;
    h.openSettled(h.editor());
    h.session->perform(WindowPreviewAction::close, windowSnapshot(42));
    EXPECT_TRUE(h.actions.isEmpty()) << "a window that is not listed is left alone";
}

TEST(WindowPreviewSessionActions, ANewWindowOfTheShownApplicationReloadsAtOnceThenOnItsScheduleAndOfAnotherNothing)
{
    struct Case {
        const char* name;
        bool panelOpen;
        bool ofTheShownApplication;
        QList<Duration> expectedScans; // after the new window was reported
    };
    // The three later reads are 0.06 s, 0.15 s and 0.3 s apart, each after the one before.
    const Case cases[] = {
        {"the shown application", true, true, {Duration(0), Duration(60), Duration(210), Duration(510)}},
        {"another application", true, false, {}},
        {"a closed drawer", false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1)});
        h.openSettled(h.editor());
        if (!c.panelOpen)
            h.session->setPanelOpen(false);
        h.advance(Duration(3000));
        h.scanTimes.clear();
        const Duration reported = h.now();
        h.session->refreshAfterNewWindow(c.ofTheShownApplication ? h.editor().id : h.viewer().id);
        h.advance(Duration(1000));
        QList<Duration> scans;
        for (Duration at : h.scanTimes)
            scans.append(at - reported);
        EXPECT_EQ(scans, c.expectedScans);
    }
}

TEST(WindowPreviewSessionActivation, UntrustedProcessGoesThroughThePermissionFlow)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
    h.openSettled(h.editor());
    h.trusted = false;
    h.session->activate(h.session->snapshots()[1]);
    EXPECT_TRUE(h.activated.isEmpty());
    ASSERT_EQ(h.permissionRequests.size(), 1);
    const PermissionActionRequest& request = h.permissionRequests[0];
    EXPECT_EQ(request.featureName, QStringLiteral("Activate Window"));
    ASSERT_EQ(request.permissions.size(), 1);
    EXPECT_EQ(request.permissions[0], QuaymarkPermission::accessibility());
    EXPECT_TRUE(request.isStillValid());
    h.session->recordLifecycleEvent(WindowPreviewLifecycleEvent::windowDestroyed(2u));
    EXPECT_FALSE(request.isStillValid()) << "the window left the list";
    request.action();
    EXPECT_EQ(h.activated, QList<quint32>{2});
}

TEST(WindowPreviewSessionActivation, OutcomesRemoveOrRefresh)
{
    struct Case {
        WindowPreviewActivationOutcome outcome;
        bool removed;
        int extraScans;
    };
    const QList<Case> cases = {
        {WindowPreviewActivationOutcome::windowMissing, true, 0},
        {WindowPreviewActivationOutcome::unverified, false, 1},
        {WindowPreviewActivationOutcome::verified, false, 0},
        {WindowPreviewActivationOutcome::cancelled, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        SessionHarness h;
        h.setScan(h.editor(), {windowSnapshot(1), windowSnapshot(2)});
        h.openSettled(h.editor());
        h.activationAnswer = c.outcome;
        const int scans = h.scanCount;
        h.session->activate(h.session->snapshots()[1]);
        h.advance(Duration(10));
        EXPECT_EQ(!h.shownIDs().contains(2), c.removed);
        EXPECT_EQ(h.scanCount - scans, c.extraScans);
        // removed without waiting for probes, and still watched
        EXPECT_TRUE(h.probeTimes.isEmpty());
    }
}

TEST(WindowPreviewSessionDrawer, VisibilityRunsThePeriodicRefreshOnlyOnChange)
{
    SessionHarness h;
    h.setScan(h.editor(), {windowSnapshot(1)});
    h.openSettled(h.editor());
    h.session->setDrawerVisible(true);
    EXPECT_TRUE(h.session->hasPresentedDrawer());
    const int scans = h.scanCount;
    h.advance(Duration(1500));
    h.session->setDrawerVisible(true); // same value: the loop is not restarted
    h.advance(Duration(500));
    EXPECT_EQ(h.scanCount, scans + 1);
    h.advance(Duration(2000));
    EXPECT_EQ(h.scanCount, scans + 2);
    h.session->setDrawerVisible(false);
    h.advance(Duration(6000));
    EXPECT_EQ(h.scanCount, scans + 2);

    // Reopening the hidden drawer for the same application reloads it.
    h.session->refreshForDrawerReopen();
    h.advance(Duration(0));
    EXPECT_EQ(h.scanCount, scans + 3);
}

TEST(WindowPreviewSessionThreads, ScansRunOffTheMainThreadAndPublishOnIt)
{
    ManualScheduler scheduler;
    std::atomic<bool> readOffMain{false};
    WindowPreviewSessionModel::Dependencies deps;
    deps.scheduler = &scheduler; // no executor: the thread pool
    deps.inventoryReader = [&readOffMain](const WindowPreviewTarget&) {
        readOffMain = QThread::currentThread() != QCoreApplication::instance()->thread();
        return WindowPreviewInventoryScan{{windowSnapshot(1)}, true, {}};
    };
    WindowPreviewSessionModel session(std::move(deps));
    bool publishedOnMain = false;
    QEventLoop loop;
    QObject::connect(&session, &WindowPreviewSessionControl::stateChanged, &loop, [&] {
        if (session.snapshots().isEmpty())
            return;
        publishedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        loop.quit();
    });
    session.setPanelOpen(true);
    session.select(runningApp(QStringLiteral("com.example.Editor"), 100), true);
    if (session.snapshots().isEmpty())
        loop.exec();
    EXPECT_TRUE(readOffMain);
    EXPECT_TRUE(publishedOnMain);
    EXPECT_EQ(session.snapshots().size(), 1);
}

} // namespace
