#include "BrowserTabPreviewRecorderFixture.hpp"

namespace quaymark {
namespace tab_preview_recorder_tests {

// MARK: When the frontmost window's tab is captured

TEST_F(RecorderTest, TheFrontmostWindowsNewlyActiveTabIsCapturedAfterItsWaitAndStored)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather}, Completeness::complete));
    EXPECT_EQ(activeWindowQuestions, (QList<QSet<quint32>>{{frontWindow, backWindow}}));
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    EXPECT_FALSE(recorder->hasCaptureTask(weather));
    advance(0.299);
    EXPECT_TRUE(captured.isEmpty());
    advance(0.001);
    EXPECT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});
    EXPECT_EQ(chromeActiveAsked, QStringList{QStringLiteral("12")});
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    ASSERT_TRUE(stored(docs));
    EXPECT_EQ(QColor(stored(docs)->image.pixel(2, 2)), pictureColour);
    const BrowserTabPreviewCache::Stats stats = store->stats();
    EXPECT_TRUE(logLines.contains(QStringLiteral("Captured active browser tab preview of %1 (https://doc.qt.io/qwidget) in 300.0 ms; "
                                                 "cache hits 0, misses 0, cache %2 entries / %3 bytes")
                                      .arg(identityOf(docs))
                                      .arg(stats.count)
                                      .arg(stats.cost)));
    EXPECT_EQ(stats.count, 1);
}

TEST_F(RecorderTest, AnUnchangedActiveTabIsNotCapturedAgainButATabSwitchIs)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(0.3);
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(20);
    EXPECT_EQ(capturedTabs(), QStringList{QStringLiteral("12")});

    recorder->ingest(snapshotOf({docsInactive, issuesActive}, Completeness::complete));
    advance(0.3);
    EXPECT_EQ(capturedTabs(), (QStringList{QStringLiteral("12"), QStringLiteral("11")}));

    // A switch in a window that is not the front one captures nothing.
    const BrowserTabPreviewTarget otherTab = chromeTab(backWindow, QStringLiteral("22"), QStringLiteral("https://video.example.com/"));
    recorder->ingest(snapshotOf({weather}));
    recorder->ingest(snapshotOf({chromeTab(backWindow, QStringLiteral("21"), QStringLiteral("https://weather.example.com/"), false),
                                 otherTab}));
    advance(1);
    EXPECT_EQ(captured.size(), 2);
}

TEST_F(RecorderTest, ARetitledTabIsCapturedAtMostOncePer15Seconds)
{
    const auto titled = [](const QString& title) {
        return chromeTab(frontWindow, QStringLiteral("12"), QStringLiteral("https://doc.qt.io/qwidget"), true, false, title);
    };
    recorder->start();
    recorder->ingest(snapshotOf({titled(QStringLiteral("A"))}));
    advance(1);
    recorder->ingest(snapshotOf({titled(QStringLiteral("B"))}));
    advance(1);
    EXPECT_EQ(captured.size(), 2);
    // The second change within 15 s of the first title capture is left alone.
    advance(12.699);
    recorder->ingest(snapshotOf({titled(QStringLiteral("C"))}));
    advance(1);
    EXPECT_EQ(captured.size(), 2);
    advance(0.301); // 15 s after the first title capture
    recorder->ingest(snapshotOf({titled(QStringLiteral("D"))}));
    advance(1);
    EXPECT_EQ(captured.size(), 3);
}

// A capture at 0 s, then scrolling; a snapshot after the given time decides.
struct ScrollCase {
    const char* name;
    double scrollAt;   // seconds after the capture request
    double snapshotAt; // seconds after the capture request
    bool captures;
};

class ScrollRule : public RecorderTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollRule, AScrolledPageIsCapturedOnceScrollingSettledAndTheLastRequestIsOldEnough)
{
    const ScrollCase& c = GetParam();
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    if (c.scrollAt >= 0) {
        advance(c.scrollAt);
        scroll();
        advance(c.snapshotAt - c.scrollAt);
    } else {
        advance(c.snapshotAt);
    }
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(captured.size(), c.captures ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollRule,
                         ::testing::Values(ScrollCase{"SettledAndOld", 10, 15, true},
                                           ScrollCase{"ExactlyTwoSecondsAfterScrolling", 13, 15, true},
                                           ScrollCase{"StillScrolling", 14, 15.999, false},
                                           ScrollCase{"RequestTooRecent", 5, 14.999, false},
                                           ScrollCase{"ScrolledDuringTheFirstWait", 0.1, 30, true},
                                           ScrollCase{"NeverScrolled", -1, 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, ScrollingMarksEveryActivePageOfTheFrontmostBrowserOnly)
{
    const BrowserTabPreviewTarget elsewhere = chromeTab(3101, QStringLiteral("101"), QStringLiteral("https://calendar.example.com/"),
                                                        true, false, QStringLiteral("Week"), otherPID);
    frontPID = otherPID;
    activeWindow = std::nullopt;
    recorder->start();
    recorder->ingest(snapshotOf({docs, weather, elsewhere}, Completeness::complete));
    frontPID = chromePID;
    advance(1);
    scroll();
    EXPECT_EQ(QSet<QString>(recorder->lastScrollAtByIdentity().keyBegin(), recorder->lastScrollAtByIdentity().keyEnd()),
              (QSet<QString>{identityOf(docs), identityOf(weather)}));
    EXPECT_EQ(recorder->lastScrollAtByIdentity().value(identityOf(docs)), seconds(1));

    // Nothing is marked while waiting for the permission.
    recorder->stop(false);
    makeRecorder(false);
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    scroll();
    EXPECT_TRUE(recorder->lastScrollAtByIdentity().isEmpty());
}

// MARK: Requests that do nothing

struct GuardCase {
    const char* name;
    std::function<void(RecorderTest&, BrowserTabPreviewTarget&)> arrange;
};

class CaptureGuards : public RecorderTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CaptureGuards, ARequestThatFailsAGuardStartsNoCapture)
{
    frontPID = otherPID;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    frontPID = chromePID;
    BrowserTabPreviewTarget target = docs;
    GetParam().arrange(*this, target);
    recorder->captureIfNeeded(target, 0);
    EXPECT_FALSE(recorder->hasCaptureTask(target));
    EXPECT_FALSE(recorder->lastCaptureRequestAtByIdentity().contains(identityOf(target)));
    advance(1);
    EXPECT_TRUE(captured.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureGuards,
    ::testing::Values(GuardCase{"Stopped", [](RecorderTest& t, BrowserTabPreviewTarget&) { t.recorder->stop(false); }},
                      GuardCase{"NoPermission",
                                [](RecorderTest& t, BrowserTabPreviewTarget&) { t.recorder->applyScreenRecordingEffective(false); }},
                      GuardCase{"NoFrontmostApplication", [](RecorderTest& t, BrowserTabPreviewTarget&) { t.frontPID.reset(); }},
                      GuardCase{"AnotherApplicationFrontmost", [](RecorderTest& t, BrowserTabPreviewTarget&) { t.frontPID = otherPID; }},
                      GuardCase{"InactiveTab", [](RecorderTest&, BrowserTabPreviewTarget& target) { target.isActive = false; }},
                      GuardCase{"NotAWebPage",
                                [](RecorderTest&, BrowserTabPreviewTarget& target) {
                                    GenericTabInfo tab;
                                    tab.id = QStringLiteral("512:2101:0:Mail");
                                    tab.ownerPID = chromePID;
                                    tab.windowID = frontWindow;
                                    tab.url = QStringLiteral("mailto:x@example.com");
                                    tab.isSelected = true;
                                    target = BrowserTabPreviewTarget::accessibility(tab);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, ASecondRequestWhileTheFirstRunsIsDroppedAndCallersWaitForTheRunningOne)
{
    recorder->start();
    recorder->captureIfNeeded(docs, 0); // not yet known as the window's active tab
    advance(0.3);
    EXPECT_TRUE(captured.isEmpty());
    EXPECT_EQ(recorder->captureCancellations(), 1);

    holdPictures = true;
    recorder->ingest(snapshotOf({docs}));
    recorder->captureIfNeeded(docs, 0);
    EXPECT_EQ(recorder->captureTaskCount(), 1);
    bool waited = false;
    const auto waitForIt = [](BrowserTabPreviewRecorder& r, BrowserTabPreviewTarget target, bool& flag) -> QCoro::Task<void> {
        QCoro::Task<void> running = r.captureTask(std::move(target));
        co_await running;
        flag = true;
    };
    QCoro::Task<void> waiting = waitForIt(*recorder, docs, waited);
    advance(0.3);
    ASSERT_EQ(captured.size(), 1);
    EXPECT_FALSE(waited);
    heldPictures.back()->resolve(pagePicture(Qt::darkCyan));
    ASSERT_TRUE(::waitUntil([&] { return waited; }));
    // The caller resumes once the picture is in the cache.
    EXPECT_TRUE(stored(docs));
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
}

// MARK: Captures that end late

TEST_F(RecorderTest, ATabSwitchedAwayFromDuringTheWaitIsNeverCaptured)
{
    recorder->start();
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(0.2);
    recorder->ingest(snapshotOf({docsInactive, issuesActive}, Completeness::complete));
    advance(0.1);
    EXPECT_EQ(recorder->captureCancellations(), 1);
    EXPECT_TRUE(capturedTabs().filter(QStringLiteral("12")).isEmpty());
    advance(0.2);
    EXPECT_EQ(capturedTabs(), QStringList{QStringLiteral("11")});
}

// Something that happens while the picture is being taken; the picture that arrives then is dropped.
struct LateCase {
    const char* name;
    std::function<void(RecorderTest&)> meanwhile;
};

class LateCapture : public RecorderTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateCapture, APictureThatArrivesAfterItsCaptureStoppedBeingCurrentIsDropped)
{
    holdPictures = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs, issues}, Completeness::complete));
    advance(0.3);
    ASSERT_EQ(heldPictures.size(), 1u);
    GetParam().meanwhile(*this);
    heldPictures.front()->resolve(pagePicture(Qt::darkCyan));
    ASSERT_TRUE(::waitUntil([&] { return !logLines.filter(QStringLiteral(" cancelled after ")).isEmpty(); }));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Browser tab preview capture of %1 cancelled after 300.0 ms").arg(identityOf(docs))));
    EXPECT_FALSE(store->latestRecord(docs));
    EXPECT_EQ(recorder->captureCancellations(), 1);
    EXPECT_EQ(recorder->captureFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateCapture,
    ::testing::Values(LateCase{"TabSwitched",
                               [](RecorderTest& t) {
                                   t.recorder->ingest(snapshotOf({t.docsInactive, t.issuesActive}, Completeness::complete));
                               }},
                      LateCase{"Stopped", [](RecorderTest& t) { t.recorder->stop(false); }},
                      LateCase{"StoppedAndStartedAgain",
                               [](RecorderTest& t) {
                                   t.recorder->stop(false);
                                   t.recorder->start();
                                   t.frontPID = otherPID;
                                   t.recorder->ingest(snapshotOf({t.docs}, Completeness::complete));
                                   t.frontPID = chromePID;
                               }},
                      LateCase{"PermissionLost", [](RecorderTest& t) { t.recorder->applyScreenRecordingEffective(false); }},
                      LateCase{"BrowserLeftTheFront", [](RecorderTest& t) { t.frontPID = otherPID; }}),
    [](const auto& info) { return std::string(info.param.name); });

// MARK: Tabs of one title in one window

// The window shows `shownFirst` when the tab come to front is first taken, `shownLater` from a
// second on; the tab before it was taken showing the third tab's page.
enum class Before {
    stored,    // the tab before was taken and stored
    cancelled, // it left the front while its picture was taken
    stopped,   // its address came while its picture was taken, which stopped that capture
    // it was taken and stored after the second tab was, whose page the window still shows
    storedAfterAnother,
    never, // it left the front before its wait ended: no picture of it was ever taken
};
struct AlikeCase {
    const char* name;
    Before before;
    QColor shownFirst;
    QColor shownLater;
    QColor kept;
    QList<double> takenAt; // seconds after the switch
};

class AlikeTabs : public RecorderTest, public ::testing::WithParamInterface<AlikeCase> {
public:
    static constexpr quint32 window = frontWindow;
    BrowserTabPreviewTarget alikeTab(int index, bool active, const std::optional<QString>& url) const
    {
        GenericTabInfo tab;
        tab.id = GenericTabInfo::makeID(chromePID, window, index, QStringLiteral("Harbour Notes"));
        tab.ownerPID = chromePID;
        tab.windowID = window;
        tab.windowFrame = QRectF(0, 0, 800, 600);
        tab.index = index;
        tab.title = QStringLiteral("Harbour Notes");
        tab.url = url;
        tab.bundleIdentifier = QStringLiteral("firefox-esr");
        tab.element = QStringLiteral("@:1.3/tab/%1").arg(index);
        tab.isSelected = active;
        return BrowserTabPreviewTarget::accessibility(tab);
    }
    QList<BrowserTabPreviewTarget> strip(int active, bool thirdAddressKnown = true) const
    {
        return {alikeTab(0, active == 0, QStringLiteral("http://127.0.0.1/harbour")),
                alikeTab(1, active == 1, QStringLiteral("http://127.0.0.1/harbour-again")),
                alikeTab(2, active == 2, thirdAddressKnown ? std::optional(QStringLiteral("http://127.0.0.1/harbour-third")) : std::nullopt)};
    }
};

TEST_P(AlikeTabs, ATabComeToFrontNeverKeepsThePictureTheWindowStillShowedOfTheTabBefore)
{
    const AlikeCase& c = GetParam();
    const QColor third(0x96, 0x3c, 0xb4);
    recorder->start();
    if (c.before == Before::storedAfterAnother) {
        pictureColour = c.shownFirst;
        recorder->ingest(snapshotOf(strip(1), Completeness::complete));
        advance(0.3);
        ASSERT_TRUE(stored(strip(1)[1]));
    }
    pictureColour = third;
    holdPictures = c.before == Before::cancelled || c.before == Before::stopped;
    recorder->ingest(snapshotOf(strip(2, c.before != Before::stopped), Completeness::complete));
    advance(c.before == Before::never ? 0.1 : 0.3);
    if (c.before == Before::never) {
        recorder->ingest(snapshotOf(strip(0), Completeness::complete));
        EXPECT_TRUE(captureTimes.isEmpty()) << "the third tab was never taken";
    } else if (holdPictures) {
        ASSERT_EQ(heldPictures.size(), 1u);
        holdPictures = false;
        recorder->ingest(snapshotOf(strip(0), Completeness::complete));
        heldPictures.front()->resolve(pagePicture(third));
        ASSERT_TRUE(::waitUntil([&] { return recorder->captureCancellations() == 1; }));
        EXPECT_FALSE(stored(strip(2)[2]));
    } else {
        ASSERT_TRUE(stored(strip(2)[2]));
        recorder->ingest(snapshotOf(strip(0), Completeness::complete));
    }
    const Duration switched = scheduler.clock().monotonic();
    const qsizetype before = captureTimes.size();
    pictureColour = c.shownFirst;
    advance(1);
    pictureColour = c.shownLater;
    advance(20);
    QList<double> takenAt;
    for (qsizetype i = before; i < captureTimes.size(); ++i)
        takenAt.append(std::chrono::duration<double>(captureTimes[i] - switched).count());
    EXPECT_EQ(takenAt, c.takenAt);
    const std::optional<BrowserTabPreviewRecord> kept = stored(strip(0)[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(QColor(kept->image.pixel(2, 2)), c.kept);
    EXPECT_TRUE(recorder->blankRetryCountByIdentity().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlikeTabs,
    ::testing::Values(
        // The window repaints a moment after the tree: the first picture is the tab before's.
        AlikeCase{"RepaintedLate", Before::stored, QColor(0x96, 0x3c, 0xb4), QColor(0xc8, 0x3c, 0x3c), QColor(0xc8, 0x3c, 0x3c), {0.3, 3.6}},
        AlikeCase{"RepaintedLateAfterACancelledCapture", Before::cancelled, QColor(0x96, 0x3c, 0xb4), QColor(0xc8, 0x3c, 0x3c),
                  QColor(0xc8, 0x3c, 0x3c), {0.3, 3.6}},
        AlikeCase{"RepaintedLateAfterAStoppedCapture", Before::stopped, QColor(0x96, 0x3c, 0xb4), QColor(0xc8, 0x3c, 0x3c),
                  QColor(0xc8, 0x3c, 0x3c), {0.3, 3.6}},
        // The window still shows the page of a tab in front before the last one.
        AlikeCase{"RepaintedLateShowingAnEarlierTab", Before::storedAfterAnother, QColor(0xc8, 0xa0, 0x28), QColor(0xc8, 0x3c, 0x3c),
                  QColor(0xc8, 0x3c, 0x3c), {0.3, 3.6}},
        // The tab before was never pictured: nothing tells its page apart, so the first picture
        // is taken again.
        AlikeCase{"RepaintedLateAfterATabNeverPictured", Before::never, QColor(0x96, 0x3c, 0xb4), QColor(0xc8, 0x3c, 0x3c),
                  QColor(0xc8, 0x3c, 0x3c), {0.3, 3.6}},
        AlikeCase{"RepaintedAtOnceAfterATabNeverPictured", Before::never, QColor(0xc8, 0x3c, 0x3c), QColor(0xc8, 0x3c, 0x3c),
                  QColor(0xc8, 0x3c, 0x3c), {0.3, 3.6}},
        AlikeCase{"RepaintedAtOnce", Before::stored, QColor(0xc8, 0x3c, 0x3c), QColor(0xc8, 0x3c, 0x3c), QColor(0xc8, 0x3c, 0x3c), {0.3}},
        // A page that looks as the one before it (a copy of it) is kept after two more looks.
        AlikeCase{"LooksAsTheTabBefore", Before::stored, QColor(0x96, 0x3c, 0xb4), QColor(0x96, 0x3c, 0xb4), QColor(0x96, 0x3c, 0xb4),
                  {0.3, 3.6, 6.9}}),
    [](const auto& info) { return std::string(info.param.name); });

// The drawer looks at the tab come to front while the browser is not in front (the panel took it
// for the click on the tab's row): where the window still shows the tab before, that look keeps
// nothing, and a later look keeps the page the window shows then; a page that looks as the tab
// before (a copy of it) is kept at the third look, as the recorder's own capture keeps it.
TEST_F(AlikeTabs, TheDrawersLookAtATabComeToFrontNeverKeepsThePictureOfTheTabBefore)
{
    const QColor third(0x96, 0x3c, 0xb4);
    const QColor own(0xc8, 0x3c, 0x3c);
    const auto ask = [](BrowserTabPreviewRecorder& r, BrowserTabPreviewTarget target,
                        std::optional<QImage>& out) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QImage>> asking = r.captureVisibleTabIfMissing(std::move(target));
        out = co_await asking;
    };
    const struct {
        const char* name;
        QList<QColor> shown; // what the window shows at each look
        QList<bool> kept;    // whether that look keeps a picture
    } cases[] = {
        {"repainted after the first look", {third, own}, {false, true}},
        {"a copy of the tab before", {third, third, third}, {false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frontPID = chromePID;
        recorder->start();
        pictureColour = third;
        recorder->ingest(snapshotOf(strip(2), Completeness::complete));
        advance(0.3);
        ASSERT_TRUE(stored(strip(2)[2]));
        frontPID = otherPID;
        recorder->ingest(snapshotOf(strip(0), Completeness::complete));
        advance(0.3);
        for (qsizetype look = 0; look < c.shown.size(); ++look) {
            pictureColour = c.shown[look];
            std::optional<QImage> picture;
            QCoro::Task<void> asking = ask(*recorder, strip(0)[0], picture);
            EXPECT_EQ(picture.has_value(), c.kept[look]) << "look " << look;
            const std::optional<BrowserTabPreviewRecord> kept = stored(strip(0)[0]);
            EXPECT_EQ(kept.has_value(), c.kept[look]) << "look " << look;
            if (kept) {
                EXPECT_EQ(QColor(kept->image.pixel(2, 2)), c.shown[look]) << "look " << look;
            }
        }
        EXPECT_TRUE(recorder->blankRetryCountByIdentity().isEmpty());
        recorder->stop(true);
    }
}

TEST_F(RecorderTest, ANoPictureResultCountsAsAFailureWithoutRetry)
{
    holdPictures = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    heldPictures.front()->resolve(std::nullopt);
    ASSERT_TRUE(::waitUntil([&] { return recorder->captureFailures() == 1; }));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Browser tab preview capture of %1 failed after 300.0 ms").arg(identityOf(docs))));
    advance(10);
    EXPECT_EQ(captured.size(), 1);
}

TEST_F(RecorderTest, AFrontmostWindowAnswerForAnOlderSnapshotIsDropped)
{
    holdActiveWindow = true;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    recorder->ingest(snapshotOf({docs, weather}));
    ASSERT_EQ(heldActiveWindows.size(), 2u);
    heldActiveWindows[0]->resolve(frontWindow);
    settleEvents();
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    heldActiveWindows[1]->resolve(frontWindow);
    ASSERT_TRUE(::waitUntil([&] { return recorder->hasCaptureTask(docs); }));
}

// MARK: Retries

TEST_F(RecorderTest, APageNotActuallyShownIsRetried180msLaterUpToAttemptFive)
{
    chromeSaysActive = false;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(chromeActiveAsked.size(), 1);
    advance(0.179);
    EXPECT_FALSE(recorder->hasCaptureTask(docs));
    advance(0.001);
    EXPECT_TRUE(recorder->hasCaptureTask(docs));
    advance(10);
    // The first request and five retries, each cancelled; never a picture.
    EXPECT_EQ(chromeActiveAsked.size(), 6);
    EXPECT_EQ(recorder->captureCancellations(), 6);
    EXPECT_TRUE(captured.isEmpty());
}

TEST_F(RecorderTest, RetriesStopOnceTheWindowIsNoLongerTheFrontOne)
{
    chromeSaysActive = false;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3 + 0.18 + 0.3);
    EXPECT_EQ(chromeActiveAsked.size(), 2);
    activeWindow = backWindow;
    advance(10);
    EXPECT_EQ(chromeActiveAsked.size(), 2);
}

TEST_F(RecorderTest, BlankPicturesAreRetriedTwiceThreeSecondsApartThenTheThirdIsStored)
{
    blankPictures = true;
    pictureColour = Qt::black;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(recorder->blankRetryCountByIdentity().value(identityOf(docs)), 1);
    EXPECT_FALSE(stored(docs));
    advance(20);
    EXPECT_EQ(captureTimes, (QList<Duration>{seconds(0.3), seconds(3.6), seconds(6.9)}));
    EXPECT_TRUE(stored(docs));
    EXPECT_TRUE(recorder->blankRetryCountByIdentity().isEmpty());
}

struct LoadingCase {
    const char* name;
    int loadingLooks;
    QList<Duration> captureTimes; // within the first 70 s
};

class LoadingPage : public RecorderTest, public ::testing::WithParamInterface<LoadingCase> {};

// The browser draws its loading status over a page still loading: its picture is taken once the
// page has come, looked at again 3.3 s apart (the wait and the capture delay) for about a minute.
TEST_P(LoadingPage, IsTakenOnceItsPageHasLoaded)
{
    loadingLooks = GetParam().loadingLooks;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    EXPECT_EQ(stored(docs).has_value(), GetParam().loadingLooks == 0);
    advance(70);
    EXPECT_EQ(captureTimes, GetParam().captureTimes);
    EXPECT_TRUE(stored(docs));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingPage,
                         ::testing::Values(LoadingCase{"Loaded", 0, {seconds(0.3)}},
                                           LoadingCase{"LoadedAfterTwoLooks", 2, {seconds(6.9)}},
                                           LoadingCase{"StillLoadingAfterAMinute", 1000, {seconds(66.3)}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BlankCase {
    const char* name;
    QString url;
    bool isPrivate;
    bool storedAtOnce;
};

class BlankCheck : public RecorderTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankCheck, VideoPagesOutsidePrivateWindowsSkipTheBlankCheck)
{
    const BlankCase& c = GetParam();
    blankPictures = true;
    pictureColour = Qt::black;
    const BrowserTabPreviewTarget page = chromeTab(frontWindow, QStringLiteral("22"), c.url, true, c.isPrivate);
    recorder->start();
    recorder->ingest(snapshotOf({page}));
    advance(0.3);
    EXPECT_EQ(stored(page).has_value(), c.storedAtOnce);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankCheck,
                         ::testing::Values(BlankCase{"VideoPage", QStringLiteral("https://video.example.com/watch?v=lofi24"), false, true},
                                           BlankCase{"PrivateVideoPage", QStringLiteral("https://video.example.com/watch?v=lofi24"), true, false},
                                           BlankCase{"OrdinaryPage", QStringLiteral("https://doc.qt.io/"), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, BlankCountsGoWithTheirTabsAndABlankRetryAfterCancelledWorkCapturesNothing)
{
    blankPictures = true;
    pictureColour = Qt::black;
    recorder->start();
    recorder->ingest(snapshotOf({docs}));
    advance(0.3);
    ASSERT_EQ(recorder->blankRetryCountByIdentity().size(), 1);
    recorder->applyScreenRecordingEffective(false);
    recorder->applyScreenRecordingEffective(true);
    advance(5);
    EXPECT_EQ(captured.size(), 1);
    recorder->ingest(snapshotOf({weather}, Completeness::complete));
    EXPECT_TRUE(recorder->blankRetryCountByIdentity().isEmpty());
}

// MARK: Dia

struct DiaCase {
    const char* name;
    bool automation;
    bool focusWorks;
    bool captures;
};

class DiaCapture : public RecorderTest, public ::testing::WithParamInterface<DiaCase> {};

TEST_P(DiaCapture, ADiaTabIsFocusedAndCheckedBeforeItsPictureIsTaken)
{
    const DiaCase& c = GetParam();
    diaAutomation = c.automation;
    diaFocusWorks = c.focusWorks;
    const BrowserTabPreviewTarget tab = diaTab(frontWindow, QStringLiteral("https://docs.example.com/d/design-review"));
    recorder->start();
    recorder->ingest(snapshotOf({tab}));
    advance(0.5); // a refused check is retried only after 0.78 s
    EXPECT_EQ(automationAsked, QStringList{BrowserTabPreviewRecorder::diaBundleIdentifier});
    EXPECT_EQ(diaFocused.size(), c.automation ? 1 : 0);
    EXPECT_EQ(captured.size(), c.captures ? 1 : 0);
    if (c.captures) {
        EXPECT_EQ(diaFocused.front().id, QStringLiteral("dia:4F2A:12"));
        EXPECT_TRUE(diaFocused.front().isSelected);
        EXPECT_EQ(diaActiveTimes, QList<Duration>{diaFocusTimes.front() + BrowserTabPreviewRecorder::diaFocusSettleDelay});
        EXPECT_TRUE(chromeActiveAsked.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DiaCapture,
                         ::testing::Values(DiaCase{"Allowed", true, true, true}, DiaCase{"NoAutomation", false, true, false},
                                           DiaCase{"FocusFailed", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// MARK: One-off captures of the cards

TEST_F(RecorderTest, AVisibleTabWithoutPictureIsCapturedOnceAndStoredByTheService)
{
    frontPID = otherPID; // the card captures in the background too
    std::optional<QImage> picture;
    const auto ask = [](BrowserTabPreviewRecorder& r, BrowserTabPreviewTarget target,
                        std::optional<QImage>& out) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QImage>> asking = r.captureVisibleTabIfMissing(std::move(target));
        out = co_await asking;
    };
    // A page still loading gives none and keeps none: the next look asks again, as long as the
    // tab's wait lasts; a page whose tree never tells it has loaded is then taken as it shows.
    loadingLooks = 1000;
    for (qint64 look = 0; look < BrowserTabPreviewRecorder::loadingRetriesPerTab; ++look) {
        QCoro::Task<void> loading = ask(*recorder, docs, picture);
        EXPECT_FALSE(picture) << look;
    }
    EXPECT_FALSE(stored(docs));
    EXPECT_TRUE(captured.isEmpty());
    QCoro::Task<void> first = ask(*recorder, docs, picture);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(stored(docs));
    loadingLooks = 0;

    // None while a capture of the key runs, for an inactive tab, or without the permission.
    frontPID = chromePID;
    recorder->start();
    recorder->ingest(snapshotOf({weather}));
    recorder->captureIfNeeded(chromeTab(frontWindow, QStringLiteral("12"), QStringLiteral("https://doc.qt.io/qwidget")), 0);
    const int before = captured.size();
    ASSERT_TRUE(recorder->hasCaptureTask(docs));
    QCoro::Task<void> busy = ask(*recorder, docs, picture);
    EXPECT_FALSE(picture);
    QCoro::Task<void> inactive = ask(*recorder, docsInactive, picture);
    EXPECT_FALSE(picture);
    recorder->applyScreenRecordingEffective(false);
    QCoro::Task<void> denied = ask(*recorder, weather, picture);
    EXPECT_FALSE(picture);
    EXPECT_EQ(captured.size(), before);
}

// A window behind others is pictured on the drawer's request; a recorder that goes meanwhile
// (the program quitting) is not reached when the picture's answer comes.
TEST_F(RecorderTest, AWindowBehindOthersWhoseRecorderWentWhileItsPictureWasTakenReachesNothing)
{
    capturesWindowsBehind = true;
    makeRecorder();
    frontPID = otherPID;
    recorder->start();
    holdPictures = true;
    QCoro::Task<void> behind = recorder->captureBehind(docs);
    ASSERT_EQ(heldPictures.size(), 1u);
    const QStringList before = logLines;
    recorder.reset();
    heldPictures.front()->resolve(std::nullopt);
    settleEvents();
    EXPECT_EQ(logLines, before) << "the recorder that went still logged";
}

} // namespace tab_preview_recorder_tests
} // namespace quaymark
